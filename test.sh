#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; with --tsan the build in
# build/tsan uses ThreadSanitizer instead.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh

if [ "${1:-}" = "--tsan" ]; then
  build=build/tsan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_TSAN=ON -DKORVANE_BENCH=OFF
else
  build=build/asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON
fi
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
