#!/bin/sh
# Times `render` of the largest Eagle board against a KiCad board of similar
# size (both self-rendered: the layer-export service is pointed at a closed
# loopback port) and reports the peak memory of each against its file size.
#
#   bench/eagle_render.sh [RUNS]
#
# Builds the binary into build-bench-eagle/ (build type $BUILD_TYPE, default
# Release). Times with hyperfine when it is installed (medians and the ratio
# Eagle/KiCad), otherwise a plain loop; peak memory from /usr/bin/time -v.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}
dir=build-bench-eagle
shared=${VELK_SHARED_DIR:-../shared}
eagle=${EAGLE_BOARD:-$shared/boards/eagle/adafruit-metro-rp2350.brd}
kicad=${KICAD_BOARD:-$shared/boards/kicad/tinytapeout-demo.kicad_pcb}
for f in "$eagle" "$kicad"; do
  [ -f "$f" ] || { echo "missing board: $f" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DVELK_TESTS=OFF >/dev/null
if ! ninja -C "$dir" velk-layview >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi
bin=$(pwd)/$dir/src/main/velk-layview
export KICAD_SERVICE_API=http://127.0.0.1:9 VELK_PORT_FORWARD_HOST=127.0.0.1

# Prints the peak resident memory of one render of $1 against its size.
memory() {
  /usr/bin/time -v "$bin" render --file "$1" --out "$work/out.svg" \
    >/dev/null 2>"$work/time.log"
  kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' \
    "$work/time.log")
  bytes=$(wc -c <"$1")
  awk -v kb="$kb" -v b="$bytes" -v f="$1" 'BEGIN {
    printf "%s: %d bytes, peak RSS %.1f MB = %.1fx the file\n",
      f, b, kb / 1024, kb * 1024 / b }'
}

# Prints "median min max" milliseconds of `runs` renders of $1.
time_file() {
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    "$bin" render --file "$1" --out "$work/out.svg" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ t[NR] = $1 } END {
    printf "median %.1f ms  min %.1f ms  max %.1f ms\n",
      t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000 }'
}

memory "$eagle"
memory "$kicad"
if command -v hyperfine >/dev/null 2>&1; then
  # Debian's hyperfine: the two commands in turn, medians and their ratio.
  hyperfine -N -w 3 -r "$runs" --export-json "$work/times.json" \
    "$bin render --file $eagle --out $work/eagle.svg" \
    "$bin render --file $kicad --out $work/kicad.svg" >/dev/null
  python3 bench/median_times.py "$work/times.json"
else
  printf 'eagle %s: ' "$eagle"
  time_file "$eagle"
  printf 'kicad %s: ' "$kicad"
  time_file "$kicad"
fi
