// The three record framings of .PcbDoc streams and the value conventions
// (layer table, net rule, textual lengths) every primitive shares.
#include <gtest/gtest.h>

#include <cmath>

#include "altium/record_reader.h"
#include "altium/units.h"
#include "altium_fixtures.h"

namespace velk::altium {
namespace {

using testing::binary_record;
using testing::le_u32;
using testing::pad_stream_record;
using testing::property_record;
using namespace std::string_literals;

// Three records go in, one of them with an empty payload; the empty one must still come back as
// its own record rather than being skipped.
TEST(BinaryRecords, SplitsPayloadsAndStopsQuietlyAtDamage) {
  std::string stream =
      binary_record("abc", 7) + binary_record("", 0) + binary_record("de", 200);
  // Each returned view is exactly one record's payload, in stream order.
  std::vector<std::string_view> records = split_binary_records(stream);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "abc");
  EXPECT_EQ(records[1], "");
  EXPECT_EQ(records[2], "de");

  // A header cut short, or a payload running past the end, ends the walk;
  // what came before stays.
  EXPECT_EQ(split_binary_records(binary_record("ok") + "\x01\x02").size(), 1u);
  // After the header byte, the length claims five bytes but only four follow, so this second
  // record is dropped.
  std::string overlong = binary_record("ok") + "\x01" + le_u32(5) + "abcd";
  EXPECT_EQ(split_binary_records(overlong).size(), 1u);
  // A length of 0xFFFFFFFF must end the walk instead of wrapping the end offset past the stream;
  // the good record before it is kept.
  std::string huge = binary_record("ok") + "\x01" + le_u32(0xFFFFFFFF) + "x";
  EXPECT_EQ(split_binary_records(huge).size(), 1u);
}

TEST(PropertyTexts, SplitsAndStopsAtZeroShortOrOverlongLengths) {
  std::string stream = property_record("|A=1|") + property_record("|B=2|");
  EXPECT_EQ(split_property_texts(stream).size(), 2u);
  // A zero length ends the walk, so the record after it is never reached.
  EXPECT_EQ(split_property_texts(property_record("|A=1|") + le_u32(0) +
                                 property_record("|B=2|"))
                .size(),
            1u);
  // The literal is read as a C string and stops at its NUL, so a single byte is appended, too
  // short for a four-byte length.
  EXPECT_EQ(split_property_texts(property_record("|A=1|") + "\x05\x00").size(),
            1u);
  // A text with no terminator that claims more bytes than remain.
  EXPECT_EQ(split_property_texts(le_u32(100) + "|NAME=GND").size(), 0u);
}

TEST(PropertyRecord, KeysAreCaseInsensitiveLastWinsValuesKeepEquals) {
  // The s suffix keeps the two trailing NULs; "||" is an empty field, and "noequals" has no '=' so
  // it gives no key.
  std::string raw =
      "|name=first|X=1mil|NAME=second|noequals|EXPR=a=b|EMPTY=||\0\0"s;
  PropertyRecord r(raw);
  // "name" and "NAME" are one key, and the later value wins.
  EXPECT_EQ(r.find("NAME"), "second");
  EXPECT_EQ(r.find("X"), "1mil");
  // The value is split at the first '=' only, so "a=b" stays whole.
  EXPECT_EQ(r.find("EXPR"), "a=b");
  // A present key with an empty value differs from an absent key, which tests false.
  EXPECT_EQ(r.find("EMPTY"), "");
  EXPECT_FALSE(r.find("NOEQUALS"));
  EXPECT_FALSE(r.find("MISSING"));
}

TEST(PropertyRecord, InvalidUtf8IsReplacedAndTrailingNulsDropped) {
  // The literal is split because "\xff1" would read '1' as part of the hex escape.
  std::string raw =
      "|NAME=N\xff"
      "1\0\0"s;
  PropertyRecord r(raw);
  // The invalid byte becomes U+FFFD (EF BF BD); the same split keeps "\xBD" and "1" apart.
  EXPECT_EQ(r.find("NAME"),
            "N\xEF\xBF\xBD"
            "1");
}

TEST(PadStream, WalksEveryRecordTypeAndKeepsOnlyPads) {
  std::string one = std::string(1, '\x01');
  std::string stream;
  // Each non-pad type must be walked past by its subrecords, so the pad at the end is still found.
  for (uint8_t type : {1, 3, 4, 6, 9, 11, 12}) {
    stream += pad_stream_record(type, {"skip"});
  }
  stream += pad_stream_record(5, {"a", "b"});
  // Type 2 is the pad; its six subrecords come back indexed 0 to 5.
  stream += pad_stream_record(2, {"n", "1", "2", "3", "geometry", "5"});
  std::vector<PadSubrecords> pads = split_pad_records(stream);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0][0], "n");
  EXPECT_EQ(pads[0][4], "geometry");
  EXPECT_EQ(pads[0][5], "5");
}

