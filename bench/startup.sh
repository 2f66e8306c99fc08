#!/bin/sh
# Start-up time of the studio on the "Hello views" example, and of a bare Qt
# main window: each program is started RUNS times offscreen and reports the
# milliseconds from its launch to the main window's first paint (and the
# processor time spent until then, which a busy machine inflates less). The
# bare window does far less work than the studio, so the two are absolute
# figures side by side, not a ratio; the goal is absolute too.
# Usage: bench/startup.sh [build folder]   (default: build/release, else build/asan)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-}
if [ -z "$BUILD" ]; then
  if [ -x "$ROOT/build/release/bin/KorvaneFree" ]; then BUILD=$ROOT/build/release; else BUILD=$ROOT/build/asan; fi
fi
BIN=$BUILD/bin
RUNS=${RUNS:-10}
for program in KorvaneFree bare_main_window; do
  [ -x "$BIN/$program" ] || { echo "missing $BIN/$program (build it first)" >&2; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$ROOT/examples/01.Hello views" "$WORK/project"
PROJECT=$(ls "$WORK/project"/*.kvp | head -n 1)
# The runs share one settings folder of their own, never the user's.
mkdir -p "$WORK/config" "$WORK/data"

export QT_QPA_PLATFORM=offscreen KORVANE_STARTUP_PROBE=1
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS=detect_leaks=0

# Prints the wall and processor milliseconds of each run, one pair a line.
measure() {
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    out=$(timeout 120 "$@" 2>/dev/null | sed -n 's/^startup \([0-9.]*\) ms cpu \([0-9.]*\) ms$/\1 \2/p' | head -n 1) || true
    [ -n "$out" ] || { echo "no start-up figure from $1" >&2; exit 1; }
    echo "$out"
    i=$((i + 1))
  done
}

# Median and maximum of the figures in the column of standard input.
summary() {
  cut -d' ' -f"$1" | sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f\n", m, v[NR] }'
}

measure "$BIN/KorvaneFree" "$PROJECT" > "$WORK/studio"
measure "$BIN/bare_main_window" > "$WORK/peer"
set -- $(summary 1 < "$WORK/studio") $(summary 1 < "$WORK/peer") $(summary 2 < "$WORK/studio") $(summary 2 < "$WORK/peer")
echo "build: $BUILD, $RUNS runs each, offscreen"
printf "KorvaneFree on the example: median %s ms, max %s ms\n" "$1" "$2"
printf "bare QMainWindow:           median %s ms, max %s ms\n" "$3" "$4"
awk -v a="$1" -v e="$5" -v f="$7" 'BEGIN {
  printf "processor time to first paint (median): studio %.1f ms, bare window %.1f ms\n", e, f
  printf "goal (median under 1500 ms): %s\n", (a < 1500 ? "met" : "missed") }'
