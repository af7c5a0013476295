#!/usr/bin/env bash
# The bash completion of `ql480`, against a built ql480: test_bash_completion.sh COMPLETION_FILE PROGRAM_DIR
# The checks run on their own and again with the bash-completion library loaded, when it is
# installed, as an interactive shell has it.
set -uo pipefail
self=$(realpath "$0")
completion=$(realpath "$1")
programs=$(realpath "$2")
export PATH="$programs:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch site.tbl other.TBL notes.txt
mkdir configs
ln -s /dev/null "$work/board"
export QL480_PORTS="$work/board"
library=/usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
[[ -n ${WITH_LIBRARY-} ]] && source "$library"
# shellcheck source=/dev/null
source "$completion"

failures=0
# complete LINE: fills COMPREPLY as bash does when TAB is pressed at the end of LINE.
complete_line() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _ql480
}
# expect LINE WORD...: each WORD is offered.   refuse LINE WORD...: no WORD is offered.
check() {
    local mode=$1 line=$2 word found
    shift 2
    complete_line "$line"
    for word in "$@"; do
        found=0
        for c in "${COMPREPLY[@]}"; do [[ $c == "$word" ]] && found=1; done
        if [[ $mode == expect && $found == 0 ]] || [[ $mode == refuse && $found == 1 ]]; then
            echo "FAIL: '$line' $mode '$word'; offered: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}

check expect "ql480 " new show set write ports --version --help
check refuse "ql480 " --force
check expect "ql480 se" set
check refuse "ql480 se" show new
check expect "ql480 show " site.tbl other.TBL configs
check refuse "ql480 show " notes.txt
check expect "ql480 show --" --json --ignore-file-check
check expect "ql480 set site.tbl capcode" capcode1= capcode8= capcode1.on=
check expect "ql480 new fresh.tbl ba" band= baud= bandwidth=
check expect "ql480 set site.tbl freq=1530000 le" legacy=
check refuse "ql480 set site.tbl capcode" capcode1 site.tbl
check expect "ql480 write --port " "$work/board"
check expect "ql480 write --c" --count
check expect "ql480 write --kind " serial parallel
check expect "ql480 read --link p" parallel
check expect "ql480 write --port $work/board " site.tbl
check expect "ql480 read --" --port --force --trace --read-pause
# Each option once.
for line in "ql480 read --" "ql480 write --" "ql480 run --" "ql480 apply --" "ql480 show --"; do
    complete_line "$line"
    doubled=$(printf '%s\n' "${COMPREPLY[@]}" | sort | uniq -d)
    [[ -z $doubled ]] || { echo "FAIL: '$line' offers more than once: $doubled"; failures=$((failures + 1)); }
done
check expect "ql480 apply " site.tbl configs
check expect "ql480 apply site.tbl " notes.txt site.tbl configs -
check expect "ql480 apply site.tbl n" notes.txt
check refuse "ql480 apply site.tbl notes.txt " notes.txt site.tbl
check expect "ql480 apply --" --json --ignore-file-check
# Setting values from the choices `show --json` lists, as one word and as readline splits it at "=".
check expect "ql480 set site.tbl band=" band=929-932MHz band=400-499MHz "band=130-180MHz-GP\(RoHS\)"
check expect "ql480 set site.tbl band=4" band=400-499MHz
check refuse "ql480 set site.tbl band=4" band=929-932MHz
check expect "ql480 new fresh.tbl step=" step=5KHz step=6.25KHz step=Auto
check expect "ql480 set site.tbl step = " 5KHz 6.25KHz Auto
check expect "ql480 set site.tbl step = 6" 6.25KHz
check refuse "ql480 set site.tbl freq=" freq=5KHz
check expect "ql480 set site.tbl orc=1" "orc=1\\ min" "orc=10\\ min"
check refuse "ql480 verify --" --count --force
check expect "ql480 run --" --ledger --increase --list --port --count --log --continuous --release --read-pause
check refuse "ql480 run --" --trace --force
check expect "ql480 run --ledger run.sqlite --increase 1 " site.tbl
check refuse "ql480 run site.tbl --port " site.tbl
check expect "ql480 diff site.tbl " site.tbl
check refuse "ql480 diff site.tbl site.tbl " site.tbl

if ((failures)); then
    echo "$failures completion checks failed"
    exit 1
fi
echo "bash completion: every check passed${WITH_LIBRARY:+ (with the bash-completion library)}"
if [[ -z ${WITH_LIBRARY-} && -r $library ]]; then
    WITH_LIBRARY=1 bash "$self" "$completion" "$programs" || exit 1
fi
