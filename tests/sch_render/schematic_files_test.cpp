// Real schematics (Debian's kicad-demos and the shared collection) through
// the renderer and through the render-sch command.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "sch_render/net_connectivity.h"
#include "sch_render/schematic_render.h"
#include "support/run_binary.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using testing::run_velk;
using testing::slurp;
using testing::TempDir;

// Every real .kicad_sch path from testing::real_kicad_files; both the render test and the command
// test loop over this list.
std::vector<std::string> real_schematics() {
  return testing::real_kicad_files(".kicad_sch");
}

// What the file holds, counted without the renderer: placed symbols that are
// not power symbols (one lib_id each), wire blocks, and the label texts.
struct FileCounts {
  size_t components = 0;
  size_t wires = 0;
  std::set<std::string> label_texts;
};

// Counts straight from the raw text, without the renderer. A lib_id opening counts as a component
// unless the id starts with "power:", and each search restarts one past the previous hit. A label
// text runs from its opening quote to the next quote; an unterminated one takes the rest of the
// text, since substr clamps the length.
FileCounts count_file(std::string_view text) {
  FileCounts c;
  constexpr std::string_view kLibId = "(lib_id \"";
  for (size_t pos = text.find(kLibId); pos != std::string_view::npos;
       pos = text.find(kLibId, pos + 1)) {
    if (text.substr(pos + kLibId.size(), 6) != "power:") ++c.components;
  }
  // A wire block opens with "(wire" and a space, newline, tab or carriage return, so longer heads
  // such as "(wires" are not counted.
  c.wires = testing::count_occurrences(text, "(wire ") +
            testing::count_occurrences(text, "(wire\n") +
            testing::count_occurrences(text, "(wire\t") +
            testing::count_occurrences(text, "(wire\r");
  // "Value" properties are gathered with the labels because a power symbol's value names its net.
  for (std::string_view kind : {"(label \"", "(global_label \"",
                                "(hierarchical_label \"", "\"Value\" \""}) {
    for (size_t pos = text.find(kind); pos != std::string_view::npos;
         pos = text.find(kind, pos + 1)) {
      size_t start = pos + kind.size();
      size_t end = text.find('"', start);
      c.label_texts.emplace(text.substr(start, end - start));
    }
  }
  return c;
}

TEST(RealSchematics, RenderWithTheNetsTheFilesHold) {
  std::vector<std::string> files = real_schematics();
  // Fewer than 30 files means the demo set is absent, and the loop below would prove little.
  ASSERT_GE(files.size(), 30u)
      << "kicad-demos missing: apt-get install kicad-demos";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string text = slurp(file);
    SchematicRender r = render_schematic_document(text);
    FileCounts expected = count_file(text);
    EXPECT_EQ(r.component_count, expected.components);
    EXPECT_EQ(r.wire_count, expected.wires);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(r.svg.data(), r.svg.size()));
    // Wires that share an end point carry one net; nets are numbered 1..N.
    std::map<std::pair<int64_t, int64_t>, std::string> net_at;
    std::set<uint64_t> nets;
    for (auto n : doc.select_nodes("//g[@class='velk-layer-copper']/line")) {
      pugi::xml_node line = n.node();
      std::string net = line.attribute("data-net").value();
      // std::stoull throws on an empty or non-numeric data-net, which fails the test.
      nets.insert(std::stoull(net));
      for (auto [xa, ya] : {std::pair{"x1", "y1"}, std::pair{"x2", "y2"}}) {
        // grid_key turns the printed coordinates into integer keys, so ends printed at slightly
        // different values in the same cell compare equal.
        GridKey key = grid_key(line.attribute(xa).as_double(),
                               line.attribute(ya).as_double());
        auto [it, inserted] = net_at.try_emplace({key.x, key.y}, net);
        EXPECT_EQ(it->second, net) << xa << "=" << line.attribute(xa).value();
      }
    }
    // The set is sorted, so a first element of 1 and a last element equal to the size prove there
    // are no gaps: {1,2,3} passes, {1,3} fails because 3 != 2.
    if (!nets.empty()) {
      EXPECT_EQ(*nets.begin(), 1u);
      EXPECT_EQ(*nets.rbegin(), nets.size());
    }
    // One hotspot per non-power component, matching the raw count.
    EXPECT_EQ(doc.select_nodes("//rect[@class='velk-hotspot']").size(),
              expected.components);

    auto meta = nlohmann::json::parse(r.meta_compact);
    EXPECT_EQ(meta["components"].size(), r.component_count);
    EXPECT_EQ(meta["track_count"], r.wire_count);
    EXPECT_EQ(meta["net_names"].size(), r.net_count);
    // Only named nets enter net_names, so there can be fewer names than drawn nets.
    EXPECT_LE(r.net_count, nets.size());
    for (auto& [number, name] : meta["net_names"].items()) {
      // Every net name must appear in the file as a label text or a Value.
      EXPECT_TRUE(expected.label_texts.count(name.get<std::string>())) << name;
    }
    EXPECT_EQ(nlohmann::json::parse(r.meta_indented), meta);
  }
}

