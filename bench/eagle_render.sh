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
. bench/lib.sh
bench_build "$dir"
export KICAD_SERVICE_API=http://127.0.0.1:9 VELK_PORT_FORWARD_HOST=127.0.0.1

peak_memory "$eagle" "$bin" render --file "$eagle" --out "$work/out.svg"
peak_memory "$kicad" "$bin" render --file "$kicad" --out "$work/out.svg"
compare_renders "$eagle" "$kicad"
