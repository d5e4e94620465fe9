// The KiCad scan on real boards: Debian's kicad-demos and the shared board
// collection. Counts are held against what KiCad's own reader found in the
// same files (boards/oracle), the hand-written matchers against RE2, and a
// board rewritten the way KiCad 10 writes nets against its original.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pcb_render/kicad_blocks.h"
#include "pcb_render/kicad_geometry.h"
#include "pcb_render/kicad_nets.h"
#include "pcb_render/kicad_patterns.h"
#include "pcb_render/kicad_scan.h"
#include "support/random_text.h"
#include "support/run_binary.h"
#include "util/number_parse.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

struct RealBoard {
  std::string name;
  std::string path;
};

// kicad-demos is required (the setup script installs it); the shared
// collection is optional.
std::vector<RealBoard> real_boards() {
  std::vector<RealBoard> boards;
  for (const std::string& path : testing::real_kicad_files(".kicad_pcb")) {
    boards.push_back({fs::path(path).filename().string(), path});
  }
  return boards;
}

bool demos_installed() {
  return fs::is_directory(testing::kicad_demos_dir()) &&
         fs::exists(testing::kicad_demos_dir() + "/video/video.kicad_pcb");
}

#define REQUIRE_KICAD_DEMOS()                                              \
  ASSERT_TRUE(demos_installed())                                           \
      << "Debian's kicad-demos boards are missing from "                   \
      << testing::kicad_demos_dir()                                        \
      << "; install them with `sudo apt-get install kicad-demos` (or run " \
         "scripts/setup.sh)"

std::set<std::string> named_nets(const Board& b) {
  std::set<std::string> names;
  for (const auto& [number, name] : b.nets) {
    if (!name.empty()) names.insert(name);
  }
  return names;
}

TEST(KicadScanBoards, CountsAgreeWithKicadsOwnReading) {
  REQUIRE_KICAD_DEMOS();
  if (testing::shared_boards_dir().empty()) {
    GTEST_SKIP() << "shared boards (with KiCad's readings) absent";
  }
  int compared = 0;
  for (const RealBoard& board : real_boards()) {
    std::string oracle_path =
        testing::shared_boards_dir() + "/oracle/" + board.name + ".json";
    if (!fs::exists(oracle_path)) continue;
    SCOPED_TRACE(board.name);
    std::string text = testing::slurp(board.path);
    nlohmann::json oracle = nlohmann::json::parse(testing::slurp(oracle_path));
    Board b = scan_kicad_board(text);
    ++compared;

    EXPECT_EQ(b.tracks.size(), oracle["segment_count"].get<size_t>());
    EXPECT_EQ(b.vias.size(), oracle["via_count"].get<size_t>());
    EXPECT_EQ(b.arcs.size(), oracle["arc_count"].get<size_t>());

    // Only "footprint" blocks are footprints: a board written with the
    // older keyword "module" (microwave) gets no components and no pads,
    // where KiCad reads its footprints.
    bool old_keyword = testing::count_occurrences(text, "(footprint ") == 0 &&
                       testing::count_occurrences(text, "(module ") > 0;
    size_t want_components =
        old_keyword ? 0 : oracle["footprint_count"].get<size_t>();
    EXPECT_EQ(b.components.size(), want_components);

    // KiCad counts pads with an empty name (mounting holes written
    // (pad "" np_thru_hole ...)); the pad pattern needs a non-empty name,
    // so those are skipped.
    size_t want_pads = old_keyword
                           ? 0
                           : oracle["pad_count"].get<size_t>() -
                                 testing::count_occurrences(text, "(pad \"\"");
    EXPECT_EQ(b.pads.size(), want_pads);
    uint64_t attributed = 0;
    for (const Component& c : b.components) attributed += c.pad_count;
    EXPECT_EQ(attributed, b.pads.size());

    // KiCad's reader keeps escapes such as {slash} in net names; the scan
    // undoes them, so the oracle's names are compared unescaped.
    std::set<std::string> want_nets;
    for (const auto& name : oracle["net_names"]) {
      std::string n = undo_kicad_escapes(name.get<std::string>());
      if (!n.empty()) want_nets.insert(n);
    }
    EXPECT_EQ(named_nets(b), want_nets);

    // Per footprint: reference, side, position and pad count, in file
    // order, minus the nameless pads.
    if (!old_keyword) {
      const auto& fps = oracle["footprints"];
      ASSERT_EQ(fps.size(), b.components.size());
      size_t pad_index = 0;
      for (size_t i = 0; i < fps.size(); ++i) {
        const Component& c = b.components[i];
        EXPECT_EQ(c.reference, fps[i]["reference"].get<std::string>());
        EXPECT_EQ(c.value, fps[i]["value"].get<std::string>());
        EXPECT_EQ(c.side, fps[i]["side"].get<std::string>());
        EXPECT_NEAR(c.x, fps[i]["x"].get<double>(), 1e-6);
        EXPECT_NEAR(c.y, fps[i]["y"].get<double>(), 1e-6);
        EXPECT_LE(c.pad_count, fps[i]["pad_count"].get<uint64_t>());
        for (uint64_t p = 0; p < c.pad_count; ++p, ++pad_index) {
          ASSERT_LT(pad_index, b.pads.size());
          EXPECT_EQ(b.pads[pad_index].reference, c.reference);
        }
      }
    }
  }
  EXPECT_GT(compared, 10);
}

