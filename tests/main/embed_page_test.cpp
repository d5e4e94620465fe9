// The embed page: the live page with the viewer placeholder replaced by the
// board data and the inline viewer script.
#include "main/embed_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "assets/assets.h"

namespace velk {
namespace {

constexpr std::string_view kPlaceholder = "<script src=\"viewer.js\"></script>";
constexpr std::string_view kDataOpen = "<script>window.__PCB__={svg:";

size_t count(std::string_view hay, std::string_view needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string_view::npos;
       at = hay.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The text of the `svg:` member as written into the page.
std::string svg_literal(const std::string& page) {
  size_t start = page.find(kDataOpen);
  if (start == std::string::npos) return "<missing>";
  start += kDataOpen.size();
  size_t end = page.find(",meta:", start);
  return page.substr(start, end - start);
}

// The text of the `meta:` member as written into the page.
std::string meta_literal(const std::string& page) {
  size_t start = page.find(",meta:");
  if (start == std::string::npos) return "<missing>";
  start += 6;
  size_t end = page.find("};</script>", start);
  return page.substr(start, end - start);
}

TEST(LivePageAsset, HasThePlaceholderOnceAsTheLastElementOfTheBody) {
  std::string_view page = assets::page_html();
  EXPECT_EQ(count(page, kPlaceholder), 1u);
  size_t at = page.find(kPlaceholder);
  ASSERT_NE(at, std::string_view::npos);
  std::string_view after = page.substr(at + kPlaceholder.size());
  size_t close = after.find("</body>");
  ASSERT_NE(close, std::string_view::npos);
  EXPECT_EQ(after.substr(0, close).find_first_not_of(" \t\r\n"),
            std::string_view::npos)
      << "only white space may follow the placeholder inside <body>";
  EXPECT_NE(page.find("<title>velk-layview</title>"), std::string_view::npos);
}

TEST(ViewerScriptAsset, CanBeInlinedIntoAScriptElement) {
  // Inline, the HTML parser would end the element at "</script" and treat
  // "<!--" specially; the script must contain neither.
  std::string script = lower(assets::viewer_js());
  EXPECT_EQ(script.find("</script"), std::string::npos);
  EXPECT_EQ(script.find("<!--"), std::string::npos);
}

TEST(EmbedPage, KeepsThePageAroundTheReplacedPlaceholder) {
  std::string_view page = assets::page_html();
  size_t at = page.find(kPlaceholder);
  ASSERT_NE(at, std::string_view::npos);
  std::string_view before = page.substr(0, at);
  std::string_view after = page.substr(at + kPlaceholder.size());

  std::string out = assemble_embed_page("<svg/>", "{}");
  ASSERT_GE(out.size(), before.size() + after.size());
  EXPECT_EQ(std::string_view(out).substr(0, before.size()), before);
  EXPECT_EQ(std::string_view(out).substr(out.size() - after.size()), after);

  std::string expected_middle =
      std::string(kDataOpen) + "\"\\u003csvg/>\",meta:{}};</script>\n<script>" +
      std::string(assets::viewer_js()) + "</script>";
  EXPECT_EQ(
      out.substr(before.size(), out.size() - before.size() - after.size()),
      expected_middle);

  EXPECT_EQ(count(out, kPlaceholder), 0u);
  EXPECT_EQ(count(out, "window.__PCB__="), 1u);
  EXPECT_EQ(count(out, assets::viewer_js()), 1u);
}

TEST(EmbedPage, WritesTheSvgAsAJsonStringLiteral) {
  struct Case {
    std::string svg;
    std::string literal;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"a\nb\"c", "\"a\\nb\\\"c\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      // '/', DEL and non-ASCII text pass unchanged.
      {"a/b\x7f\xc3\x97\xe2\x86\x91", "\"a/b\x7f\xc3\x97\xe2\x86\x91\""},
      // '<' never reaches the page raw, so markup cannot close the script.
      {"<g><text>x</script><!--</text></g>",
       "\"\\u003cg>\\u003ctext>x\\u003c/script>\\u003c!--\\u003c/text>"
       "\\u003c/g>\""},
  };
  for (const Case& c : cases) {
    std::string out = assemble_embed_page(c.svg, "{}");
    EXPECT_EQ(svg_literal(out), c.literal) << "svg: " << c.svg;
    // Read back as JSON it is the original text.
    EXPECT_EQ(nlohmann::json::parse(svg_literal(out)).get<std::string>(),
              c.svg);
  }
}

TEST(EmbedPage, CopiesTheMetadataWithOnlyLessThanEscaped) {
  const std::string meta =
      R"({"net_names":{"1":"GND","2":"Ünïcødé ↑ 电源","3":"</script><script>alert(1)</script>"},)"
      R"("components":[{"reference":"Q<1>","value":"a\"b"}],"track_count":3})";
  std::string out = assemble_embed_page("<svg/>", meta);
  std::string written = meta_literal(out);

  std::string expected = meta;
  for (size_t at = expected.find('<'); at != std::string::npos;
       at = expected.find('<', at)) {
    expected.replace(at, 1, "\\u003c");
  }
  EXPECT_EQ(written, expected);
  EXPECT_NE(written.find("\"2\":\"Ünïcødé ↑ 电源\""), std::string::npos)
      << "non-ASCII names are copied byte for byte";
  // Same JSON value as the input.
  EXPECT_EQ(nlohmann::json::parse(written), nlohmann::json::parse(meta));

  // The only "</script" sequences left are the page's own: the end of the
  // data script and of the inline viewer script.
  EXPECT_EQ(count(lower(out), "</script"),
            count(lower(assets::page_html()), "</script") - 1 + 2);
}

TEST(EmbedPage, IsTheSameForTheSameInputs) {
  const std::string svg =
      "<svg viewBox=\"0 0 10 10\"><g class=\"velk-overlay\"/></svg>";
  const std::string meta = R"({"net_names":{"1":"A"}})";
  EXPECT_EQ(assemble_embed_page(svg, meta), assemble_embed_page(svg, meta));
}

}  // namespace
}  // namespace velk
