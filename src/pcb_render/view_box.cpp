#include <re2/re2.h>

#include <algorithm>
#include <cmath>

#include "pcb_render/board.h"
#include "util/number_parse.h"

namespace velk {
namespace {

// The first coordinate pair after each "M" or "L" command of path data.
const RE2& move_line_pattern() {
  static const RE2 re(R"([ML]\s*(-?[\d.]+)[ ,]+(-?[\d.]+))");
  return re;
}

// Running bounds over points; NaN never becomes a bound.
struct Bounds {
  double min_x = INFINITY, min_y = INFINITY;
  double max_x = -INFINITY, max_y = -INFINITY;
  size_t count = 0;

  void add(double x, double y) {
    ++count;
    if (x < min_x) min_x = x;
    if (x > max_x) max_x = x;
    if (y < min_y) min_y = y;
    if (y > max_y) max_y = y;
  }
};

}  // namespace

ViewBox board_view_box(const Board& board) {
  Bounds b;
  for (const GfxPath& path : board.edge) {
    re2::StringPiece input(path.d);
    re2::StringPiece xs, ys;
    while (RE2::FindAndConsume(&input, move_line_pattern(), &xs, &ys)) {
      auto x = parse_double(std::string_view(xs.data(), xs.size()));
      auto y = parse_double(std::string_view(ys.data(), ys.size()));
      if (x && y) b.add(*x, *y);
    }
  }
  for (const auto& [x, y] : board.extent_points) b.add(x, y);
  if (b.count < 2) {
    for (const Component& c : board.components) {
      b.add(c.bbox[0], c.bbox[1]);
      b.add(c.bbox[2], c.bbox[3]);
    }
    for (const Track& t : board.tracks) {
      b.add(t.x1, t.y1);
      b.add(t.x2, t.y2);
    }
  }
  if (b.count == 0) {
    b.add(0, 0);
    b.add(10, 10);
  }
  // Only NaN coordinates were seen: the bounds stay infinite and so does the
  // view box, which every writer prints as given.
  double x0 = b.min_x - 1, y0 = b.min_y - 1;
  return ViewBox{x0, y0, (b.max_x + 1) - x0, (b.max_y + 1) - y0};
}

}  // namespace velk
