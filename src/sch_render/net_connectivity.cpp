/*
 * Groups wires into nets with a union-find over wire indices. A hash map from grid key to the
 * first wire ending there joins every later wire ending on the same point, and a second map from
 * label text to the first labelled wire joins nets that share a label. Roots are numbered only
 * after all joins, walking wires in index order, so numbers are dense and follow each net's lowest
 * wire index. The labels must stay alive while connect_nets runs, because the text map holds views
 * of them.
 */
#include "sch_render/net_connectivity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace velk {
namespace {

int64_t grid_coordinate(double v) {
  // Scaling to hundredths before rounding puts 0.125 at 12.5, which rounds to 13; 2.54 gives 254.
  double scaled = std::round(v * 100.0);  // halves away from zero
  if (std::isnan(scaled)) return 0;
  // 2^63 is the first double past the int64 range.
  constexpr double kLimit = 9223372036854775808.0;
  // Infinities and out-of-range values clamp here, so the cast below only sees values an int64 can
  // hold.
  if (scaled >= kLimit) return std::numeric_limits<int64_t>::max();
  if (scaled < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(scaled);
}

struct GridKeyHash {
  size_t operator()(const GridKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) +
         (h >> 2);
    h ^= h >> 31;
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull);
  }
};

class DisjointSets {
 public:
  explicit DisjointSets(size_t n) : parent_(n) {
    for (size_t i = 0; i < n; ++i) parent_[i] = i;
  }

  size_t find(size_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];  // path halving
      i = parent_[i];
    }
    return i;
  }

  // The first set's root is hung under the second's.
  void join(size_t a, size_t b) {
    size_t ra = find(a);
    size_t rb = find(b);
    if (ra != rb) parent_[ra] = rb;
  }

 private:
  std::vector<size_t> parent_;
};

}  // namespace

GridKey grid_key(double x, double y) {
  return {grid_coordinate(x), grid_coordinate(y)};
}

std::vector<std::pair<uint64_t, std::string>> connect_nets(
    std::vector<SchematicWire>& wires, const std::vector<NetLabel>& labels) {
  DisjointSets sets(wires.size());
  std::unordered_map<GridKey, size_t, GridKeyHash> wire_at;
  wire_at.reserve(wires.size() * 2);
  for (size_t i = 0; i < wires.size(); ++i) {
    const SchematicWire& w = wires[i];
    for (GridKey key : {grid_key(w.x1, w.y1), grid_key(w.x2, w.y2)}) {
      auto [it, inserted] = wire_at.try_emplace(key, i);
      // Example: wires (0,0)-(1,0) and (1,0)-(2,0) share key (100,0), so the second wire joins the
      // first.
      if (!inserted) sets.join(i, it->second);
    }
  }

  // The wire each label sits on (an end point), or none.
  constexpr size_t kNoWire = static_cast<size_t>(-1);
  std::vector<size_t> label_wire(labels.size(), kNoWire);
  std::unordered_map<std::string_view, size_t> wire_of_text;
  for (size_t i = 0; i < labels.size(); ++i) {
    auto it = wire_at.find(grid_key(labels[i].x, labels[i].y));
    if (it == wire_at.end()) continue;
    label_wire[i] = it->second;
    auto [text_it, inserted] =
        wire_of_text.try_emplace(labels[i].text, it->second);
    if (!inserted) sets.join(it->second, text_it->second);
  }

  // Maps a root index to its net number; 0 marks a root not yet numbered.
  std::vector<uint64_t> net_of_root(wires.size(), 0);
  uint64_t next_net = 1;
  for (size_t i = 0; i < wires.size(); ++i) {
    size_t root = sets.find(i);
    if (net_of_root[root] == 0) net_of_root[root] = next_net++;
    wires[i].net = net_of_root[root];
  }

  // Net numbers are dense from 1, so names can be indexed by number.
  std::vector<const std::string_view*> name_of_net(next_net, nullptr);
  size_t named = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (label_wire[i] == kNoWire) continue;
    uint64_t net = wires[label_wire[i]].net;
    // Later labels on an already named net add no name, whatever their text.
    if (name_of_net[net] == nullptr) {
      name_of_net[net] = &labels[i].text;
      ++named;
    }
  }
  std::vector<std::pair<uint64_t, std::string>> names;
  names.reserve(named);
  for (uint64_t net = 1; net < next_net; ++net) {
    if (name_of_net[net])
      names.emplace_back(net, std::string(*name_of_net[net]));
  }
  return names;
}

}  // namespace velk
