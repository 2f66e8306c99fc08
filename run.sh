#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the studio.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

studio="$build/bin/KorvaneFree"
if [ -x "$studio" ]; then
  exec "$studio" "$@"
fi
echo "The studio program is not built yet: so far Korvane has its language engine (libTulan.so) and the first studio controls."
echo "Built in $build; run ./test.sh to run the tests."
