#!/usr/bin/env bash
# Builds the Debian package with `dpkg-buildpackage -us -uc -b` (debian/; its test step runs every
# suite of the build unless DEB_BUILD_OPTIONS has nocheck, with QL480_CTEST_ARGS added to ctest)
# and checks it as a user gets it: lintian, then `apt-get install` of the file, the installed menu
# entry, file type and metadata validated, the installed programs run (a file made and shown, the
# window's pictures taken offscreen, a pager written and verified on the board simulator), then
# the package purged and nothing of it left behind. The package files end up in PACKAGE_DIR
# (default build-package/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${PACKAGE_DIR:-build-package}
scripts/deps.sh lintian bash-completion xdg-utils
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
name=ql480-programmer
app_id=example.kestrovane.QL480Programmer
table_type=application/x-ql480-table

installed() { dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; }
fail() {
  echo "package: $*" >&2
  exit 1
}

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
files=("${name}_${version}_$arch.deb" "$name-dbgsym_${version}_$arch.deb"
       "${name}_${version}_$arch.buildinfo" "${name}_${version}_$arch.changes")
rm -rf "$out"
mkdir -p "$out"
# dpkg-buildpackage leaves its files beside the source folder; they are moved into $out.
for f in "${files[@]}"; do rm -f "../$f"; done
if ! dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$out/build.log" 2>&1; then
  # The suites' run when it got that far, else the end of the log.
  if grep -q '^Test project ' "$out/build.log"; then sed -n '/^Test project /,$p' "$out/build.log" >&2
  else tail -n 150 "$out/build.log" >&2; fi
  fail "dpkg-buildpackage failed (the whole log: $out/build.log)"
fi
# The suites' run, for whoever reads this one.
sed -n '/^Test project /,/^Total Test time/p' "$out/build.log"
for f in "${files[@]}"; do mv "../$f" "$out/"; done
deb=$(realpath "$out/${files[0]}")
echo "package: $deb"
dpkg-deb -c "$out/${files[1]}" >"$out/dbgsym-files.txt"
grep -q '/usr/lib/debug/.build-id/' "$out/dbgsym-files.txt" || fail "the -dbgsym package holds no debug symbols"
# Every error, warning and pedantic note, on the binary and the debug symbol packages.
lintian -I --pedantic --fail-on error,warning "$out/${files[3]}" 2> >(grep -v 'running with root privileges' >&2) |
  tee "$out/lintian.txt"
! grep -q 'hardening' "$out/lintian.txt" || fail "lintian finds hardening missing"

work=$(mktemp -d)
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null
  $SUDO rm -f /usr/bin/ql480.ini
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
         /usr/share/icons/hicolor/scalable/apps/$app_id.svg /usr/share/metainfo/$app_id.metainfo.xml \
         /usr/share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/$app_id.png /usr/share/mime/packages/$app_id.xml \
         /usr/share/doc/$name/README.md.gz /usr/share/doc/$name/copyright /usr/share/doc/$name/changelog.gz; do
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
# Table files are of their own type, by name and by content, so a file manager opens them with the window.
cp site.tbl table.bin
for f in site.tbl table.bin; do
  [[ $(xdg-mime query filetype "$f") == "$table_type" ]] || fail "xdg-mime: $f is $(xdg-mime query filetype "$f")"
done
[[ $(xdg-mime query default "$table_type") == "$app_id.desktop" ]] || fail "no menu entry opens $table_type"
# An installed program is never portable, even with settings beside it and the right to write there.
$SUDO touch /usr/bin/ql480.ini
QT_QPA_PLATFORM=offscreen /usr/bin/ql480-programmer --paths | head -n1 | grep -q '(installed)$' ||
  fail "ql480-programmer in /usr/bin counts as portable"
$SUDO rm -f /usr/bin/ql480.ini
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
[[ $(xdg-mime query filetype "$work/site.tbl" 2>/dev/null) != "$table_type" ]] || fail "$table_type is left behind after the purge"
echo "package: built, lintian clean, installed, run and purged"
