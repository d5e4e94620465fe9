#!/bin/sh
# Times `render` of the Altium boards of the shared collection (the largest
# first) and reports each board's peak memory against its file size.
#
#   bench/altium_render.sh [RUNS]
#
# Builds the binary into $BUILD_DIR (default build-bench-altium; build type
# $BUILD_TYPE, default Release). Peak memory from /usr/bin/time -v; times are
# wall-clock medians of RUNS runs (default 11).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}
dir=${BUILD_DIR:-build-bench-altium}
shared=${VELK_SHARED_DIR:-../shared}
boards=$(ls -S "$shared"/boards/altium/*.PcbDoc 2>/dev/null || true)
[ -n "$boards" ] || { echo "no Altium boards under $shared/boards/altium" >&2; exit 2; }
. bench/lib.sh
bench_build "$dir"
export VELK_PORT_FORWARD_HOST=127.0.0.1

for board in $boards; do
  peak_memory "$board" "$bin" render --file "$board" --out "$work/out.svg"
  printf '  '
  times_of "$bin" render --file "$board" --out "$work/out.svg"
done
