// The real .PcbDoc boards of the shared collection: each imports and renders
// cleanly, and what it holds agrees with what KiCad's own importer reads from
// it (the oracle documents), except where this importer's rules differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <tuple>

#include "altium/altium_import.h"
#include "support/run_binary.h"
#include "util/file_io.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> altium_boards() {
  std::string shared = velk::testing::shared_boards_dir();
  std::vector<fs::path> boards;
  if (shared.empty() || !fs::is_directory(shared + "/altium")) return boards;
  for (const auto& entry : fs::directory_iterator(shared + "/altium")) {
    if (entry.path().extension() == ".PcbDoc") boards.push_back(entry.path());
  }
  std::sort(boards.begin(), boards.end());
  return boards;
}

// A shared Altium board and what KiCad's own importer read from it.
struct OracleBoard {
  fs::path path;
  nlohmann::json oracle;
};

// The shared Altium boards that have an oracle file.
std::vector<OracleBoard> boards_with_oracle() {
  std::vector<OracleBoard> found;
  for (const fs::path& path : altium_boards()) {
    fs::path oracle_path = path.parent_path().parent_path() / "oracle" /
                           (path.filename().string() + ".json");
    if (!fs::exists(oracle_path)) continue;
    found.push_back(OracleBoard{
        path,
        nlohmann::json::parse(velk::testing::slurp(oracle_path.string()))});
  }
  return found;
}

Board import_file(const fs::path& path) {
  std::string bytes = velk::testing::slurp(path.string());
  Result<Board> board = import_altium_board(bytes);
  EXPECT_TRUE(board.ok()) << path << ": " << board.error().outermost();
  return board.ok() ? std::move(board).value() : Board{};
}