TEST(KicadScanBoards, EveryBoardScans) {
  REQUIRE_KICAD_DEMOS();
  std::vector<RealBoard> boards = real_boards();
  ASSERT_GE(boards.size(), 13u);
  for (const RealBoard& board : boards) {
    SCOPED_TRACE(board.name);
    Board b = scan_kicad_board(testing::slurp(board.path));
    EXPECT_FALSE(b.nets.empty());
    if (board.name == "microwave.kicad_pcb") continue;  // "module" keyword
    EXPECT_FALSE(b.components.empty());
    EXPECT_FALSE(b.pads.empty());
    for (const Zone& z : b.zones) {
      EXPECT_EQ(z.d.substr(0, 1), "M");
      EXPECT_EQ(z.d.back(), 'Z');
    }
  }
}

// Zones never filled keep their outlines, marked as outline only.
TEST(KicadScanBoards, UnfilledZonesGiveOutlines) {
  if (testing::shared_boards_dir().empty()) GTEST_SKIP() << "no shared boards";
  Board b = scan_kicad_board(
      testing::slurp(testing::shared_boards_dir() +
                     "/kicad/sparkfun-gnssdo-plus-wip.kicad_pcb"));
  ASSERT_FALSE(b.zones.empty());
  for (const Zone& z : b.zones) EXPECT_TRUE(z.outline_only);
  Board filled = scan_kicad_board(testing::slurp(
      testing::shared_boards_dir() + "/kicad/libresolar-bms-c1.kicad_pcb"));
  EXPECT_EQ(filled.zones.size(), 117u);  // one per filled_polygon
  for (const Zone& z : filled.zones) EXPECT_FALSE(z.outline_only);
}

// Every pattern, iterated over the whole text and found in every block the
// scan looks into, matches exactly what RE2 matches: same places, same
// captures.
TEST(KicadScanBoards, HandWrittenMatchersAgreeWithRe2) {
  REQUIRE_KICAD_DEMOS();
  const std::vector<std::string_view> keywords = {
      "footprint",      "segment",   "arc",     "via",     "zone",
      "gr_line",        "gr_arc",    "gr_text", "fp_line", "fp_rect",
      "fp_poly",        "fp_circle", "fp_arc",  "fp_text", "pad",
      "filled_polygon", "polygon",   "pts"};
  for (const RealBoard& board : real_boards()) {
    SCOPED_TRACE(board.name);
    std::string text = testing::slurp(board.path);
    for (int p = 0; p < kKicadPatternCount; ++p) {
      KicadPattern pattern = static_cast<KicadPattern>(p);
      SCOPED_TRACE(std::string(kicad_pattern_regex(pattern)));
      // Whole text, all matches.
      std::string_view rest_hand = text, rest_re2 = text;
      PatternMatch hand, re2;
      while (true) {
        bool h = find_pattern(pattern, rest_hand, &hand);
        bool r = find_pattern_re2(pattern, rest_re2, &re2);
        ASSERT_EQ(h, r);
        if (!h) break;
        ASSERT_EQ(hand.whole.data(), re2.whole.data());
        ASSERT_EQ(hand.whole, re2.whole);
        ASSERT_EQ(hand.group, re2.group);
        size_t next = static_cast<size_t>(hand.whole.data() +
                                          hand.whole.size() - rest_hand.data());
        rest_hand.remove_prefix(next);
        rest_re2.remove_prefix(next);
      }
    }
    // First match in every block.
    std::vector<std::vector<std::string_view>> all =
        find_blocks_multi(text, keywords);
    for (size_t k = 0; k < keywords.size(); ++k) {
      ASSERT_EQ(all[k], find_blocks(text, keywords[k])) << keywords[k];
      for (std::string_view block : all[k]) {
        for (int p = 0; p < kKicadPatternCount; ++p) {
          KicadPattern pattern = static_cast<KicadPattern>(p);
          PatternMatch hand, re2;
          bool h = find_pattern(pattern, block, &hand);
          ASSERT_EQ(h, find_pattern_re2(pattern, block, &re2))
              << kicad_pattern_regex(pattern) << " in " << block.substr(0, 200);
          if (h) {
            ASSERT_EQ(hand.whole.data(), re2.whole.data());
            ASSERT_EQ(hand.group, re2.group);
          }
        }
      }
    }
    // The point loop against the xy pattern.
    std::vector<Point> via_re2;
    std::string_view rest = text;
    PatternMatch m;
    while (find_pattern_re2(KicadPattern::kXy, rest, &m)) {
      via_re2.push_back({parse_number(m.group[0]), parse_number(m.group[1])});
      rest.remove_prefix(
          static_cast<size_t>(m.whole.data() + m.whole.size() - rest.data()));
    }
    std::vector<Point> points = all_xy_points(text);
    ASSERT_EQ(points.size(), via_re2.size());
    for (size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(points[i].x, via_re2[i].x) << i;
      ASSERT_EQ(points[i].y, via_re2[i].y) << i;
    }
  }
}

