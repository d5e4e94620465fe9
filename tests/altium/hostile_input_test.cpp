// Damaged and hostile stream contents: nothing is read outside a stream, no
// value that is not a number reaches the drawing, and every stream cut short
// at any byte still imports what came before the cut. (The sanitizer build
// runs these.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "altium/import_state.h"
#include "altium_fixtures.h"

namespace velk::altium {
namespace {

using namespace testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Looks for the lowercase text that a NaN or infinite double would leave in a formatted path.
// Paths built from finite numbers and the uppercase commands seen in these tests contain neither
// "nan" nor "inf".
bool has_non_number(std::string_view d) {
  return d.find("nan") != std::string_view::npos ||
         d.find("inf") != std::string_view::npos;
}

// Each case gives an arc's start and end angles, and kept says whether decode_arcs must still
// yield one arc. A NaN or infinite angle on either end drops the arc. Finite angles as large as
// 1e308 keep it, and its path must hold no non-number.
TEST(HostileInput, ArcAnglesThatAreNotNumbersDropTheArc) {
  struct Case {
    double start, end;
    bool kept;
  };
  for (Case c : {Case{kNaN, 90, false}, Case{0, kNaN, false},
                 Case{kInf, 90, false}, Case{0, -kInf, false},
                 // Huge but finite sweeps end quickly and stay drawable.
                 Case{1e300, -1e300, true}, Case{-1e308, 1e308, true},
                 Case{0, -1e18, true}}) {
    // A fresh state per case, so the arc count reflects only this case's record.
    ImportState state;
    decode_arcs(binary_record(arc_payload(1, 0, 0, 0, 1, c.start, c.end, 1)),
                state);
    ASSERT_EQ(state.board.arcs.size(), c.kept ? 1u : 0u) << c.start;
    if (c.kept) {
      EXPECT_FALSE(has_non_number(state.board.arcs[0].d));
    }
  }
}

TEST(HostileInput, RegionWithNonNumberVertexIsDropped) {
  for (double bad : {kNaN, kInf, -kInf}) {
    ImportState state;
    // Two regions share one stream. The first has one non-number vertex and must be dropped. The
    // second has a huge but finite vertex and must survive. So exactly one zone remains for each
    // bad value.
    decode_regions(binary_record(region_payload(
                       1, 0, "", {{0, 0}, {bad, 1}, {1, 1}, {1, 0}})) +
                       binary_record(region_payload(
                           1, 0, "", {{0, 0}, {1, 1}, {1e300, -1e300}})),
                   state);
    ASSERT_EQ(state.board.zones.size(), 1u);
    EXPECT_FALSE(has_non_number(state.board.zones[0].d));
  }
}

TEST(HostileInput, ExtremeFieldValues) {
  // Decoding one net first gives the state net 1, so a zero net index in the payloads below can
  // resolve to an existing net.
  ImportState state = [] {
    ImportState s;
    decode_nets(property_record("|NAME=A|"), s);
    return s;
  }();
  // Every integer field at its extremes.
  Payload extreme(64);
  // Every 4-byte word of the 64-byte payload is set to all ones, so any 32-bit field reads
  // 0xFFFFFFFF.
  for (size_t o = 0; o + 4 <= 64; o += 4) extreme.u32(o, 0xFFFFFFFF);
  // The signed words at offsets 13, 17, 21, 25 and 29 hold INT32_MIN, which has no positive
  // counterpart, and byte 0 is set to 1.
  std::string most_negative = Payload(64)
                                  .i32(13, INT32_MIN)
                                  .i32(17, INT32_MIN)
                                  .i32(21, INT32_MIN)
                                  .i32(25, INT32_MIN)
                                  .i32(29, INT32_MIN)
                                  .u8(0, 1)
                                  .bytes();
  // Each payload goes through every binary decoder into one shared state. The pad stream gets the
  // same payload as all six of its subrecords.
  for (const std::string& p : {extreme.bytes(), most_negative}) {
    std::string rec = binary_record(p);
    decode_tracks(rec, state);
    decode_arcs(rec, state);
    decode_vias(rec, state);
    decode_regions(rec, state);
    decode_fills(rec, state);
    decode_pads(pad_stream_record(2, {p, p, p, p, p, p}), state);
  }
  // 1e400 mil overflows a double to infinity, and -inf is not a number, so the component length
  // parser sees both kinds.
  decode_components(property_record("|X=1e400mil|Y=-inf|"), state);
  // Placement runs over whatever mechanical drawings the extreme tracks and arcs produced.
  place_mechanical_drawings(state);
  for (const Pad& p : state.board.pads) {
    EXPECT_GE(p.width, 0);
    EXPECT_GE(p.drill, 0);
    EXPECT_TRUE(std::isfinite(p.rotation));
  }
  ASSERT_EQ(state.board.components.size(), 1u);
  // Lengths that overflow to infinity read as 0.
  EXPECT_EQ(state.board.components[0].x, 0);
  EXPECT_EQ(state.board.components[0].y, 0);
}

// The streams of a small board with every kind of record.
PcbDocStreams sample_streams() {
  // Pad b has a 0.5 hole, so the pad stream carries both a surface pad and a drilled pad, of two
  // different components.
  PadSpec a, b;
  a.component = 0, b.component = 1, b.hole = 0.5;
  PcbDocStreams s;
  s.nets = property_record("|NAME=GND|") + property_record("|NAME=VCC|");
  s.tracks = binary_record(track_payload(1, 0, 0, 0, 5, 5, 0.2)) +
             binary_record(track_payload(57, 0, 0, 0, 5, 0, 0.1));
  s.arcs = binary_record(arc_payload(1, 1, 0, 0, 1, 10, 20, 0.2));
  s.vias = binary_record(via_payload(1, 1, 1, 0.5, 0.2));
  s.polygons = property_record("|NET=1|");
  s.regions = binary_record(
      region_payload(1, 0, "|X=1|", {{0, 0}, {10000, 0}, {10000, 10000}}));
  s.fills = binary_record(fill_payload(1, 1, 0, 0, 1, 1));
  // A record with a single one-byte subrecord comes ahead of the two full pads, so cuts also fall
  // inside it.
  s.pads = pad_stream_record(1, {"x"}) + pad_record(a) + pad_record(b);
  s.components = property_record("|NAME=U1|X=1mm|") +
                 property_record("|SOURCEDESIGNATOR=J1|LAYER=BOTTOM|");
  // The outline has vertices 0, 2 and 3. Vertex 2 is KIND 1, with a centre, a 50 mil radius and
  // angles 270 and 90. The whole import must turn it into exactly one edge path.
  s.board = property_record(
      "|KIND0=0|VX0=0mil|VY0=0mil|VX1=100mil|VY1=0mil|KIND2=1|VX2=100mil|"
      "VY2=0mil|CX2=100mil|CY2=50mil|R2=50mil|SA2=270|EA2=90|VX3=0mil|"
      "VY3=100mil|");
  return s;
}

// Each of the ten streams is cut at each length from empty to one byte short. The import must
// succeed, and it must never gain pads over the intact board. Then the same stream has its tail
// from the cut XORed, and only the no-primitives error is tolerated.
TEST(HostileInput, EveryStreamCutAtEveryByte) {
  const PcbDocStreams full = sample_streams();
  // Member pointers let one loop damage each stream in turn on a copy of the full set.
  std::optional<std::string> PcbDocStreams::*members[] = {
      &PcbDocStreams::nets,       &PcbDocStreams::tracks,
      &PcbDocStreams::arcs,       &PcbDocStreams::vias,
      &PcbDocStreams::polygons,   &PcbDocStreams::regions,
      &PcbDocStreams::fills,      &PcbDocStreams::pads,
      &PcbDocStreams::components, &PcbDocStreams::board};
  Result<Board> whole = import_streams(full);
  ASSERT_TRUE(whole.ok());
  ASSERT_EQ(whole.value().edge.size(), 1u);
  for (auto member : members) {
    // Dereferenced unchecked: sample_streams sets every listed member.
    const std::string& stream = *(full.*member);
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      PcbDocStreams damaged = full;
      // A cut stream, and the same stream with its tail bytes flipped.
      (damaged.*member) = stream.substr(0, cut);
      Result<Board> result = import_streams(damaged);
      ASSERT_TRUE(result.ok());
      EXPECT_LE(result.value().pads.size(), whole.value().pads.size());
      // A cut board record leaves a closed outline or none.
      const std::vector<GfxPath>& edge = result.value().edge;
      ASSERT_LE(edge.size(), 1u);
      if (!edge.empty()) {
        // The outline must end in " Z" and contain neither 'n' nor 'i', the letters of nan and
        // inf, since path commands are uppercase.
        EXPECT_EQ(edge[0].d.substr(edge[0].d.size() - 2), " Z");
        EXPECT_EQ(edge[0].d.find_first_of("ni"), std::string::npos);
      }
      std::string flipped = stream;
      // At cut 0 every byte of the stream is flipped.
      for (size_t i = cut; i < flipped.size(); ++i) flipped[i] ^= 0xA5;
      (damaged.*member) = flipped;
      Result<Board> noisy = import_streams(damaged);
      // A flipped stream may fail only because nothing decoded; any other error fails the test.
      EXPECT_TRUE(noisy.ok() || noisy.error().outermost() ==
                                    "altium .PcbDoc: no primitives decoded");
    }
  }
}

}  // namespace
}  // namespace velk::altium