TEST(PadStream, UnknownTypeOrOverlongSubrecordEndsTheWholeWalk) {
  std::string pad = pad_stream_record(2, {"n", "", "", "", "g", ""});
  for (uint8_t bad : {0, 7, 8, 10, 13, 255}) {
    std::string stream = pad + pad_stream_record(bad, {"x"}) + pad;
    // The walk stops at the unknown type, so the pad after it is lost and only the first survives.
    EXPECT_EQ(split_pad_records(stream).size(), 1u) << int(bad);
  }
  // The second pad's fifth subrecord claims more than the stream holds.
  std::string cut =
      pad + pad_stream_record(2, {"n", "", "", ""}) + le_u32(1000) + "short";
  // The first pad is kept; the cut one is not.
  EXPECT_EQ(split_pad_records(cut).size(), 1u);
  // A pad record cut inside its subrecord headers.
  EXPECT_EQ(split_pad_records(pad + "\x02\x01\x00").size(), 1u);
}

// Copper maps 1 to front, 2 to 31 to inner and 32 to back, and 74 is front as well; 56 and 73 are
// both F.Fab. Unmapped layers, here 0, 35, 40, 55, 75 and 255, give an empty key.
TEST(Units, LayerTable) {
  struct Case {
    int layer;
    std::string_view key;
  };
  for (const Case& c : std::initializer_list<Case>{{1, "F.Cu"},
                                                   {74, "F.Cu"},
                                                   {2, "In.Cu"},
                                                   {31, "In.Cu"},
                                                   {32, "B.Cu"},
                                                   {33, "F.SilkS"},
                                                   {34, "B.SilkS"},
                                                   {56, "F.Fab"},
                                                   {73, "F.Fab"},
                                                   {0, ""},
                                                   {35, ""},
                                                   {40, ""},
                                                   {55, ""},
                                                   {75, ""},
                                                   {255, ""}}) {
    // The cases hold ints, and layer_key takes a single byte.
    EXPECT_EQ(layer_key(static_cast<uint8_t>(c.layer)), c.key) << c.layer;
  }
  EXPECT_TRUE(is_copper_key("In.Cu"));
  EXPECT_FALSE(is_copper_key("F.SilkS"));
  EXPECT_FALSE(is_copper_key(""));
}

// net_number(index, count) turns a 0-based index below count into a 1-based net; an index of count
// or more, or a zero count, gives 0.
TEST(Units, NetRule) {
  EXPECT_EQ(net_number(0, 3), 1u);
  EXPECT_EQ(net_number(2, 3), 3u);
  EXPECT_EQ(net_number(3, 3), 0u);  // equal to the count: no such net
  // 0xFFFF gives 0 even though it is below the count.
  EXPECT_EQ(net_number(0xFFFF, 70000), 0u);
  EXPECT_EQ(net_number(0, 0), 0u);
}

TEST(Units, LengthValues) {
  struct Case {
    std::string_view text;
    double mm;
  };
  // "mil" scales by 0.0254 and "mm" is taken as is, with spaces allowed around number and unit. A
  // bare number scales by 2.54e-6: 254000 gives 0.64516. Malformed text, "nan" and overflow to
  // infinity all give 0.
  for (const Case& c : std::initializer_list<Case>{{"1000mil", 25.4},
                                                   {" 1000 mil ", 25.4},
                                                   {"12.5mm", 12.5},
                                                   {"254000", 0.64516},
                                                   {"-254000", -0.64516},
                                                   {"", 0},
                                                   {"abc", 0},
                                                   {"mil", 0},
                                                   {"1.2.3mm", 0},
                                                   {"nan", 0},
                                                   {"1e400mil", 0}}) {
    EXPECT_NEAR(length_value_mm(c.text), c.mm, 1e-9) << c.text;
  }
}

TEST(Units, PolygonNetValues) {
  struct Case {
    std::string_view text;
    uint32_t net;
  };
  // A net number n below the count of 10 gives n+1. A leading '+', surrounding spaces and trailing
  // NULs are accepted; a lone sign, trailing letters, inner spaces, negatives and overflow give 0.
  for (const Case& c :
       std::initializer_list<Case>{{"0", 1},
                                   {"+5", 6},
                                   {" 5 ", 6},
                                   {std::string_view("5\0\0", 3), 6},
                                   {"9", 10},
                                   {"10", 0},  // not smaller than the 10 nets
                                   {"-1", 0},
                                   {"+", 0},
                                   {"-", 0},
                                   {"", 0},
                                   {"5a", 0},
                                   {"1 2", 0},
                                   {"65536", 0},
                                   {"99999999999999999999", 0}}) {
    EXPECT_EQ(polygon_net_number(c.text, 10), c.net) << c.text;
  }
  // The text form has no 0xFFFF exception: 65535 with 70000 nets gives 65536.
  EXPECT_EQ(polygon_net_number("65535", 70000), 65536u);
}

}  // namespace
}  // namespace velk::altium