// The board text is built in one pass; the result is the text that cutting
// out each footprint block's text in turn gives.
TEST(KicadScanBoards, BoardTextEqualsCuttingFootprintsOneByOne) {
  REQUIRE_KICAD_DEMOS();
  for (const RealBoard& board : real_boards()) {
    std::string text = testing::slurp(board.path);
    if (text.size() > 1'500'000) continue;  // the reference is quadratic
    SCOPED_TRACE(board.name);
    std::vector<std::string_view> footprints = find_blocks(text, "footprint");
    std::string cut = text;
    for (std::string_view fp : footprints) {
      std::string needle(fp);
      for (size_t at = cut.find(needle); at != std::string::npos;
           at = cut.find(needle, at)) {
        cut.erase(at, needle.size());
      }
    }
    EXPECT_EQ(remove_blocks(text, footprints), cut);
  }
}

// Real boards take the way without the copy: their footprints are closed and
// preceded by white space, and no other block holds one.
TEST(KicadScanBoards, RealBoardsAreSearchedAroundTheirFootprints) {
  REQUIRE_KICAD_DEMOS();
  const std::vector<std::string_view> keywords = {"segment", "via", "zone"};
  for (const RealBoard& board : real_boards()) {
    SCOPED_TRACE(board.name);
    std::string text = testing::slurp(board.path);
    std::vector<std::string_view> footprints = find_blocks(text, "footprint");
    auto around = find_blocks_multi_around(text, keywords, footprints);
    ASSERT_TRUE(around.has_value());
    std::string cut = remove_blocks(text, footprints);
    std::vector<std::vector<std::string_view>> want =
        find_blocks_multi(cut, keywords);
    for (size_t k = 0; k < keywords.size(); ++k) {
      ASSERT_EQ(around->at(k).size(), want[k].size());
      for (size_t i = 0; i < want[k].size(); ++i) {
        ASSERT_EQ(around->at(k)[i], want[k][i]);
      }
    }
  }
}

// KiCad 10 writes nets by name only. The KiCad 9 board rewritten that way
// (net table dropped, "(net N \"name\")" and "(net N)" both written
// "(net \"name\")") must scan to the same nets, tracks and pads.
std::string as_kicad10(const std::string& text) {
  std::map<std::string, std::string> names;  // number -> quoted name
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  auto number_at = [&](size_t at, size_t* end) {
    size_t e = at;
    while (e < text.size() && isdigit(static_cast<unsigned char>(text[e]))) ++e;
    *end = e;
    return text.substr(at, e - at);
  };
  // First pass: the table.
  for (size_t at = text.find("\n\t(net "); at != std::string::npos;
       at = text.find("\n\t(net ", at + 1)) {
    size_t end;
    std::string number = number_at(at + 7, &end);
    size_t close = text.find("\")\n", end);
    names[number] = text.substr(end + 1, close + 1 - end - 1);
  }
  for (size_t at = text.find("(net "); at != std::string::npos;
       at = text.find("(net ", at + 1)) {
    size_t end;
    std::string number = number_at(at + 5, &end);
    if (number.empty()) continue;
    bool top_level = at >= 2 && text.compare(at - 2, 2, "\n\t") == 0;
    // The name may hold parentheses ("Net-(Q1-G)"): skip it first.
    size_t name_end = end;
    if (text.compare(end, 2, " \"") == 0) name_end = text.find('"', end + 2);
    size_t close = text.find(')', name_end);
    out.append(text, from, at - from);
    if (!top_level) out += "(net " + names.at(number) + ")";
    from = close + 1;
    if (top_level && from < text.size() && text[from] == '\n') ++from;
  }
  out.append(text, from);
  return out;
}

