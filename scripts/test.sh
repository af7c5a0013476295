#!/usr/bin/env bash
# Installs what is missing, builds and runs every suite (the window suites once for each board
# kind), then runs the fuzzers for a bounded time (FUZZ_SECONDS each, default 60). The build is the
# Debian package's (scripts/package.sh: its test step runs the suites, then the package is tried
# installed); with SKIP_PACKAGE it is build/ instead. SKIP_PACKAGE and SKIP_FUZZ leave a step out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# A private PostgreSQL server for the ledger's tests (QL480_TEST_PG), stopped and removed at the end, pass or fail.
eval "$(scripts/pg-test-server.sh start)"
trap 'scripts/pg-test-server.sh stop "$QL480_TEST_PG_DIR"' EXIT
summary=()
run_suites() {  # build folder: runs its suites and keeps ctest's count for the closing line
  local log
  log=$(mktemp)
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summary+=("$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n1)")
  rm -f "$log"
  return "$rc"
}
if [[ -z "${SKIP_PACKAGE:-}" ]]; then
  log=$(mktemp)
  scripts/package.sh 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  summary+=("$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n1)")
  rm -f "$log"
  ((rc == 0)) || exit "$rc"
else
  BUILD_DIR=build scripts/build.sh -DQL480_LINK_KIND=USB
  run_suites build
fi
if [[ -z "${SKIP_FUZZ:-}" ]]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
# Closing line: the count over the suites run.
passed=0 failed=0
for line in "${summary[@]}"; do
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done
echo "tests: $passed passed, $failed failed"
