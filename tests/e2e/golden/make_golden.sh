#!/usr/bin/env bash
# Re-makes the reference files under fixtures/ with the programs of a build folder: for every row
# of configurations.txt the table files `ql480 new` + `set` and `new` + `apply` write, and the
# simulated pager memories `ql480 write`, `read` and `run` leave; then the window's own files,
# by gui_tst_golden in recording mode. e2e_golden and gui_tst_golden compare later builds with them.
#
# usage: tests/e2e/golden/make_golden.sh [BUILD_DIR]     (default: build/ at the top of the tree)
# Only re-make them from a build whose files and pagers are known to be right: they are the
# reference every later change is held to.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
ql480=$build/src/cli/ql480
sim=$build/src/sim/ql480-sim
window_test=$build/tests/gui_tst_golden
out=$here/fixtures
for program in "$ql480" "$sim" "$window_test"; do
    [[ -x $program ]] || { echo "make_golden: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "make_golden: row $row: $*" >&2; exit 1; }

# Starts the simulator with pager firmware byte $1 in a fresh state folder $work/state.
start_sim() {
    rm -rf "$work/state" "$work/link"
    mkdir -m 700 "$work/state"
    "$sim" --link "$work/link" --state-dir "$work/state" --no-pace --firmware "$1" >/dev/null 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 250); do [[ -e $work/link ]] && return; sleep 0.02; done
    fail "the simulator did not start: $(cat "$work/sim.err")"
}
stop_sim() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}

# The transfer commands always take the serial link, whatever link the build chose.
cli() { "$ql480" "$@" >"$work/out" 2>"$work/err" || fail "ql480 $*: $(cat "$work/out" "$work/err")"; }
link_cli() { cli "$@" --port "$work/link" --read-pause 0 --link usb; }

make_row() {
    [[ -z $row ]] && return
    local table=$work/$row.tbl applied=$work/$row.apply.tbl
    cli new "$table"
    ((${#settings[@]} == 0)) || cli set "$table" "${settings[@]}"
    cp "$table" "$out/$row.tbl"

    : >"$work/settings.txt"
    for s in "${settings[@]}"; do printf '%s = %s\n' "${s%%=*}" "${s#*=}" >>"$work/settings.txt"; done
    cli new "$applied"
    cli apply "$applied" "$work/settings.txt"
    cp "$applied" "$out/$row.apply.tbl"

    for fw in "${firmwares[@]}"; do
        local file=$work/$row.fw$fw.tbl
        cp "$out/$row.tbl" "$file"
        start_sim "$fw"
        if [[ -n $series ]]; then
            # shellcheck disable=SC2086  # the options are words
            link_cli write "$file" --count $series
            cp "$work/state/pagers.bin" "$out/$row.fw$fw.pagers.bin"
            cp "$file" "$out/$row.fw$fw.after.tbl"
        else
            link_cli write "$file"
            cp "$work/state/pager.bin" "$out/$row.fw$fw.pager.bin"
            link_cli read "$work/read.tbl" --force
            cp "$work/read.tbl" "$out/$row.fw$fw.read.tbl"
        fi
        stop_sim
        if [[ -n $run ]]; then
            cp "$out/$row.tbl" "$file"
            start_sim "$fw"
            # shellcheck disable=SC2086  # the options are words
            cli run "$file" --journal "$work/$row.fw$fw.journal" --port "$work/link" --read-pause 0 --count $run
            cp "$work/state/pagers.bin" "$out/$row.fw$fw.run.pagers.bin"
            cp "$file" "$out/$row.fw$fw.run.after.tbl"
            stop_sim
        fi
    done
    echo "make_golden: $row"
}

rm -rf "$out"
mkdir -p "$out"
row=
while IFS= read -r line || [[ -n $line ]]; do
    case $line in
        '' | '#'*) ;;
        '['*']')
            make_row
            row=${line:1:${#line}-2}
            [[ $row =~ ^[A-Za-z0-9_]+$ ]] || fail "a row name uses letters, digits and '_' only"
            settings=() firmwares=() series= run=
            ;;
        'firmware '*) read -ra firmwares <<<"${line#firmware }" ;;
        'series '*) series=${line#series } ;;
        'run '*) run=${line#run } ;;
        window) ;;
        *=*) settings+=("$line") ;;
        *) fail "cannot read the line '$line'" ;;
    esac
done <"$here/configurations.txt"
make_row

# The window's rows: what it writes into the pagers is compared with the files above; the
# table it saves afterwards is its own.
QT_QPA_PLATFORM=offscreen QL480_GOLDEN_RECORD="$out" "$window_test" >"$work/window.log" 2>&1 ||
    { cat "$work/window.log" >&2; echo "make_golden: the window's rows failed" >&2; exit 1; }
echo "make_golden: the window's rows"
