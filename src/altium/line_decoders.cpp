// Tracks6 and Arcs6: copper tracks and arcs, and the silkscreen and
// mechanical drawings that share their record layout.
#include <cmath>
#include <numbers>

#include "altium/byte_view.h"
#include "altium/import_state.h"
#include "altium/record_reader.h"
#include "altium/units.h"
#include "util/text_format.h"

namespace velk::altium {
namespace {

// Payloads shorter than this cannot hold the width, the last field read, which is four bytes at
// offset 29 (29 + 4 = 33); such records are skipped.
constexpr size_t kTrackMinPayload = 33;
// The same bound for arcs: the width is four bytes at offset 41, ending at 45.
constexpr size_t kArcMinPayload = 45;
// Sweeps this close to a whole turn are drawn as a full circle.
constexpr double kFullCircleSweep = 359.9;

void append_mm(std::string& out, double mm) { append_fixed(out, mm, 4); }

// Reads a signed 32-bit count of internal units at `offset` and converts it to mm; for example,
// 393701 units gives about 1.0 mm.
double length_at(std::string_view payload, size_t offset) {
  return units_to_mm(read_i32(payload, offset));
}

// Sends a non-copper drawing to the silkscreen lists or, for the mechanical
// layers, to the drawings whose outline layer is decided later.
void add_drawing(ImportState& state, std::string_view key, uint8_t layer,
                 std::string path, double width,
                 const std::array<double, 4>& box) {
  GfxPath gfx{std::move(path), width, false};
  // Only the two silkscreen keys get lists here. Every other non-copper key is held with its layer
  // byte and box until place_mechanical_drawings decides which list it goes to.
  if (key == "F.SilkS") {
    state.board.silk_front.push_back(std::move(gfx));
  } else if (key == "B.SilkS") {
    state.board.silk_back.push_back(std::move(gfx));
  } else {
    state.mechanical.push_back(MechanicalDrawing{std::move(gfx), layer, box});
  }
}

}  // namespace

void decode_tracks(std::string_view stream, ImportState& state) {
  for (std::string_view payload : split_binary_records(stream)) {
    if (payload.size() < kTrackMinPayload) continue;
    uint8_t layer = read_u8(payload, 0);
    std::string_view key = layer_key(layer);
    if (key.empty()) continue;
    // Y values are negated here and at every other coordinate read, so all later geometry uses the
    // same flipped axis.
    double x1 = length_at(payload, 13), y1 = -length_at(payload, 17);
    double x2 = length_at(payload, 21), y2 = -length_at(payload, 25);
    double width = length_at(payload, 29);
    // Copper tracks keep their endpoints as numbers, together with a net. Other layers get an "M
    // x1 y1 L x2 y2" path string instead.
    if (is_copper_key(key)) {
      state.board.tracks.push_back(
          Track{std::string(key), x1, y1, x2, y2, width,
                net_number(read_u16(payload, 3), state.net_count)});
      continue;
    }
    std::string d;
    d.reserve(48);
    d += "M ";
    append_mm(d, x1);
    d += ' ';
    append_mm(d, y1);
    d += " L ";
    append_mm(d, x2);
    d += ' ';
    append_mm(d, y2);
    // The box is the min and max of the endpoints and leaves out the line width; for example,
    // (5,-2) to (1,3) gives {1,-2,5,3}.
    add_drawing(state, key, layer, std::move(d), width,
                {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                 std::max(y1, y2)});
  }
}

void decode_arcs(std::string_view stream, ImportState& state) {
  for (std::string_view payload : split_binary_records(stream)) {
    if (payload.size() < kArcMinPayload) continue;
    uint8_t layer = read_u8(payload, 0);
    std::string_view key = layer_key(layer);
    if (key.empty()) continue;
    double cx = length_at(payload, 13), cy = -length_at(payload, 17);
    double r = length_at(payload, 21);
    double start = read_f64(payload, 25), end = read_f64(payload, 33);
    double width = length_at(payload, 41);
    // An angle that is not a number gives no drawable arc.
    if (!std::isfinite(start) || !std::isfinite(end)) continue;
    // Sweep normalisation, for example: start 350 and end 10 give -340, then 20. Start 90 and end
    // 90 give 0, then 360, which is a full circle. Using fmod first keeps the while loop to one
    // pass even for large negative sweeps.
    double sweep = end - start;
    if (sweep <= 0) sweep = std::fmod(sweep, 360.0);
    while (sweep <= 0) sweep += 360.0;

    std::string d;
    d.reserve(96);
    // A full circle is drawn as two half-circle arcs, leftmost point to rightmost point and back,
    // because an SVG arc whose end equals its start draws nothing.
    if (sweep >= kFullCircleSweep) {
      d += "M ";
      append_mm(d, cx - r);
      d += ' ';
      append_mm(d, cy);
      for (double to_x : {cx + r, cx - r}) {
        d += " A ";
        append_mm(d, r);
        d += ' ';
        append_mm(d, r);
        d += " 0 1 0 ";
        append_mm(d, to_x);
        d += ' ';
        append_mm(d, cy);
      }
      d += " Z";
    } else {
      constexpr double kRad = std::numbers::pi / 180.0;
      double sx = cx + r * std::cos(start * kRad);
      // The sine is subtracted because cy was negated, which keeps the angles turning the same way
      // in the flipped coordinates that sweep flag 0 draws.
      double sy = cy - r * std::sin(start * kRad);
      double ex = cx + r * std::cos(end * kRad);
      double ey = cy - r * std::sin(end * kRad);
      d += "M ";
      append_mm(d, sx);
      d += ' ';
      append_mm(d, sy);
      d += " A ";
      append_mm(d, r);
      d += ' ';
      append_mm(d, r);
      // The large-arc flag is set only past 180 degrees; for example, a sweep of 200 writes " 0 1
      // 0 " and a sweep of 90 writes " 0 0 0 ".
      d += sweep > 180.0 ? " 0 1 0 " : " 0 0 0 ";
      append_mm(d, ex);
      d += ' ';
      append_mm(d, ey);
    }

    if (is_copper_key(key)) {
      state.board.arcs.push_back(
          TrackArc{std::move(d), std::string(key), width,
                   net_number(read_u16(payload, 3), state.net_count)});
    } else {
      // The box is the whole circle's box, even when the arc is only partial.
      add_drawing(state, key, layer, std::move(d), width,
                  {cx - r, cy - r, cx + r, cy + r});
    }
  }
}

}  // namespace velk::altium