TEST(RealAltiumBoards, RenderWithStatusZeroAndNoFallback) {
  std::vector<fs::path> boards = altium_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards absent";
  velk::testing::TempDir dir;
  for (const fs::path& board : boards) {
    SCOPED_TRACE(board.filename().string());
    auto run = velk::testing::run_velk({"render", "--file", board.string(),
                                        "--out", dir.file("b.svg"), "--meta"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");  // no "altium parse failed", no text fallback
    std::string svg = velk::testing::slurp(dir.file("b.svg"));
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("velk-overlay"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
  }
}

TEST(RealAltiumBoards, ImportFast) {
  std::vector<fs::path> boards = altium_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards absent";
  auto largest = *std::max_element(boards.begin(), boards.end(),
                                   [](const fs::path& a, const fs::path& b) {
                                     return fs::file_size(a) < fs::file_size(b);
                                   });
  std::string bytes = velk::testing::slurp(largest.string());
  auto start = std::chrono::steady_clock::now();
  Result<Board> board = import_altium_board(bytes);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  ASSERT_TRUE(board.ok());
  // Sanitizer and debug builds are many times slower than a release build.
  EXPECT_LT(seconds, 2.0) << largest;
}

TEST(RealAltiumBoards, CountsAgreeWithKicadsReading) {
  if (altium_boards().empty()) GTEST_SKIP() << "shared boards absent";
  std::vector<OracleBoard> boards = boards_with_oracle();
  for (auto& [path, oracle] : boards) {
    SCOPED_TRACE(path.filename().string());
    Board board = import_file(path);

    EXPECT_EQ(board.components.size(), oracle["footprint_count"].get<size_t>());
    EXPECT_EQ(board.pads.size(), oracle["pad_count"].get<size_t>());
    EXPECT_EQ(board.vias.size(), oracle["via_count"].get<size_t>());
    // Oracle segments are straight copper tracks; its per-layer counts add
    // the arcs. Inner layers hold no tracks on these boards.
    // (Arcs are not compared: KiCad adds copper arcs that are not records
    // of the arc stream.)
    EXPECT_EQ(board.tracks.size(), oracle["segment_count"].get<size_t>());
    // A pad's side is its own layer (byte 32 is the back), so a through-hole
    // pad of a bottom component is on the front; KiCad puts it on the
    // component's side. Its pads on back copper only are the back pads here.
    size_t back = std::count_if(board.pads.begin(), board.pads.end(),
                                [](const Pad& p) { return p.side == U'B'; });
    EXPECT_EQ(back, oracle["pads_by_copper"]["back_only"].get<size_t>());

    std::set<std::string> names;
    for (const auto& [net, name] : board.nets) {
      if (!name.empty()) names.insert(name);
    }
    std::set<std::string> oracle_names;
    for (const auto& n : oracle["net_names"]) oracle_names.insert(n);
    EXPECT_EQ(names, oracle_names);

    // Components: side and pad count; the reference where the component
    // record names one (KiCad also takes designators from text primitives,
    // which are not read: the panel's fiducials become C0 ... C7); and
    // positions relative to one component (KiCad moves the whole board onto
    // its page). Values are not compared: the component records of these
    // boards hold no COMMENT, KiCad reads the value from a text primitive.
    std::multiset<std::pair<std::string, uint64_t>> ours, theirs;
    std::map<std::string, std::pair<double, double>> our_xy, their_xy;
    std::multiset<std::tuple<std::string, std::string, uint64_t>> our_refs,
        their_refs;
    bool named = true;
    for (size_t i = 0; i < board.components.size(); ++i) {
      const Component& c = board.components[i];
      ours.insert({c.side, c.pad_count});
      our_refs.insert({c.reference, c.side, c.pad_count});
      our_xy[c.reference] = {c.x, c.y};
      if (c.reference == "C" + std::to_string(i)) named = false;
    }
    for (const auto& f : oracle["footprints"]) {
      std::string ref = f["reference"].get<std::string>();
      std::string side = f["side"].get<std::string>();
      uint64_t pads = f["pad_count"].get<uint64_t>();
      theirs.insert({side, pads});
      their_refs.insert({ref, side, pads});
      their_xy[ref] = {f["x"].get<double>(), f["y"].get<double>()};
    }
    EXPECT_EQ(ours, theirs);
    if (named) {
      EXPECT_EQ(our_refs, their_refs);
    }
    ASSERT_FALSE(our_xy.empty());
    const std::string& anchor = our_xy.begin()->first;
    for (const auto& [ref, xy] : our_xy) {
      if (!their_xy.count(ref)) continue;
      EXPECT_NEAR(xy.first - our_xy[anchor].first,
                  their_xy[ref].first - their_xy[anchor].first, 1e-3)
          << ref;
      EXPECT_NEAR(xy.second - our_xy[anchor].second,
                  their_xy[ref].second - their_xy[anchor].second, 1e-3)
          << ref;
    }
  }
  EXPECT_GT(boards.size(), 0u);
}

// The extent of a board's edge paths: their M/L points and the extent
// points that carry arc bulges, exactly what frames the view box.
struct Extent {
  double min_x, min_y, max_x, max_y;
};

Extent edge_extent(const Board& board) {
  ViewBox vb = board_view_box(board);
  return {vb.x + 1, vb.y + 1, vb.x + vb.width - 1, vb.y + vb.height - 1};
}

TEST(RealAltiumBoards, EdgeIsTheBoardRecordOutlineAndHoldsAllCopper) {
  std::vector<fs::path> boards = altium_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards absent";
  for (const fs::path& path : boards) {
    SCOPED_TRACE(path.filename().string());
    Board board = import_file(path);
    // One closed path from the board record; every mechanical drawing is
    // fabrication art.
    ASSERT_EQ(board.edge.size(), 1u);
    EXPECT_EQ(board.edge[0].d.back(), 'Z');
    EXPECT_FALSE(board.fab_front.empty());
    Extent e = edge_extent(board);
    // Copper reaches to the board's edge, never beyond it (0.01 mm for the
    // rounding of the four-decimal path text).
    constexpr double kSlack = 0.01;
    auto inside = [&e](double x0, double y0, double x1, double y1) {
      return x0 >= e.min_x - kSlack && y0 >= e.min_y - kSlack &&
             x1 <= e.max_x + kSlack && y1 <= e.max_y + kSlack;
    };
    for (const Pad& p : board.pads) {
      // The pad's box turned with it.
      double turn = p.rotation * std::numbers::pi / 180;
      double c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
      double hw = (p.width * c + p.height * s) / 2;
      double hh = (p.width * s + p.height * c) / 2;
      EXPECT_TRUE(inside(p.x - hw, p.y - hh, p.x + hw, p.y + hh))
          << p.reference << "." << p.name << " at " << p.x << "," << p.y
          << " size " << p.width << "x" << p.height << " rotation "
          << p.rotation << "; edge " << e.min_x << "," << e.min_y << " to "
          << e.max_x << "," << e.max_y;
    }
    for (const Via& v : board.vias) {
      EXPECT_TRUE(inside(v.x - v.diameter / 2, v.y - v.diameter / 2,
                         v.x + v.diameter / 2, v.y + v.diameter / 2));
    }
    for (const Track& t : board.tracks) {
      EXPECT_TRUE(inside(std::min(t.x1, t.x2), std::min(t.y1, t.y2),
                         std::max(t.x1, t.x2), std::max(t.y1, t.y2)));
    }
  }
}

TEST(RealAltiumBoards, OutlineSizeMatchesKicadsEdgeCuts) {
  // KiCad reads its Edge.Cuts from the same board record; its box is the
  // size of the edge here (it moves the board, so only sizes compare).
  if (altium_boards().empty()) GTEST_SKIP() << "shared boards absent";
  std::vector<OracleBoard> boards = boards_with_oracle();
  for (auto& [path, oracle] : boards) {
    SCOPED_TRACE(path.filename().string());
    Extent e = edge_extent(import_file(path));
    EXPECT_NEAR(e.max_x - e.min_x, oracle["edge_cuts_size_mm"][0].get<double>(),
                0.01);
    EXPECT_NEAR(e.max_y - e.min_y, oracle["edge_cuts_size_mm"][1].get<double>(),
                0.01);
  }
  EXPECT_GT(boards.size(), 0u);
}

TEST(RealAltiumBoards, RoundBoardIsFramedByItsArc) {
  // raccoonlab-as5600 is an 18 mm disc with a flat: one 309-degree arc of
  // radius 9 mm closed by two short straight sides.
  std::string shared = velk::testing::shared_boards_dir();
  fs::path path = fs::path(shared) / "altium" / "raccoonlab-as5600.PcbDoc";
  if (shared.empty() || !fs::exists(path)) GTEST_SKIP() << "board absent";
  Board board = import_file(path);
  ASSERT_EQ(board.edge.size(), 1u);
  EXPECT_NE(board.edge[0].d.find(" A 9.0000 9.0000 0 1 1 "), std::string::npos)
      << board.edge[0].d;
  Extent e = edge_extent(board);
  EXPECT_NEAR(e.max_y - e.min_y, 18.0, 0.01);
  EXPECT_GT(e.max_x - e.min_x, 17.0);
  EXPECT_LT(e.max_x - e.min_x, 18.0);
}

}  // namespace
}  // namespace velk
