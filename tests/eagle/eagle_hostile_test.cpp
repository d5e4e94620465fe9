// Documents that pass the Eagle sniff but are broken, hostile or huge: the
// importer returns a Board or an error and the pipeline always renders.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "eagle/eagle_import.h"
#include "kicad/render_pipeline.h"
#include "support/run_binary.h"

namespace velk {
namespace {

// True only when the text parses as XML and its root element is named svg, so an empty or non-SVG
// render output fails the check.
bool well_formed_svg(const std::string& svg) {
  pugi::xml_document doc;
  return doc.load_buffer(svg.data(), svg.size()) &&
         std::string_view(doc.document_element().name()) == "svg";
}

// Renders through the pipeline and expects no fallback to the KiCad scan.
void expect_renders_as_eagle(const std::string& text) {
  ::testing::internal::CaptureStderr();
  // Stderr is captured around the render because the Eagle import's failure shows up only as the
  // fallback message there, and the render itself still returns an SVG.
  RenderedBoard r = render_board_text(text);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("eagle/fusion parse failed"), std::string::npos) << err;
  EXPECT_TRUE(well_formed_svg(r.svg));
}

TEST(EagleHostile, BadNumbersMissingAttributesAndUnknownLayers) {
  std::string text = R"(<?xml version="1.0"?><eagle><drawing><board>
    <plain>
      <wire x1="nan" y1="inf" x2="-inf" y2="1e999" width="nan" layer="20" curve="inf"/>
      <wire layer="20" curve="360"/>
      <wire layer="1e300"/><wire layer="-1e300"/><wire layer="nan"/><wire layer="2147483648"/>
      <circle radius="-1" layer="21"/><rectangle layer="51"/><polygon layer="21"/>
      <wire/><circle/><rectangle/><polygon/><text/>
    </plain>
    <libraries><library><packages><package>
      <pad/><smd/><smd layer="16" rot="MSRnan"/><text>&gt;NAME</text><text size="1e308">&gt;VALUE</text>
      <wire x1="1" layer="21" curve="-1e-300"/>
    </package></packages></library>
    <library name="L"><packages><package name="P"><pad name="1" drill="nan" diameter="-5" shape=""/>
    </package></packages></library></libraries>
    <elements>
      <element/>
      <element name="U1" library="L" package="P" x="nan" y="inf" rot="Rinf" value="&lt;&amp;&gt;&quot;"/>
      <element name="U2" library="L" package="P" rot="MR1e308">
        <attribute/><attribute name="NAME" size="nan" rot="Rnan" layer="nan" x="inf"/>
      </element>
      <element name="" library="" package="" rot=""/>
    </elements>
    <signals>
      <signal><contactref/><contactref element="U1"/><wire/><via/><polygon/>
        <via drill="inf" diameter="nan"/><wire layer="16" curve="nan"/>
        <polygon layer="1"><vertex/><vertex x="nan"/><vertex y="-inf"/></polygon>
      </signal>
    </signals>
  </board></drawing></eagle>)";
  // Every value here is NaN, infinite, out of range, missing or empty, yet the import must succeed
  // rather than reject the document.
  Result<Board> r = import_eagle_board(text);
  ASSERT_TRUE(r.ok()) << r.error().outermost();
  const Board& b = r.value();
  // All four elements become components, including the one with no attributes and the one whose
  // name, library and package are empty.
  EXPECT_EQ(b.components.size(), 4u);
  // Both layer-20 wires are counted, even the one with no coordinates and a curve of 360.
  EXPECT_EQ(b.edge.size(), 2u);  // the other layers are out of the table
  // The single zone is the layer-1 signal polygon: its three vertices count although their
  // coordinates are missing or not finite.
  EXPECT_EQ(b.zones.size(), 1u);
  expect_renders_as_eagle(text);
}

TEST(EagleHostile, HugeAttributeValues) {
  // 4 << 20 gives 4,194,304 digits for one coordinate, and 1 << 20 gives 1,048,576-character
  // element and signal names.
  std::string big(4 << 20, '7');
  std::string text = "<eagle><board><plain><wire x1=\"" + big +
                     "\" layer=\"20\"/></plain><elements><element name=\"" +
                     std::string(1 << 20, 'N') +
                     "\" x=\"1\"/></elements><signals><signal name=\"" +
                     std::string(1 << 20, 'S') +
                     "\"/></signals></board></eagle>";
  Result<Board> r = import_eagle_board(text);
  ASSERT_TRUE(r.ok());
  // The element name is carried into the component reference at its full length.
  EXPECT_EQ(r.value().components.at(0).reference.size(), 1u << 20);
  EXPECT_EQ(r.value().edge.size(), 1u);  // the number reads as infinity
  expect_renders_as_eagle(text);
}

