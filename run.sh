#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the studio with the
# given arguments (a project file opens at start); without a display it runs
# on a virtual one.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

studio="$build/bin/KorvaneFree"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$studio" "$@"
fi
exec "$studio" "$@"
