#!/bin/sh
# Times the schematic renderer on the largest kicad-demos schematic and on
# generated sheets of growing size (rendering must stay linear in the number
# of wires and symbols):
#   1. in process (bench/schematic_render_bench.cpp): median wall and CPU
#      milliseconds of the render itself, the figure to quote on a busy
#      machine;
#   2. `render-sch` as a whole process (start-up and the three file writes
#      included): median, min and max wall milliseconds.
#
#   bench/schematic_bench.sh [RUNS]
#
# Builds into build-bench-sch/ (build type $BUILD_TYPE, default Release).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-21}
dir=build-bench-sch
. bench/lib.sh
bench_build "$dir"
${CXX:-c++} -O2 -std=c++20 -Isrc bench/schematic_render_bench.cpp \
  "$dir/src/sch_render/libvelk_sch_render.a" "$dir/src/sexpr/libvelk_sexpr.a" \
  "$dir/src/util/libvelk_util.a" $(pkg-config --libs re2) -o "$work/render_bench"

# A sheet of N resistors, each with a wire from its pin to a chain of wires
# and a label on every tenth chain point.
generate() {
  awk -v n="$1" 'BEGIN {
    print "(kicad_sch (version 20211123) (generator bench)"
    print "  (lib_symbols (symbol \"Device:R\" (symbol \"R_0_1\""
    print "    (rectangle (start -1.016 -2.54) (end 1.016 2.54)))"
    print "    (symbol \"R_1_1\" (pin passive line (at 0 3.81 270) (length 1.27))"
    print "    (pin passive line (at 0 -3.81 90) (length 1.27)))))"
    for (i = 0; i < n; i++) {
      x = (i % 200) * 5.08; y = int(i / 200) * 20.32
      printf "  (symbol (lib_id \"Device:R\") (at %.2f %.2f 0) (unit 1)\n", x, y
      printf "    (property \"Reference\" \"R%d\" (id 0) (at 0 0 0))\n", i + 1
      printf "    (property \"Value\" \"10k\" (id 1) (at 0 0 0)))\n"
      printf "  (wire (pts (xy %.2f %.2f) (xy %.2f %.2f)))\n", x, y + 3.81, x, y + 10.16
      printf "  (wire (pts (xy %.2f %.2f) (xy %.2f %.2f)))\n", x, y + 10.16, x + 5.08, y + 10.16
      if (i % 10 == 0) printf "  (label \"N%d\" (at %.2f %.2f 0))\n", i / 10, x, y + 10.16
    }
    print ")"
  }'
}

largest=$(find /usr/share/kicad/demos -name '*.kicad_sch' -exec ls -S {} + \
  2>/dev/null | head -n 1)
files=""
[ -n "$largest" ] && files="$largest"
for n in 1000 10000 100000; do
  generate "$n" >"$work/generated-$n-symbols.kicad_sch"
done
"$work/render_bench" "$runs" ${largest:+"$largest"} \
  "$work"/generated-1000-symbols.kicad_sch \
  "$work"/generated-10000-symbols.kicad_sch \
  "$work"/generated-100000-symbols.kicad_sch
for f in ${largest:+"$largest"} "$work"/generated-*-symbols.kicad_sch; do
  echo "$f:"
  printf '  render-sch wall: '
  times_of "$bin" render-sch --file "$f" --out "$work/out.svg" --meta
done
