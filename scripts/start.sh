#!/usr/bin/env bash
# Installs what is missing, builds, and starts the programmer window. With no programmer
# board plugged in (or QL480_SIM=1) it starts the board simulator first and attaches the
# window to it, so every Pager command can be tried without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/deps.sh
# Only the programs: the test suites and benchmarks are scripts/test.sh's business.
BUILD_DIR=$BUILD_DIR BUILD_TARGETS="ql480-programmer ql480 ql480-sim" scripts/build.sh
if [[ ! -x $BUILD_DIR/src/gui/ql480-programmer ]]; then
  # No window yet: show what a new configuration holds.
  tmp=$(mktemp -d)
  "$BUILD_DIR"/src/cli/ql480 new "$tmp/new.tbl"
  exec "$BUILD_DIR"/src/cli/ql480 show "$tmp/new.tbl"
fi
sim=
if [[ "${QL480_SIM:-}" == 1 ]] || ! ls /dev/ttyUSB* >/dev/null 2>&1; then
  # A folder of this user's own (see sim-state-folder.sh); a fresh one is removed at the end.
  state=$(scripts/sim-state-folder.sh)
  cleanup=
  [[ $state == "${XDG_RUNTIME_DIR:-}/ql480-sim" ]] || cleanup=$state
  rm -f "$state/board"
  "$BUILD_DIR"/src/sim/ql480-sim --link "$state/board" --state-dir "$state" &
  sim=$!
  trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true; [[ -z $cleanup ]] || rm -rf "$cleanup"' EXIT
  for _ in $(seq 50); do [[ -e "$state/board" ]] && break; sleep 0.1; done
  if [[ ! -e "$state/board" ]]; then
    echo "the board simulator did not start" >&2
    exit 1
  fi
  export QL480_PORTS="$state/board${QL480_PORTS:+:$QL480_PORTS}"
  echo "simulated programmer board on $state/board (its pager memory is kept in $state/pager.bin)"
fi
# Not exec'd: the simulator is stopped when the window closes.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "no display: starting under Xvfb" >&2
  xvfb-run -a "$BUILD_DIR"/src/gui/ql480-programmer
else
  "$BUILD_DIR"/src/gui/ql480-programmer
fi