TEST(EagleHostile, DeepNestingUsesNoRecursion) {
  // With 300,000 wrapper levels, an importer that walked the tree recursively would exhaust the
  // stack, so this test fails by crashing if any search recurses.
  constexpr int kDepth = 300000;
  std::string open, close;
  // Each "<x>" is three characters, so this is exactly the length of `open`.
  open.reserve(kDepth * 3);
  for (int i = 0; i < kDepth; ++i) open += "<x>";
  for (int i = 0; i < kDepth; ++i) close += "</x>";
  // The board, its libraries and its elements all deep below the root.
  std::string text =
      "<eagle>" + open + "<board><libraries>" + open + "<library name=\"L\">" +
      open +
      "<package name=\"P\"><smd name=\"1\" dx=\"1\" dy=\"1\" layer=\"1\"/>"
      "</package>" +
      close + "</library>" + close + "</libraries>" + open +
      "<element name=\"U1\" library=\"L\" package=\"P\"/>" + close +
      "<signals>" + open +
      "<signal name=\"A\"><contactref element=\"U1\" "
      "pad=\"1\"/></signal>" +
      close + "</signals></board>" + close + "</eagle>";
  // The library, its package, the element and the signal all sit under wrapper chains, and each
  // must still be found for the pad to exist and get a net.
  Result<Board> r = import_eagle_board(text);
  ASSERT_TRUE(r.ok()) << r.error().outermost();
  ASSERT_EQ(r.value().pads.size(), 1u);
  // Net 1 is signal "A", so the contactref under the deep nesting was matched to pad "1" of U1.
  EXPECT_EQ(r.value().pads[0].net, 1u);

  // A deeply nested document without a board: the search for it is no
  // recursion either.
  std::string no_board = "<eagle>" + open + close + "<board/></eagle>";
  // Renaming the tag after the string is built keeps the nesting unchanged while leaving no board
  // element anywhere.
  no_board.replace(no_board.find("<board/>"), 8, "<boarx/>");
  Result<Board> missing = import_eagle_board(no_board);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().outermost(), "eagle: no <board>");
}

TEST(EagleHostile, HundredThousandSignals) {
  std::string text = "<eagle><board><signals>";
  for (int i = 0; i < 100000; ++i) {
    text += "<signal name=\"N" + std::to_string(i) +
            "\"><contactref element=\"U1\" pad=\"" + std::to_string(i) +
            "\"/><via x=\"1\" y=\"1\" drill=\"0.3\"/></signal>";
  }
  text += "</signals></board></eagle>";
  Result<Board> r = import_eagle_board(text);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().nets.size(), 100000u);
  // Nets are keyed by number starting at 1 in document order, so the last of 100,000 signals,
  // "N99999", is at key 100000.
  EXPECT_EQ(r.value().nets.at(100000), "N99999");
  EXPECT_EQ(r.value().vias.size(), 100000u);
}

// A file that looks like Eagle but is not well-formed: the importer reports
// the XML reader's error, and the program falls back to the KiCad scan and
// still renders.
TEST(EagleHostile, BrokenXmlFallsBackToKicad) {
  // The wire element is never closed and the document stops inside plain, so the XML reader fails.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<eagle version=\"9.6.2\"><drawing><board>"
      "<plain><wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" layer=\"20\"></plain>";
  Result<Board> r = import_eagle_board(text);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().outermost().starts_with("eagle .brd: "));

  velk::testing::TempDir dir;
  std::string in = dir.file("broken.brd");
  {
    // The broken text is written to a file because the binary is run on a path, as a user would
    // run it.
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  velk::testing::RunResult run = velk::testing::run_velk(
      {"render", "--file", in, "--out", dir.file("broken.svg")},
      {"KICAD_SERVICE_API=http://127.0.0.1:9"});
  // The program exits 0 even though the Eagle import failed, because it falls back to the KiCad
  // scan.
  EXPECT_EQ(run.status, 0) << run.err;
  // The fallback's first stderr line embeds the importer's exact error message, so it is rebuilt
  // from r and must match as a prefix.
  std::string line = "[velk-layview] eagle/fusion parse failed (" +
                     r.error().outermost() + "); trying KiCad\n";
  EXPECT_TRUE(run.err.starts_with(line)) << run.err;
  EXPECT_TRUE(well_formed_svg(velk::testing::slurp(dir.file("broken.svg"))));
}

}  // namespace
}  // namespace velk
