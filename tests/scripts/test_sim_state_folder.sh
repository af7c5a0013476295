#!/usr/bin/env bash
# The simulator folder start.sh uses: never a predictable name in a shared folder, always the
# user's own and closed to others. Usage: test_sim_state_folder.sh SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
  fi
}
private() {  # a real folder of this user's, mode 700
  [[ -d $1 && ! -L $1 && -O $1 && $(stat -c %a "$1") == 700 ]]
}

# No runtime folder: a shared temporary folder where another user planted links at the names
# an earlier version used.
mkdir -m 1777 "$work/shared" "$work/victim"
ln -s "$work/victim" "$work/shared/ql480-sim-$(id -u)"
ln -s "$work/victim" "$work/shared/ql480-sim"
first=$(env -u XDG_RUNTIME_DIR TMPDIR="$work/shared" "$script")
second=$(env -u XDG_RUNTIME_DIR TMPDIR="$work/shared" "$script")
check "a fresh private folder without a runtime folder" private "$first"
check "not a planted name" test "$first" != "$work/shared/ql480-sim-$(id -u)" -a "$first" != "$work/shared/ql480-sim"
check "a new folder each time" test "$first" != "$second"
check "nothing made in the planted target" test -z "$(ls -A "$work/victim")"

# A private runtime folder: its ql480-sim, kept between runs.
mkdir -m 700 "$work/runtime"
kept=$(XDG_RUNTIME_DIR="$work/runtime" "$script")
check "the runtime folder's ql480-sim" test "$kept" == "$work/runtime/ql480-sim"
check "made private" private "$kept"
check "the same next time" test "$(XDG_RUNTIME_DIR="$work/runtime" "$script")" == "$kept"

# A runtime folder others may write into is not trusted.
mkdir -m 777 "$work/open"
chmod 777 "$work/open"
other=$(XDG_RUNTIME_DIR="$work/open" TMPDIR="$work/shared" "$script")
check "an open runtime folder is passed by" test "${other#"$work/open"}" == "$other"
check "for a fresh private one" private "$other"

# A link planted as the runtime folder's ql480-sim is refused.
mkdir -m 700 "$work/runtime2"
ln -s "$work/victim" "$work/runtime2/ql480-sim"
check "a planted link in the runtime folder is refused" bash -c "! XDG_RUNTIME_DIR='$work/runtime2' '$script' 2>/dev/null"

[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
