/*
 * Checks the text formatters, number parsers and JsonWriter against fixed expected strings.
 * append_fixed3 always prints three decimals and never an exponent. append_json_number gives whole
 * numbers a trailing .0 and turns non-finite values into null. append_shortest drops the point on
 * whole numbers. The escaping tests cover XML, JSON and the replacement of invalid UTF-8, and the
 * JsonWriter tests pin the exact indented and compact layouts.
 */
#include "util/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/json_writer.h"
#include "util/number_parse.h"

namespace velk {
namespace {

std::string fixed3(double v) {
  std::string s;
  append_fixed3(s, v);
  return s;
}

std::string json_number(double v) {
  std::string s;
  append_json_number(s, v);
  return s;
}

std::string shortest(double v) {
  std::string s;
  append_shortest(s, v);
  return s;
}

TEST(TextFormat, FixedThreeDecimals) {
  EXPECT_EQ(fixed3(12.7), "12.700");
  EXPECT_EQ(fixed3(-0.5), "-0.500");
  EXPECT_EQ(fixed3(-0.0), "-0.000");
  EXPECT_EQ(fixed3(0.0005), "0.001");  // correctly rounded, not truncated
  // Large values print every integer digit rather than switching to an exponent.
  EXPECT_EQ(fixed3(1e20), "100000000000000000000.000");
}

TEST(TextFormat, JsonNumbers) {
  EXPECT_EQ(json_number(102), "102.0");
  EXPECT_EQ(json_number(-1), "-1.0");
  EXPECT_EQ(json_number(0.1), "0.1");
  // Very large values keep exponent form, so the .0 suffix applies only to positional output.
  EXPECT_EQ(json_number(1e300), "1e+300");
  // JSON has no NaN or infinity, so both become null.
  EXPECT_EQ(json_number(NAN), "null");
  EXPECT_EQ(json_number(-INFINITY), "null");
}

TEST(TextFormat, ShortestWithoutExponent) {
  EXPECT_EQ(shortest(102.0), "102");
  EXPECT_EQ(shortest(-1.0), "-1");
  EXPECT_EQ(shortest(0.25), "0.25");
  EXPECT_EQ(shortest(1e21), "1000000000000000000000");
}

TEST(TextFormat, XmlEscapeKeepsApostrophes) {
  EXPECT_EQ(xml_escape("Q<1> & \"x\" it's"),
            "Q&lt;1&gt; &amp; &quot;x&quot; it's");
  // The explicit length of 8 keeps the embedded NUL. Control bytes other than tab, newline and
  // carriage return become U+FFFD, since XML 1.0 cannot carry them.
  EXPECT_EQ(xml_escape(std::string_view("a\x00"
                                        "b\x1f"
                                        "\tc\n\r",
                                        8)),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\tc\n\r");
}

TEST(TextFormat, JsonStringEscapes) {
  std::string s;
  append_json_string(
      s, std::string_view("a\"b\\c\b\t\n\f\r\x01\x1f/\xc3\xa9<", 16));
  EXPECT_EQ(s, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f/\xc3\xa9<\"");
  std::string lt;
  append_json_string(lt, "</script>", true);
  EXPECT_EQ(lt, "\"\\u003c/script>\"");
}

TEST(TextFormat, Utf8Lossy) {
  EXPECT_EQ(utf8_lossy("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one maximal subpart: one U+FFFD.
  EXPECT_EQ(utf8_lossy("\xe2\x82"), "\xEF\xBF\xBD");
  // Unlike the truncated sequence above, these three bytes give three replacement characters, one
  // per byte.
  EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));
  EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80"));
  // Long ASCII runs around invalid bytes (the word-at-a-time path).
  std::string ascii(37, 'a');
  EXPECT_EQ(utf8_lossy(ascii + "\xff" + ascii), ascii + "\xEF\xBF\xBD" + ascii);
  EXPECT_FALSE(is_valid_utf8(ascii + "\x80"));
  EXPECT_TRUE(is_valid_utf8(ascii + "\xc3\xa9" + ascii));
  // A bad byte at every offset of the 32- and 8-byte strides.
  for (size_t at = 0; at < 80; ++at) {
    std::string text(80, 'a');
    text[at] = '\xff';
    EXPECT_FALSE(is_valid_utf8(text)) << at;
    std::string want = text;
    want.replace(at, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy(text), want) << at;
  }
}

TEST(NumberParse, WholeTextMustParse) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"12", 12.0}, {"-0.5", -0.5}, {".5", 0.5}, {"5.", 5.0}, {"1.2.3", {}},
      {".", {}},    {"", {}},       {"1x", {}},  {"+1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_double(c.text), c.want) << c.text;
  }
  // Overflow yields infinity and underflow yields zero rather than a failure, and nan is accepted.
  EXPECT_TRUE(std::isinf(*parse_double(std::string(400, '9'))));
  EXPECT_EQ(*parse_double("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_TRUE(std::isnan(*parse_double("nan")));
}

TEST(NumberParse, U32) {
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  // One past the uint32 maximum is rejected rather than wrapped.
  EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
  EXPECT_EQ(parse_u32("-1"), std::nullopt);
  EXPECT_EQ(parse_u32("12a"), std::nullopt);
}

TEST(JsonWriter, IndentedLayout) {
  JsonWriter w(JsonWriter::kIndented);
  w.begin_object();
  w.key("a").begin_array().number(1).number(2).end_array();
  w.key("b").begin_object().end_object();
  w.key("c").begin_array().end_array();
  w.key("d").string("x");
  w.end_object();
  // number() values print with .0, empty containers collapse to {} and [], and each nesting level
  // indents by two spaces.
  EXPECT_EQ(w.take(),
            "{\n  \"a\": [\n    1.0,\n    2.0\n  ],\n  \"b\": {},\n"
            "  \"c\": [],\n  \"d\": \"x\"\n}");
}

TEST(JsonWriter, CompactLayout) {
  JsonWriter w(JsonWriter::kCompact);
  w.begin_object().key("a").begin_array().integer(1).null().end_array();
  w.key("b").boolean(true).end_object();
  // integer() prints without a decimal point, unlike number().
  EXPECT_EQ(w.take(), "{\"a\":[1,null],\"b\":true}");
}

}  // namespace
}  // namespace velk
