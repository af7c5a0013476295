#!/usr/bin/env bash
# The menu entry, the metadata and the table file type as a desktop reads them:
#   test_desktop_files.sh DESKTOP_FILE METAINFO_FILE MIME_XML PROGRAM_DIR
# The type is registered in a MIME database of its own, and files made by the built ql480 are
# recognised by name and by content.
set -uo pipefail
desktop=$(realpath "$1")
metainfo=$(realpath "$2")
mime_xml=$(realpath "$3")
programs=$(realpath "$4")
type=application/x-ql480-table
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" 2>&1 || {
    cat "$work/appstream.txt"
    fail "appstreamcli validate"
}
grep -qx "MimeType=$type;" "$desktop" || fail "the menu entry does not open $type"
grep -qE '^Exec=ql480-programmer %f$' "$desktop" || fail "the menu entry does not pass the file (%f)"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metadata does not name $type"

mkdir -p "$work/share/mime/packages"
cp "$mime_xml" "$work/share/mime/packages/"
XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" update-mime-database "$work/share/mime" 2>"$work/update.txt"
[[ -s $work/update.txt ]] && { cat "$work/update.txt"; fail "update-mime-database complains"; }
cd "$work"
"$programs/ql480" new site.tbl >/dev/null || fail "ql480 new"
cp site.tbl table.bin           # a table under another name: known by its content
head -c 2048 /dev/zero >zeros.bin
echo "capcode1 = 1234567" >notes.txt
# kind FILE: the type the desktop's MIME lookup gives FILE.
kind() { XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" mimetype --brief --dereference "$1"; }
for f in site.tbl table.bin; do
    [[ $(kind "$f") == "$type" ]] || fail "$f is $(kind "$f"), not $type"
done
for f in zeros.bin notes.txt; do
    [[ $(kind "$f") != "$type" ]] || fail "$f counts as $type"
done

if ((failures)); then
    echo "$failures desktop file checks failed"
    exit 1
fi
echo "desktop files: every check passed"
