// The real Eagle and Fusion boards of the shared collection: each imports,
// renders through the pipeline without falling back, and agrees with what
// KiCad's own Eagle importer reads from it (oracle/*.brd.json).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "eagle/eagle_import.h"
#include "kicad/render_pipeline.h"
#include "support/run_binary.h"
#include "util/file_io.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using velk::testing::shared_boards_dir;
using velk::testing::slurp;

std::vector<std::string> eagle_boards() {
  std::vector<std::string> paths;
  std::string dir = shared_boards_dir();
  if (dir.empty() || !fs::is_directory(dir + "/eagle")) return paths;
  for (const auto& e : fs::directory_iterator(dir + "/eagle")) {
    if (e.path().extension() == ".brd") paths.push_back(e.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// KiCad writes Eagle's "!" overbar toggles as "~{…}".
std::string kicad_net_name(std::string_view eagle) {
  std::string out;
  bool bar = false;
  for (char c : eagle) {
    if (c == '!') {
      out += bar ? "}" : "~{";
      bar = !bar;
    } else {
      out += c;
    }
  }
  if (bar) out += '}';
  return out;
}

// KiCad makes Eagle names into references of its own form: a leading digit
// gets "UNK" in front and a name without a trailing digit gets a "0".
std::string kicad_reference(std::string_view eagle) {
  std::string out;
  if (!eagle.empty() && eagle.front() >= '0' && eagle.front() <= '9') {
    out = "UNK";
  }
  out += eagle;
  if (eagle.empty() || eagle.back() < '0' || eagle.back() > '9') out += '0';
  return out;
}

TEST(EagleBoards, EveryBoardImportsAndRendersWithoutFallback) {
  std::vector<std::string> boards = eagle_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards not present";
  for (const std::string& path : boards) {
    SCOPED_TRACE(path);
    Result<std::string> text = read_file(path);
    ASSERT_TRUE(text.ok());
    Result<Board> board = import_eagle_board(text.value());
    ASSERT_TRUE(board.ok()) << board.error().outermost();
    EXPECT_FALSE(board.value().components.empty());
    EXPECT_FALSE(board.value().pads.empty());
    EXPECT_FALSE(board.value().edge.empty());

    ::testing::internal::CaptureStderr();
    RenderedBoard rendered = render_board_text(text.value());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("parse failed"), std::string::npos) << err;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(rendered.svg.data(), rendered.svg.size());
    EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
    EXPECT_STREQ(doc.document_element().name(), "svg");
  }
}

// How KiCad's reading of a board differs by rule: KiCad turns every "hole"
// into an unnamed non-plated pad (board-level holes become "@HOLE{n}"
// footprints of one pad each), while the importer converts no "hole" at all.
struct Holes {
  size_t board_level = 0;
  std::map<std::string, size_t> per_element;  // element name -> package holes
};

Holes count_holes(const std::string& text) {
  Holes holes;
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size(),
                  pugi::parse_default | pugi::parse_doctype);
  pugi::xml_node board = doc.select_node("//board").node();
  for (pugi::xml_node plain : board.children("plain")) {
    for (pugi::xml_node h : plain.children("hole")) {
      (void)h;
      ++holes.board_level;
    }
  }
  std::map<std::string, size_t> per_package;
  for (pugi::xpath_node lib : board.select_nodes(".//library")) {
    for (pugi::xpath_node pkg : lib.node().select_nodes(".//package")) {
      size_t n = 0;
      for (pugi::xml_node h : pkg.node().children("hole")) {
        (void)h;
        ++n;
      }
      per_package[std::string(lib.node().attribute("name").value()) + ":" +
                  pkg.node().attribute("name").value()] = n;
    }
  }
  for (pugi::xpath_node e : board.select_nodes(".//element")) {
    pugi::xml_node el = e.node();
    holes.per_element[el.attribute("name").value()] =
        per_package[std::string(el.attribute("library").value()) + ":" +
                    el.attribute("package").value()];
  }
  return holes;
}

TEST(EagleBoards, CountsAgreeWithKicadsEagleImporter) {
  std::vector<std::string> boards = eagle_boards();
  if (boards.empty()) GTEST_SKIP() << "shared boards not present";
  int compared = 0;
  for (const std::string& path : boards) {
    std::string oracle_path = shared_boards_dir() + "/oracle/" +
                              fs::path(path).filename().string() + ".json";
    if (!fs::exists(oracle_path)) continue;
    SCOPED_TRACE(path);
    nlohmann::json oracle = nlohmann::json::parse(slurp(oracle_path));
    std::string text = slurp(path);
    Result<Board> imported = import_eagle_board(text);
    ASSERT_TRUE(imported.ok());
    const Board& board = imported.value();
    Holes holes = count_holes(text);
    ++compared;

    size_t package_holes = 0;
    for (const auto& [name, n] : holes.per_element) package_holes += n;
    EXPECT_EQ(board.components.size() + holes.board_level,
              oracle["footprint_count"].get<size_t>());
    EXPECT_EQ(board.pads.size() + holes.board_level + package_holes,
              oracle["pad_count"].get<size_t>());
    EXPECT_EQ(board.vias.size(), oracle["via_count"].get<size_t>());
    EXPECT_EQ(board.edge.size(), oracle["edge_cuts_shape_count"].get<size_t>());
    // KiCad cuts every curved copper wire into several straight segments;
    // the importer keeps one arc per curved wire.
    EXPECT_GE(oracle["segment_count"].get<size_t>(),
              board.tracks.size() + board.arcs.size());
    EXPECT_EQ(oracle["arc_count"].get<size_t>(), 0u);

    std::set<std::string> names;
    for (const auto& [net, name] : board.nets)
      names.insert(kicad_net_name(name));
    std::set<std::string> expected;
    for (const auto& n : oracle["net_names"])
      expected.insert(n.get<std::string>());
    EXPECT_EQ(names, expected);

    // Per component: same side, position and pad count.
    std::map<std::string, const Component*> by_ref;
    for (const Component& c : board.components) {
      by_ref[kicad_reference(c.reference)] = &c;
    }
    for (const auto& fp : oracle["footprints"]) {
      std::string ref = fp["reference"].get<std::string>();
      if (ref.starts_with("@HOLE")) continue;
      SCOPED_TRACE(ref);
      auto it = by_ref.find(ref);
      if (it == by_ref.end()) {
        ADD_FAILURE() << "component missing";
        continue;
      }
      const Component& c = *it->second;
      EXPECT_EQ(c.side, fp["side"].get<std::string>());
      EXPECT_EQ(c.pad_count + holes.per_element[c.reference],
                fp["pad_count"].get<uint64_t>());
      EXPECT_NEAR(c.x, fp["x"].get<double>(), 1e-6);
      EXPECT_NEAR(c.y, fp["y"].get<double>(), 1e-6);
    }
  }
  EXPECT_GT(compared, 0) << "no oracle file matched an Eagle board";
}

}  // namespace
}  // namespace velk
