#!/usr/bin/env bash
# Prints the folder the board simulator keeps its pager memory in, made private to this user:
# the runtime folder's "ql480-sim" when that folder is this user's own and closed to others
# (the memory then stays between runs), else a fresh folder from mktemp. Never a fixed name in
# a shared folder, where another user could plant a link.
set -euo pipefail
runtime=${XDG_RUNTIME_DIR:-}
if [[ -n $runtime && -d $runtime && ! -L $runtime && -O $runtime && $(stat -c %a "$runtime") =~ ^[0-7]?[0-7]00$ ]]; then
  state=$runtime/ql480-sim
  if [[ -L $state ]] || { [[ -e $state ]] && [[ ! -d $state || ! -O $state ]]; }; then
    echo "the simulator folder $state is not this user's own" >&2
    exit 1
  fi
  mkdir -p "$state"
  chmod 700 "$state"
else
  state=$(mktemp -d "${TMPDIR:-/tmp}/ql480-sim.XXXXXXXX")
fi
printf '%s\n' "$state"
