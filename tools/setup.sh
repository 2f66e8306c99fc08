#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing; apt-get update runs only when something must be installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libssl-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core libffi-dev libpixman-1-dev
  locales
  fp-utils-3.2.2
  libimagequant-dev
  libmagick++-6.q16-dev  # peer of bench/bitmap_converter_bench.cpp, which skips it when missing
  tcl8.6 lua5.4  # peers of bench/interpreter_peers.sh, which skips a missing one
  libpng-dev libjpeg62-turbo-dev libgif-dev
  ncompress  # peer of bench/string_tables_bench.cpp, which skips it when missing
  qt6-base-dev libgl-dev
  libqscintilla2-qt6-dev  # the code editor's colouring kit
  libxcb1-dev  # the window-manager hints of floating tool windows
  xvfb xauth  # ./run.sh starts the studio on a virtual display when there is none
  openbox  # the window manager of the tests of layouts saved on another screen
  python3  # ./run.sh registers the examples folder in the studio's settings
  clang  # the code generator's tests compile generated C with clang beside gcc
  libclang-rt-14-dev  # clang's sanitizer and libFuzzer run-times: the fuzz build that CI checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German number locale for the tests that prove formatting ignores the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -w /etc/locale.gen ]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null 2>&1 || true
  fi
fi
