#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
CXX=clang++-14 BUILD_DIR=build-fuzz scripts/build.sh -DQL480_FUZZ=ON -DQL480_BUILD_QT=OFF \
  -DQL480_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build-fuzz/corpus-$name
  mkdir -p "$work"
  echo "fuzzing $name for ${secs}s"
  dirs=("$work")
  [[ -d "$corpus" ]] && dirs+=("$corpus")
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=1 "${dirs[@]}" 2>&1 | tail -n 12
done
echo "fuzzing done"
