#!/usr/bin/env bash
# Builds the Debian package from a built folder (BUILD_DIR, default build/) and checks it as a
# user gets it: lintian, then `apt-get install` of the file, the installed menu entry and
# metadata validated, the installed programs run (a file made and shown, the window's pictures
# taken offscreen, a pager written and verified on the board simulator), then the package purged
# and nothing of it left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/deps.sh lintian desktop-file-utils appstream bash-completion
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
name=ql480-programmer
app_id=example.kestrovane.QL480Programmer

installed() { dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; }
fail() {
  echo "package: $*" >&2
  exit 1
}

rm -rf "$BUILD_DIR/package"
if ! log=$(cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package" 2>&1); then
  echo "$log" >&2
  fail "cpack failed"
fi
deb=$(realpath "$BUILD_DIR"/package/"$name"_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb"
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)

work=$(mktemp -d)
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null
  cd /
  rm -rf "$work"
  if installed; then $SUDO apt-get purge -y -qq "$name" >/dev/null; fi
}
trap cleanup EXIT
# A package left over from an earlier run would stand in for this one.
if installed; then $SUDO apt-get purge -y -qq "$name" >/dev/null; fi

$SUDO apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed || fail "not installed"
dpkg-query -L "$name" >"$work/files"
for f in /usr/bin/ql480 /usr/bin/ql480-programmer /usr/bin/ql480-sim /lib/udev/rules.d/60-ql480-programmer.rules \
         /usr/share/man/man1/ql480.1.gz /usr/share/man/man1/ql480-programmer.1.gz /usr/share/man/man1/ql480-sim.1.gz \
         /usr/share/bash-completion/completions/ql480 /usr/share/applications/$app_id.desktop \
         /usr/share/icons/hicolor/scalable/apps/$app_id.svg /usr/share/metainfo/$app_id.metainfo.xml; do
  [[ -f $f ]] && grep -qx "$f" "$work/files" || fail "$f is not installed by the package"
done
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"

# The installed programs, in a folder of their own.
cd "$work"
for p in ql480 ql480-programmer ql480-sim; do
  [[ $(/usr/bin/$p --version) == "$p $version" ]] || fail "$p --version does not print $version"
  /usr/bin/$p --help >/dev/null || fail "$p --help failed"
done
/usr/bin/ql480 new site.tbl
/usr/bin/ql480 show site.tbl >shown.txt
grep -q '^  capcode1  *= ' shown.txt || fail "ql480 show lists no capcode1"
QT_QPA_PLATFORM=offscreen /usr/bin/ql480-programmer --screenshot shots >/dev/null
ls shots/*.png >/dev/null 2>&1 || fail "ql480-programmer --screenshot saved no pictures"
/usr/bin/ql480-sim --link "$work/board" --no-pace --state-dir "$work/pager" >/dev/null &
sim=$!
for _ in $(seq 50); do [[ -e $work/board ]] && break; sleep 0.1; done
[[ -e $work/board ]] || fail "ql480-sim did not start"
export QL480_PORTS=$work/board
/usr/bin/ql480 write --port "$work/board" site.tbl
/usr/bin/ql480 verify --port "$work/board" site.tbl
kill "$sim"
wait "$sim" || true
sim=
cd - >/dev/null
bash tests/packaging/test_bash_completion.sh /usr/share/bash-completion/completions/ql480 /usr/bin

$SUDO apt-get purge -y -qq "$name" >/dev/null
! installed || fail "still installed after the purge"
while read -r f; do
  [[ -f $f ]] && fail "$f is left behind after the purge"
done <"$work/files"
echo "package: built, lintian clean, installed, run and purged"
