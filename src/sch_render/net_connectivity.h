// Net connectivity of a schematic sheet: which wires form one net, and which
// nets carry a name.
//
// Only wires join nets: two wires whose end points share a 0.01 mm grid
// point are one net, and a label that sits on a wire end point names that
// wire's net and joins it with every other net carrying a label of the same
// text. Pins, junctions and labels in the middle of a wire join nothing.
// Union-find with path halving over one parent index per wire and a hash map
// from grid point to wire keeps this close to linear in the number of wires.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sch_render/schematic_render.h"

namespace velk {

struct NetLabel {
  std::string_view text;
  double x = 0, y = 0;
};

// A point's key on the 0.01 mm grid: x·100 and y·100 rounded to the nearest
// integers, halves away from zero. Values beyond the 64-bit range saturate and
// NaN reads as 0, so every double has a key.
struct GridKey {
  int64_t x = 0, y = 0;
  bool operator==(const GridKey&) const = default;
};
GridKey grid_key(double x, double y);

// Numbers the nets of `wires` (each wire's `net`, 1 and up in order of each
// net's first wire) and returns the named nets by ascending number. Labels are
// taken in order; the first label on a net names it.
std::vector<std::pair<uint64_t, std::string>> connect_nets(
    std::vector<SchematicWire>& wires, const std::vector<NetLabel>& labels);

}  // namespace velk
