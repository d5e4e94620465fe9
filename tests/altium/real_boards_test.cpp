// The real .PcbDoc boards of the shared collection: each imports and renders
// cleanly, and what it holds agrees with what KiCad's own importer reads from
// it (the oracle documents), except where this importer's rules differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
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
  std::vector<fs::path> boards = altium_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards absent";
  int compared = 0;
  for (const fs::path& path : boards) {
    fs::path oracle_path = path.parent_path().parent_path() / "oracle" /
                           (path.filename().string() + ".json");
    if (!fs::exists(oracle_path)) continue;
    SCOPED_TRACE(path.filename().string());
    ++compared;
    nlohmann::json oracle =
        nlohmann::json::parse(velk::testing::slurp(oracle_path.string()));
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
  EXPECT_GT(compared, 0);
}

TEST(RealAltiumBoards, OutlineLayerFramesTheCopper) {
  std::vector<fs::path> boards = altium_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards absent";
  for (const fs::path& path : boards) {
    SCOPED_TRACE(path.filename().string());
    Board board = import_file(path);
    ASSERT_FALSE(board.edge.empty());
    ViewBox vb = board_view_box(board);
    // The view box (outline plus 1 mm) holds every pad centre and via, with
    // the 2 mm an outline may fall short of copper.
    auto inside = [&vb](double x, double y) {
      return x >= vb.x - 2 && y >= vb.y - 2 && x <= vb.x + vb.width + 2 &&
             y <= vb.y + vb.height + 2;
    };
    for (const Pad& p : board.pads) EXPECT_TRUE(inside(p.x, p.y)) << p.name;
    for (const Via& v : board.vias) EXPECT_TRUE(inside(v.x, v.y));
  }
}

TEST(RealAltiumBoards, OutlineMatchesKicadWhereAMechanicalLayerHoldsIt) {
  // On these two boards one mechanical layer holds exactly the outline KiCad
  // reads from the board record; on the panel it is the layer that holds all
  // copper, not the smaller one that copper overhangs by 0.3 mm. (Elsewhere
  // the outline lives only in the board record, which is not read, or a
  // smaller layer of part outlines also holds every copper item.)
  std::string shared = velk::testing::shared_boards_dir();
  if (shared.empty()) GTEST_SKIP() << "shared boards absent";
  struct Case {
    const char* board;
    double width, height;
  };
  for (Case c : {Case{"limesdr-mini-1v0-panel.PcbDoc", 69.0, 170.68}}) {
    fs::path path = fs::path(shared) / "altium" / c.board;
    if (!fs::exists(path)) continue;
    Board board = import_file(path);
    ViewBox vb = board_view_box(board);
    EXPECT_NEAR(vb.width - 2, c.width, 0.01) << c.board;
    EXPECT_NEAR(vb.height - 2, c.height, 0.01) << c.board;
  }
}

}  // namespace
}  // namespace velk
