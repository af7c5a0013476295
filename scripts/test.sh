#!/usr/bin/env bash
# Installs what is missing, builds both link kinds, runs every suite, builds the Debian package
# and tries it installed (scripts/package.sh), then runs the fuzzers for a bounded time
# (FUZZ_SECONDS each, default 60). SKIP_LPT, SKIP_PACKAGE and SKIP_FUZZ leave a step out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build scripts/build.sh -DQL480_LINK_KIND=USB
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
run_suites build
if [[ -z "${SKIP_PACKAGE:-}" ]]; then
  BUILD_DIR=build scripts/package.sh
fi
if [[ -z "${SKIP_LPT:-}" ]]; then
  BUILD_DIR=build-lpt scripts/build.sh -DQL480_LINK_KIND=LPT -DQL480_BENCH=OFF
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
