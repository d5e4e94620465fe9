#!/bin/sh
# Times `render` of the Altium boards of the shared collection (the largest
# first) and reports each board's peak memory against its file size.
#
#   bench/altium_render.sh [RUNS]
#
# Uses the binary of $BUILD_DIR (default build-altium, built when missing
# with the default RelWithDebInfo flags). Peak memory from /usr/bin/time -v;
# times are wall-clock medians of RUNS runs (default 11).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}
dir=${BUILD_DIR:-build-altium}
shared=${VELK_SHARED_DIR:-../shared}
boards=$(ls -S "$shared"/boards/altium/*.PcbDoc 2>/dev/null || true)
[ -n "$boards" ] || { echo "no Altium boards under $shared/boards/altium" >&2; exit 2; }
if [ ! -x "$dir/src/main/velk-layview" ]; then
  cmake -S . -B "$dir" -G Ninja >/dev/null
  ninja -C "$dir" velk-layview >/dev/null
fi
bin=$(pwd)/$dir/src/main/velk-layview
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELK_PORT_FORWARD_HOST=127.0.0.1

for board in $boards; do
  /usr/bin/time -v "$bin" render --file "$board" --out "$work/out.svg" \
    >/dev/null 2>"$work/time.log"
  kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' \
    "$work/time.log")
  bytes=$(wc -c <"$board")
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    "$bin" render --file "$board" --out "$work/out.svg" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk -v f="$(basename "$board")" -v b="$bytes" \
    -v kb="$kb" '{ t[NR] = $1 } END {
      printf "%s: %d bytes  median %.1f ms  min %.1f ms  max %.1f ms  peak RSS %.1f MB = %.1fx the file\n",
        f, b, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000,
        kb / 1024, kb * 1024 / b }'
done