// Millimetres without decimals, ties to even as printf rounds.
std::string whole_mm(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Rebuilds the status line render-sch writes to stderr: input → output, the three counts, and the
// size as width×height in whole millimetres.
std::string line_of(const std::string& file, const std::string& out,
                    const SchematicRender& r) {
  return "[velk-schematic] " + file + " \u2192 " + out + " (" +
         std::to_string(r.component_count) + " comps, " +
         std::to_string(r.wire_count) + " wires, " +
         std::to_string(r.net_count) + " nets, " + whole_mm(r.width_mm) +
         "\u00d7" + whole_mm(r.height_mm) + "mm)\n";
}

TEST(RenderSchCommand, WritesSvgMetaAndPageForEveryRealSchematic) {
  TempDir dir;
  for (const std::string& file : real_schematics()) {
    SCOPED_TRACE(file);
    std::string out = dir.file("sheet.svg");
    testing::RunResult run =
        run_velk({"render-sch", "--file", file, "--out", out, "--meta"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // On success, progress goes to stderr only and stdout stays empty.
    EXPECT_EQ(run.out, "");
    SchematicRender r = render_schematic_document(slurp(file));
    EXPECT_EQ(run.err, line_of(file, out, r) +
                           "[velk-schematic] embed \u2192 " +
                           dir.file("sheet.embed.html") + "\n");
    EXPECT_EQ(slurp(out), r.svg);
    EXPECT_EQ(slurp(dir.file("sheet.meta.json")), r.meta_indented);
    std::string page = slurp(dir.file("sheet.embed.html"));
    EXPECT_EQ(testing::count_occurrences(page, "window.__PCB__="), 1u);
    // The page carries the compact metadata, '<' escaped for the script.
    std::string meta = r.meta_compact;
    // The search resumes at the replaced spot, which now holds a backslash, so the loop never
    // meets the same '<' twice.
    for (size_t at = meta.find('<'); at != std::string::npos;
         at = meta.find('<', at)) {
      meta.replace(at, 1, "\\u003c");
    }
    // The escaped compact metadata must sit in the page verbatim, after "meta:" and before the
    // closing "};".
    EXPECT_NE(page.find("meta:" + meta + "};"), std::string::npos);
  }
}

// Binary mode writes the bytes exactly, including the lone non-ASCII byte used in the UTF-8 check.
void write(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

TEST(RenderSchCommand, OutputNamesAndFailures) {
  TempDir dir;
  std::string sch = dir.file("s.kicad_sch");
  // The smallest sheet has no items, so it renders with the 110×110 mm default frame.
  write(sch, "(kicad_sch)");

  // Without --meta: the SVG and the page only.
  testing::RunResult plain =
      run_velk({"render-sch", "--file", sch, "--out", dir.file("a.svg")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "[velk-schematic] " + sch + " \u2192 " +
                           dir.file("a.svg") +
                           " (0 comps, 0 wires, 0 nets, 110\u00d7110mm)\n"
                           "[velk-schematic] embed \u2192 " +
                           dir.file("a.embed.html") + "\n");
  EXPECT_TRUE(fs::exists(dir.file("a.embed.html")));
  // Without --meta no metadata file is written, but the embed page still is.
  EXPECT_FALSE(fs::exists(dir.file("a.meta.json")));

  // An output name without extension gets the suffixes appended.
  testing::RunResult bare = run_velk(
      {"render-sch", "--file", sch, "--out", dir.file("bare"), "--meta"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_TRUE(fs::exists(dir.file("bare.meta.json")));
  EXPECT_TRUE(fs::exists(dir.file("bare.embed.html")));

  // Each failure below prints its message and this hint on stdout and exits with status 1.
  const std::string hint =
      "Hint: check the file path / arguments; run `velk-layview --help`\n";
  std::string missing = dir.file("missing.kicad_sch");
  testing::RunResult unread =
      run_velk({"render-sch", "--file", missing, "--out", dir.file("m.svg")});
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.out, "ERROR: read " + missing + "\n" + hint);
  // A failed read stops before any output file is created.
  EXPECT_FALSE(fs::exists(dir.file("m.svg")));

  // Writing the SVG fails with the operating system's error itself.
  testing::RunResult unwritten =
      run_velk({"render-sch", "--file", sch, "--out", dir.file("nodir/s.svg")});
  EXPECT_EQ(unwritten.status, 1);
  EXPECT_EQ(unwritten.out,
            "ERROR: No such file or directory (os error 2)\n" + hint);
  // Nothing reaches stderr on this failure, not even the status line.
  EXPECT_EQ(unwritten.err, "");

  // The schematic is read as UTF-8 text.
  std::string latin1 = dir.file("latin1.kicad_sch");
  // A lone 0xB5 byte is not valid UTF-8, so the read fails with the same message as a missing
  // file.
  write(latin1, "(kicad_sch (label \"\xb5\" (at 0 0 0)))");
  testing::RunResult not_text =
      run_velk({"render-sch", "--file", latin1, "--out", dir.file("l.svg")});
  EXPECT_EQ(not_text.status, 1);
  EXPECT_EQ(not_text.out, "ERROR: read " + latin1 + "\n" + hint);
}

// Hostile text still gives the three files and status 0.
TEST(RenderSchCommand, HostileTextRenders) {
  TempDir dir;
  // An unclosed library pin, then a million unclosed nested symbol openings, then a wire whose
  // first x has 400 digits, far past the range of a double.
  std::string text = "(kicad_sch (lib_symbols (symbol \"a:B\" (pin (at 0 0 ";
  for (int i = 0; i < 1'000'000; ++i) text += "(symbol ";
  text += "(wire (pts (xy " + std::string(400, '9') + " 1) (xy -1 1)))";
  std::string sch = dir.file("hostile.kicad_sch");
  write(sch, text);
  testing::RunResult run = run_velk(
      {"render-sch", "--file", sch, "--out", dir.file("h.svg"), "--meta"});
  // Only well-formedness is checked: the SVG parses as XML, the metadata is valid JSON and the
  // page exists.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(dir.file("h.svg").c_str()));
  EXPECT_TRUE(nlohmann::json::accept(slurp(dir.file("h.meta.json"))));
  EXPECT_TRUE(fs::exists(dir.file("h.embed.html")));
}

}  // namespace
}  // namespace velk
