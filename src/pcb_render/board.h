// The board model: the one in-memory description of a printed-circuit board
// that every reader (KiCad scan, Eagle and Altium importers) fills and every
// writer (overlay, self-rendered drawing, metadata) reads.
//
// Geometry is already final: millimetres, SVG orientation (x right, y down),
// angles in degrees counter-clockwise on screen, placement and mirroring
// applied. Drawings are SVG path data and texts are finished SVG markup, so
// writers only format. A Board is built once by its reader and then only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk {

// Net 0 means "no net".
using NetId = uint32_t;

// A straight copper segment.
struct Track {
  std::string layer;  // "F.Cu", "B.Cu", "In1.Cu", or "In.Cu" from importers
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 0;
  NetId net = 0;
};

struct Via {
  double x = 0, y = 0;
  double diameter = 0;
  double drill = 0;  // 0 when not given
  NetId net = 0;
};

// A curved copper segment, already path data ("M … A …" or "M … L …").
struct TrackArc {
  std::string d;
  std::string layer;
  double width = 0;
  NetId net = 0;
};

struct Pad {
  std::string reference;  // owning component; empty when it has none
  std::string name;       // pad name or number as written in the source
  std::string shape;  // "circle", "oval", "roundrect"; anything else is a rect
  std::string kind;   // "smd", "thru_hole", "np_thru_hole", "connect"
  double x = 0, y = 0;  // centre, placement applied
  double rotation = 0;  // degrees, counter-clockwise, board coordinates
  double width = 0, height = 0;
  double drill = 0;      // 0 when the pad has no hole
  char32_t side = U'F';  // 'F' or 'B'
  NetId net = 0;
};

// One closed polygon of a copper pour (or an Eagle keep-out area).
struct Zone {
  std::string d;      // "M x y L x y … Z", at least three points
  std::string layer;  // empty when the source names none
  NetId net = 0;
  bool outline_only = false;  // true: the pour's outline, no computed fill
};

// One drawn graphic on a non-copper layer.
struct GfxPath {
  std::string d;
  double width = 0;  // as read; writers apply their minimums
  bool filled = false;
};

struct Component {
  std::string reference;
  std::string value;
  std::string footprint;
  std::string side;  // "top" or "bottom"
  std::string mpn;
  std::string lcsc;
  double x = 0, y = 0;
  std::array<double, 4> bbox{};  // min x, min y, max x, max y
  uint64_t pad_count = 0;
};

struct Board {
  std::vector<Track> tracks;
  std::vector<Via> vias;
  std::vector<TrackArc> arcs;
  std::vector<Pad> pads;
  std::vector<Zone> zones;
  std::vector<GfxPath> edge;
  std::vector<GfxPath> fab_front;
  std::vector<GfxPath> fab_back;
  std::vector<GfxPath> silk_front;
  std::vector<GfxPath> silk_back;
  std::vector<GfxPath> courtyard_front;
  std::vector<GfxPath> courtyard_back;
  std::vector<std::string> texts_front;  // finished SVG markup, one per text
  std::vector<std::string> texts_back;
  std::vector<std::pair<double, double>> extent_points;
  std::vector<Component> components;
  std::unordered_map<NetId, std::string> nets;
};

// The drawing area of every document generated for a board, in millimetres.
struct ViewBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// The board extent plus a 1 mm margin: the outline's M/L points and the extent
// points; when fewer than two, also component boxes and track ends; when none
// at all, (0,0)-(10,10). The one implementation every document shares.
ViewBox board_view_box(const Board& board);

}  // namespace velk
