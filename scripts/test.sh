#!/usr/bin/env bash
# Installs what is missing, builds both link kinds and runs every suite, then runs the fuzzers for
# a bounded time (FUZZ_SECONDS each, default 60). The USB build is the Debian package's
# (scripts/package.sh: its test step runs the suites, then the package is tried installed); with
# SKIP_PACKAGE it is build/ instead. SKIP_LPT, SKIP_PACKAGE and SKIP_FUZZ leave a step out.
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
  # A case that fails is run up to twice more, so a machine under load does not fail the run on a timing slip;
  # the first failure stays in the log for whoever reads it.
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 --repeat until-pass:3) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summary+=("$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n1)")
  rm -f "$log"
  return "$rc"
}
if [[ -z "${SKIP_PACKAGE:-}" ]]; then
  log=$(mktemp)
  QL480_CTEST_ARGS="--repeat until-pass:3" scripts/package.sh 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  summary+=("$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n1)")
  rm -f "$log"
  ((rc == 0)) || exit "$rc"
else
  BUILD_DIR=build scripts/build.sh -DQL480_LINK_KIND=USB
  run_suites build
fi
if [[ -z "${SKIP_LPT:-}" ]]; then
  # The benchmarks are built here: the package build leaves them out.
  BUILD_DIR=build-lpt scripts/build.sh -DQL480_LINK_KIND=LPT
  run_suites build-lpt
fi
if [[ -z "${SKIP_FUZZ:-}" ]]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
# Closing line: the count over both builds.
passed=0 failed=0
for line in "${summary[@]}"; do
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done
echo "tests: $passed passed, $failed failed"
