#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need (only what is missing),
# and the packages named as arguments (scripts/package.sh adds its checkers).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config debhelper librsvg2-bin
      qt6-base-dev qt6-serialport-dev libsqlite3-dev libpq-dev postgresql
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      clang-14 libclang-rt-14-dev
      xvfb xauth fonts-dejavu-core
      desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl
      "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
