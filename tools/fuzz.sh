#!/usr/bin/env bash
# Runs a libFuzzer campaign of one target of fuzz/ for the given seconds:
#   tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
# Builds the clang fuzz configuration in build/fuzz. The campaign starts from
# the seed corpus fuzz/corpus/TARGET and keeps what it adds in
# build/fuzz-corpus/TARGET, outside the repository; crashes, leaks and slow
# inputs land in build/fuzz-findings/TARGET. An input worth keeping as a
# regression case is copied into fuzz/corpus/TARGET by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: $(cd fuzz && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
[ -f "fuzz/$target.cpp" ] || { echo "no fuzz target fuzz/$target.cpp" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz campaigns need clang (libFuzzer)" >&2; exit 1; }

build=build/fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON -DKORVANE_BENCH=OFF
fi
# Campaigns of several targets may start at once: one build at a time.
flock "$build/.build-lock" cmake --build "$build" --target "${target}_fuzzer"

corpus=build/fuzz-corpus/$target
findings=build/fuzz-findings/$target
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# An input that takes over a second is a finding like a crash; -timeout stops
# one that hangs, -report_slow_units names the slow ones.
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
exec "$build/bin/${target}_fuzzer" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=2 \
  -report_slow_units=1 -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$findings/" -print_final_stats=1 "${dict[@]}" "$@"