TEST(KicadScanBoards, NetsByNameOnlyScanLikeNumberedNets) {
  if (testing::shared_boards_dir().empty()) GTEST_SKIP() << "no shared boards";
  std::string original_text = testing::slurp(
      testing::shared_boards_dir() + "/kicad/libresolar-bms-c1.kicad_pcb");
  std::string named_text = as_kicad10(original_text);
  ASSERT_EQ(testing::count_occurrences(named_text, "(net 1"), 0u);
  ASSERT_GT(testing::count_occurrences(named_text, "(net \"GND\")"), 100u);
  Board original = scan_kicad_board(original_text);
  Board named = scan_kicad_board(named_text);

  // Net 0 is "no net" whether or not the file declares it.
  auto net_name = [](const Board& b, NetId net) {
    if (net == 0) return std::string();
    auto it = b.nets.find(net);
    return it == b.nets.end() ? std::string("?") : it->second;
  };
  EXPECT_EQ(named_nets(named), named_nets(original));
  ASSERT_EQ(named.tracks.size(), original.tracks.size());
  for (size_t i = 0; i < named.tracks.size(); ++i) {
    const Track& a = original.tracks[i];
    const Track& b = named.tracks[i];
    ASSERT_EQ(b.x1, a.x1);
    ASSERT_EQ(b.y2, a.y2);
    ASSERT_EQ(b.layer, a.layer);
    ASSERT_EQ(net_name(named, b.net), net_name(original, a.net)) << i;
  }
  ASSERT_EQ(named.pads.size(), original.pads.size());
  for (size_t i = 0; i < named.pads.size(); ++i) {
    ASSERT_EQ(named.pads[i].name, original.pads[i].name);
    ASSERT_EQ(named.pads[i].x, original.pads[i].x);
    ASSERT_EQ(net_name(named, named.pads[i].net),
              net_name(original, original.pads[i].net))
        << i;
  }
  ASSERT_EQ(named.vias.size(), original.vias.size());
  ASSERT_EQ(named.zones.size(), original.zones.size());
  for (size_t i = 0; i < named.zones.size(); ++i) {
    ASSERT_EQ(net_name(named, named.zones[i].net),
              net_name(original, original.zones[i].net));
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// KicadNets reads both declaration patterns in one pass over "(net"; it must
// give what one search per pattern over the whole text gives.
std::unordered_map<NetId, std::string> nets_by_two_searches(
    std::string_view text) {
  std::unordered_map<NetId, std::string> nets;
  for_each_match(KicadPattern::kNetDecl, text, [&](const PatternMatch& m) {
    NetId number = parse_u32(*m.group[0]).value_or(0);
    nets.emplace(number, undo_kicad_escapes(*m.group[1]));
  });
  std::vector<std::string> names;
  std::set<std::string> seen;
  for_each_match(KicadPattern::kNetName, text, [&](const PatternMatch& m) {
    std::string name = undo_kicad_escapes(*m.group[0]);
    if (seen.insert(name).second) names.push_back(name);
  });
  for (size_t i = 0; i < names.size(); ++i) {
    nets.emplace(static_cast<NetId>(i + 1), names[i]);
  }
  return nets;
}

TEST(KicadNetsOnePass, AgreesWithOneSearchPerPattern) {
  const std::vector<std::string> pieces = {
      "(net",    " ",           "1",
      "2",       "\"",          "GND",
      ")",       "(net \"A\")", "(net 3 \"B\")",
      "(net 1)", "\"(net",      "(ne",
      "t"};
  std::mt19937 rng(5);
  for (int round = 0; round < 30000; ++round) {
    std::string text = testing::random_text(rng, pieces, 20);
    std::unordered_map<NetId, std::string> nets;
    KicadNets reader(text, &nets);
    ASSERT_EQ(nets, nets_by_two_searches(text)) << text;
  }
  for (const RealBoard& board : real_boards()) {
    std::string text = testing::slurp(board.path);
    std::unordered_map<NetId, std::string> nets;
    KicadNets reader(text, &nets);
    EXPECT_EQ(nets, nets_by_two_searches(text)) << board.name;
  }
}

}  // namespace
}  // namespace velk
