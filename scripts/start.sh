#!/usr/bin/env bash
# Installs what is missing, builds, and starts the programmer window. With no programmer
# board plugged in (or QL480_SIM=1) it starts the board simulator first and attaches to it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=build scripts/build.sh
if [[ ! -x build/src/gui/ql480-programmer ]]; then
  # No window yet: show what a new configuration holds.
  tmp=$(mktemp -d)
  build/src/cli/ql480 new "$tmp/new.tbl"
  exec build/src/cli/ql480 show "$tmp/new.tbl"
fi
if [[ "${QL480_SIM:-}" == 1 ]] || ! ls /dev/ttyUSB* >/dev/null 2>&1; then
  state=${XDG_RUNTIME_DIR:-/tmp}/ql480-sim
  mkdir -p "$state"
  build/src/sim/ql480-sim --link "$state/board" --state-dir "$state" &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [[ -e "$state/board" ]] && break; sleep 0.1; done
  export QL480_PORTS="$state/board${QL480_PORTS:+:$QL480_PORTS}"
  echo "simulated programmer board on $state/board"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "no display: starting under Xvfb" >&2
  exec xvfb-run -a build/src/gui/ql480-programmer
fi
build/src/gui/ql480-programmer
