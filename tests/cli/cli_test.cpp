// The command line as users and agents see it: exit statuses, the exact
// report lines, output file names and what survives a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"

namespace velk {
namespace {

using testing::run_velk;
using testing::slurp;
using testing::TempDir;

// Every ERROR line these tests expect is followed by exactly this hint.
const std::string kHint =
    "Hint: check the file path / arguments; run `velk-layview --help`\n";
const std::string kExample =
    std::string(VELK_SOURCE_DIR) + "/examples/demo-board.kicad_pcb";

// A board whose outline spans (0,0)-(100,80): view box 102 x 82.
std::string write_rect_board(const TempDir& dir) {
  std::string path = dir.file("b.kicad_pcb");
  // Net 0 "" and net 1 "GND" make the "2 nets" in the report; the outline is drawn twice, by
  // gr_rect and by lines.
  std::ofstream(path)
      << "(kicad_pcb (net 0 \"\") (net 1 \"GND\")\n"
         " (gr_rect (start 0 0) (end 100 80) (layer \"Edge.Cuts\")"
         " (stroke (width 0.1)))\n"
         " (gr_line (start 0 0) (end 100 0) (layer \"Edge.Cuts\"))"
         " (gr_line (start 100 0) (end 100 80) (layer \"Edge.Cuts\"))"
         " (gr_line (start 100 80) (end 0 80) (layer \"Edge.Cuts\")))\n";
  return path;
}

// Without arguments the help goes to stderr and the status is 2.
TEST(Cli, NoArgumentsPrintsHelpWithStatus2) {
  auto r = run_velk({});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("render"), std::string::npos);
  EXPECT_NE(r.err.find("Interactive PCB layout viewer"), std::string::npos);
}

TEST(Cli, VersionAndHelp) {
  auto v = run_velk({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "velk-layview 0.4.1\n");
  auto h = run_velk({"--help"});
  EXPECT_EQ(h.status, 0);
  // Each subcommand name must appear in the top-level help.
  for (const char* word :
       {"render", "embed", "render-sch", "serve", "ui", "health", "install"}) {
    EXPECT_NE(h.out.find(word), std::string::npos) << word;
  }
  auto sub = run_velk({"render", "--help"});
  EXPECT_EQ(sub.status, 0);
  EXPECT_NE(
      sub.out.find("Also write <out>.meta.json (nets, components, counts)"),
      std::string::npos);
}

TEST(Cli, UsageErrorsExitWith2) {
  // Each case is a usage error: missing required flags, an unknown flag, a port outside 0 to 65535
  // or non-numeric, or a missing ui action.
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"},
      {"render", "--file", "x.kicad_pcb"},  // --out missing
      {"render", "--out", "x.svg"},         // --file missing
      {"render", "--file", "a", "--out", "b", "--bogus"},
      {"serve", "--port", "70000"},
      {"serve", "--port", "-1"},
      {"health", "--port", "abc"},
      {"ui"},  // ACTION missing
  };
  for (const auto& args : cases) {
    auto r = run_velk(args);
    EXPECT_EQ(r.status, 2) << args[0] << " "
                           << (args.size() > 1 ? args[1] : "");
    // Usage errors write nothing to stdout.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(Cli, RenderWritesSvgAndMetadata) {
  TempDir dir;
  std::string board = write_rect_board(dir);
  auto r = run_velk(
      {"render", "--file", board, "--out", dir.file("b.svg"), "--meta"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The report is one OK line for the SVG and one for the metadata, whose path replaces ".svg"
  // with ".meta.json"; 102.0x82.0 is the view box.
  EXPECT_EQ(r.out, "OK: rendered " + board + " -> " + dir.file("b.svg") +
                       " (2 nets, 0 comps, 0 tracks, 0 vias, 0 pads, "
                       "102.0x82.0mm)\nOK: meta -> " +
                       dir.file("b.meta.json") + "\n");
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(slurp(dir.file("b.svg")).c_str()));
  std::string meta = slurp(dir.file("b.meta.json"));
  // The metadata is indented JSON that opens with width_mm.
  EXPECT_EQ(meta.rfind("{\n  \"width_mm\": 102.0,", 0), 0u) << meta;
  EXPECT_EQ(meta.back(), '}');
}

TEST(Cli, MetadataPathDerivation) {
  TempDir dir;
  std::string board = write_rect_board(dir);
  // With no extension on the output, ".meta.json" is appended to the whole name.
  auto r = run_velk(
      {"render", "--file", board, "--out", dir.file("plain"), "--meta"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("plain")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("plain.meta.json")));
}

TEST(Cli, ReadAndWriteErrors) {
  TempDir dir;
  auto missing = run_velk({"render", "--file", dir.file("missing.kicad_pcb"),
                           "--out", dir.file("x.svg")});
  // A missing input exits with 1 and creates no SVG.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out,
            "ERROR: read " + dir.file("missing.kicad_pcb") + "\n" + kHint);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.svg")));

  std::string board = write_rect_board(dir);
  // A missing parent directory fails the write with status 1; embed reports the same way.
  auto nodir =
      run_velk({"render", "--file", board, "--out", dir.file("nodir/b.svg")});
  EXPECT_EQ(nodir.status, 1);
  EXPECT_EQ(nodir.out,
            "ERROR: write " + dir.file("nodir/b.svg") + "\n" + kHint);

  auto embed =
      run_velk({"embed", "--file", board, "--out", dir.file("nodir/b.html")});
  EXPECT_EQ(embed.status, 1);
  EXPECT_EQ(embed.out,
            "ERROR: write " + dir.file("nodir/b.html") + "\n" + kHint);
}

TEST(Cli, SvgSurvivesFailedMetadataWrite) {
  TempDir dir;
  std::string board = write_rect_board(dir);
  // A directory where the metadata file should go makes its write fail.
  std::filesystem::create_directory(dir.file("b.meta.json"));
  auto r = run_velk(
      {"render", "--file", board, "--out", dir.file("b.svg"), "--meta"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("OK: rendered "), std::string::npos);
  // The error text is the system's message with its errno number in parentheses.
  EXPECT_NE(r.out.find("\nERROR: Is a directory (os error 21)\n" + kHint),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(slurp(dir.file("b.svg")).empty());
}

TEST(Cli, MissingBaseRendersAsWithout) {
  TempDir dir;
  std::string board = write_rect_board(dir);
  auto a = run_velk({"render", "--file", board, "--out", dir.file("a.svg")});
  // A --base file that does not exist is ignored, so the output is byte-identical to a render
  // without it.
  auto b = run_velk({"render", "--file", board, "--out", dir.file("b.svg"),
                     "--base", dir.file("nope.svg")});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(slurp(dir.file("a.svg")), slurp(dir.file("b.svg")));
}

TEST(Cli, AnyBytesRenderWithStatus0) {
  TempDir dir;
  // Explicit lengths keep the NUL bytes inside these inputs; they include 200000 unclosed
  // parentheses and numbers that overflow or are malformed.
  const std::vector<std::string> inputs = {
      "",
      std::string("\x00\xff\xfe garbage \x01", 13),
      "(((((((",
      ")))))",
      std::string(200000, '('),
      "(kicad_pcb (segment (start 1e999 nan) (end 1.2.3",
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10),
  };
  int i = 0;
  for (const std::string& input : inputs) {
    std::string path = dir.file("in" + std::to_string(i++));
    std::ofstream(path, std::ios::binary) << input;
    auto r =
        run_velk({"render", "--file", path, "--out", path + ".svg", "--meta"});
    // i is already advanced, so messages number the inputs from 1.
    EXPECT_EQ(r.status, 0) << i << r.out << r.err;
    pugi::xml_document doc;
    // Even for garbage input the SVG must parse as XML.
    EXPECT_TRUE(doc.load_string(slurp(path + ".svg").c_str())) << i;
  }
}

TEST(Cli, EmbedDefaultsToPcbviewHtml) {
  TempDir dir;
  std::string board = write_rect_board(dir);
  auto r = run_velk({"embed", "--file", board});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Without --out, embed writes "<stem>.pcbview.html" beside the input.
  EXPECT_EQ(r.out, "OK: embed -> " + dir.file("b.pcbview.html") +
                       " (0 comps, 2 nets)\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file("b.pcbview.html")));
}

TEST(Cli, ExampleBoardRenders) {
  TempDir dir;
  auto r = run_velk(
      {"render", "--file", kExample, "--out", dir.file("d.svg"), "--meta"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The service gives no usable layers, so the board is rendered by the viewer itself; this line
  // goes to stderr and the status stays 0.
  EXPECT_EQ(r.err,
            "[velk-layview] service-kicad unavailable (service-kicad returned "
            "no usable layers); self-rendering\n");
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(slurp(dir.file("d.svg")).c_str()));
}

}  // namespace
}  // namespace velk
