#!/usr/bin/env bash
# Installs what is missing, builds both link kinds, runs every suite, then the fuzzers for a
# bounded time (FUZZ_SECONDS each, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build scripts/build.sh -DQL480_LINK_KIND=USB
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600)
if [[ -z "${SKIP_LPT:-}" ]]; then
  BUILD_DIR=build-lpt scripts/build.sh -DQL480_LINK_KIND=LPT -DQL480_BENCH=OFF
  (cd build-lpt && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600)
fi
if [[ -z "${SKIP_FUZZ:-}" ]]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
