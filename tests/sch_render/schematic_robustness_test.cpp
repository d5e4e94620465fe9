// Inputs no real schematic holds: the renderer must still give a well-formed
// document for any text, in time linear in its size.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "sch_render/net_connectivity.h"
#include "sch_render/schematic_render.h"

namespace velk {
namespace {

// grid_key scales each coordinate by 100 and rounds halves away from zero: 0.125 becomes 12.5 and
// so 13, -0.125 becomes -13, and 0.004 becomes 0.4 and so 0. NaN keys to 0 and anything past the
// int64 range saturates, so -1e17 (scaled to -1e19) gives the minimum while 9.2e16 (scaled to
// 9.2e18) still fits.
TEST(GridKey, RoundsHalvesAwayFromZeroAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    double v;
    int64_t key;
  };
  const Case cases[] = {
      {0.0, 0},      {0.004, 0},       {0.125, 13},
      {-0.125, -13}, {30.004, 3000},   {-2.54, -254},
      {NAN, 0},      {INFINITY, kMax}, {-INFINITY, kMin},
      {1e300, kMax}, {-1e17, kMin},    {9.2e16, 9200000000000000000},
  };
  for (const Case& c : cases) {
    // Each value is tried as x and as y, with the other coordinate fixed at 0.5, which always keys
    // to 50.
    EXPECT_EQ(grid_key(c.v, 0.5), (GridKey{c.key, 50})) << c.v;
    EXPECT_EQ(grid_key(0.5, c.v), (GridKey{50, c.key})) << c.v;
  }
}

// Wire i runs from i*2.54 to (i+1)*2.54 on y = 0, so consecutive wires share an end point and the
// 200000 wires form one chain from 0 to 508000. Both labels lie on that chain; the test expects
// net 1 on every wire and only the END name reported for it.
TEST(ConnectNets, LongChainInAnyOrderIsOneNet) {
  constexpr int kWires = 200000;
  std::vector<SchematicWire> wires;
  std::mt19937 rng(7);
  std::vector<int> order(kWires);
  for (int i = 0; i < kWires; ++i) order[i] = i;
  // Shuffling with a fixed seed hands the wires over in a repeatable order that is not chain
  // order, so the net has to be joined from many separate fragments.
  std::shuffle(order.begin(), order.end(), rng);
  for (int i : order) wires.push_back({i * 2.54, 0, (i + 1) * 2.54, 0, 0});
  std::vector<NetLabel> labels = {{"END", kWires * 2.54, 0}, {"START", 0, 0}};
  auto names = connect_nets(wires, labels);
  for (const SchematicWire& w : wires) ASSERT_EQ(w.net, 1u);
  EXPECT_EQ(names, (std::vector<std::pair<uint64_t, std::string>>{{1, "END"}}));
}

// Renders the text, then requires the SVG to parse as XML with an svg root element and the compact
// metadata to be non-empty; `what` labels any failure.
void expect_well_formed(const std::string& text, const char* what) {
  SchematicRender r = render_schematic_document(text);
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(r.svg.data(), r.svg.size());
  EXPECT_TRUE(parsed) << what << ": " << parsed.description();
  EXPECT_STREQ(doc.first_child().name(), "svg") << what;
  EXPECT_FALSE(r.meta_compact.empty()) << what;
}

TEST(RenderSchematic, AnyTextGivesAWellFormedDocument) {
  constexpr size_t kDeep = 1'000'000;
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // Four hundred nines exceed the largest double (about 1.8e308), so every coordinate written with
  // them overflows when read.
  const std::string huge(400, '9');
  // Besides truncated and stray brackets, cases nest a million levels deep. The deep library
  // symbol nests 100000 definitions, closes them and lib_symbols with 100001 brackets, then places
  // 1000 instances of that symbol.
  const std::pair<std::string, const char*> cases[] = {
      {"(kicad_sch (lib_symbols (symbol \"a\" (pin (at", "unbalanced"},
      {")))))(((((", "stray parentheses"},
      {repeat("(", kDeep), "a million open parentheses"},
      {repeat("(symbol (lib_id \"t:X\") (at 1 2 0) ", kDeep),
       "a million unclosed symbols"},
      {repeat("(wire (pts (xy 0 0) (xy 1 1)) ", kDeep) +
           std::string(kDeep, ')'),
       "a million nested wires"},
      {"(lib_symbols " + repeat("(symbol \"t:X\" ", 100000) +
           std::string(100001, ')') +
           repeat("(symbol (lib_id \"t:X\") (at 1 2 0))", 1000),
       "deep library symbol"},
      {"(lib_symbols (symbol \"t:X\" (polyline (pts (xy " + huge + " -" + huge +
           ") (xy 1 1)))))(symbol (lib_id \"t:X\") (at " + huge + " 1 " + huge +
           ") (property \"Reference\" \"U1\"))(wire (pts (xy " + huge +
           " 0) (xy -" + huge + " " + huge + ")))(label \"A\" (at " + huge +
           " 0 0))(junction (at -" + huge + " 1))",
       "numbers beyond the double range"},
      {"(wire (pts (xy . -.) (xy 1.2.3 --1)))(label \"\\\" (at 0 0))",
       "unparsable numbers"},
  };
  for (const auto& [text, what] : cases) expect_well_formed(text, what);

  // Random mixtures of the schematic's own tokens.
  const std::string tokens[] = {"(",
                                ")",
                                " ",
                                "\"",
                                "(symbol ",
                                "(lib_id \"p:Q\")",
                                "(at 1 2 90)",
                                "(mirror y)",
                                "(wire ",
                                "(pts ",
                                "(xy 1 2)",
                                "(label \"N\" ",
                                "(lib_symbols ",
                                "(pin ",
                                "(length 2)",
                                "(property \"Reference\" \"R<&>\")",
                                "(polyline ",
                                "(circle ",
                                "(center 0 0)",
                                "(radius 1)",
                                "(rectangle ",
                                "(start 0 0) (end 1 1)",
                                "(symbol \"p:Q\" ",
                                "(junction ",
                                "power:",
                                "-",
                                "9",
                                "."};
  std::mt19937 rng(99);
  // Each of the 500 random texts has 0 to 199 tokens. The seed makes every run draw the same
  // texts, and the text itself is the failure label, so a failing input can be reproduced.
  for (int round = 0; round < 500; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) text += tokens[rng() % std::size(tokens)];
    expect_well_formed(text, text.c_str());
  }
}

}  // namespace
}  // namespace velk
