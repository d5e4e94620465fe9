#!/bin/sh
# Times `render` of KiCad's largest demo board (video.kicad_pcb, 7.4 MB) and
# of a doubled copy of it (every footprint, track, via, zone and drawing
# repeated once), and reports the peak memory of each against its file size.
# The doubled board shows whether the cost grows linearly with the file: its
# time should be about twice the original's.
#
#   bench/kicad_render.sh [RUNS]
#
# Builds the binary into build-bench-kicad/ (build type $BUILD_TYPE, default
# Release). KICAD_SERVICE_API is unset, so no layer is requested and the board
# is self-rendered. Times with hyperfine when it is installed (medians and
# the ratio doubled/original), otherwise a plain loop; peak memory from
# /usr/bin/time -v.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}
dir=build-bench-kicad
board=${KICAD_BOARD:-/usr/share/kicad/demos/video/video.kicad_pcb}
[ -f "$board" ] || {
  echo "missing board: $board (install Debian's kicad-demos)" >&2
  exit 2
}
. bench/lib.sh
bench_build "$dir"
unset KICAD_SERVICE_API
export VELK_PORT_FORWARD_HOST=127.0.0.1

# The doubled board: everything from the first footprint to the board's
# closing parenthesis, written twice.
doubled=$work/doubled.kicad_pcb
python3 - "$board" "$doubled" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("(footprint")
end = text.rindex(")")
open(sys.argv[2], "w", encoding="utf-8").write(
    text[:start] + text[start:end] + text[start:end] + text[end:])
PY

peak_memory "$board" "$bin" render --file "$board" --out "$work/out.svg"
peak_memory "$doubled" "$bin" render --file "$doubled" --out "$work/out.svg"
compare_renders "$doubled" "$board"

# For scale: KiCad's own loader on the same file (Debian's kicad package; its
# Python module is importable only by the system interpreter).
if /usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1; then
  /usr/bin/python3 - "$board" "$runs" "$work/times.json" <<'PY'
import json, os, statistics, sys, time
import pcbnew
times = []
for _ in range(max(3, int(sys.argv[2]) // 3)):
    t = time.perf_counter()
    pcbnew.LoadBoard(sys.argv[1])
    times.append((time.perf_counter() - t) * 1000)
loader = statistics.median(times)
print("KiCad pcbnew.LoadBoard: median %.1f ms over %d loads" %
      (loader, len(times)))
if os.path.exists(sys.argv[3]):
    original = json.load(open(sys.argv[3]))["results"][1]
    render = statistics.median(original["times"]) * 1000
    print("KiCad's loader takes %.1fx as long as render (%.1f ms)" %
          (loader / render, render))
PY
fi
