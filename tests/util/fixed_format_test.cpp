// append_fixed has a fast integer path beside std::to_chars; both must agree
// digit for digit on every value, ties and signs included.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {
namespace {

// to_chars with fixed format and an explicit precision serves as the reference. The 400-byte
// buffer covers the widest case: the largest double has 309 integer digits, plus a sign, a point
// and up to 12 decimals.
std::string reference(double value, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value,
                           std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

std::string formatted(double value, int decimals) {
  std::string out;
  append_fixed(out, value, decimals);
  return out;
}

TEST(AppendFixed, AgreesWithToCharsOnEdgeValues) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  // The list covers zeros of both signs, values on or one ulp beside a tie at three decimals,
  // subnormals, magnitudes from 1e15 up to the largest double, and the non-finite values.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.0005,
                                -0.0005,
                                0.0625,
                                0.1875,
                                2.5,
                                3.5,
                                -2.5,
                                0.00049999,
                                1.0005,
                                12.7,
                                -0.5,
                                1e-300,
                                -1e-300,
                                tiny,
                                -tiny,
                                1e15,
                                9.99999e17,
                                1e18,
                                4.5e15 + 0.5,
                                123456789.123456789,
                                0.1,
                                0.2,
                                0.3,
                                std::nextafter(0.0005, 0.0),
                                std::nextafter(0.0005, 1.0),
                                std::numeric_limits<double>::max(),
                                1e20,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // ldexp gives exact binary fractions k/2, k/16 and -k/1024, which can sit exactly halfway
  // between two outputs. For example, 0.0625 at 3 decimals lies halfway between 0.062 and 0.063.
  // The products k*0.001 and k*0.0005 are inexact and land just beside such halfway points.
  for (int k = 1; k < 4000; ++k) {  // exact ties at every decimal count
    values.push_back(std::ldexp(k, -1));
    values.push_back(std::ldexp(k, -4));
    values.push_back(std::ldexp(-k, -10));
    values.push_back(k * 0.001);
    values.push_back(k * 0.0005);
  }
  for (double v : values) {
    // About 20000 values are each checked at all 13 precisions from 0 to 12.
    for (int d = 0; d <= 12; ++d) {
      ASSERT_EQ(formatted(v, d), reference(v, d)) << v << " @" << d;
    }
  }
}

TEST(AppendFixed, AgreesWithToCharsOnRandomValues) {
  std::mt19937_64 rng(12345);
  // Decimal magnitudes run from 1e-12 to 1e19 with alternating sign, and d cycles 0 to 9.
  std::uniform_real_distribution<double> exponent(-12, 19);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    double v = std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1);
    // Also arbitrary bit patterns, which cover every magnitude and NaN.
    double raw;
    uint64_t b = bits(rng);
    // memcpy is the defined way to reinterpret the 64 random bits as a double.
    std::memcpy(&raw, &b, sizeof raw);
    int d = i % 10;
    ASSERT_EQ(formatted(v, d), reference(v, d)) << v << " @" << d;
    ASSERT_EQ(formatted(raw, d), reference(raw, d)) << raw << " @" << d;
  }
}

// append_decimal_fixed3 rounds the decimal text itself; it must give what
// formatting the parsed double gives, or decline.
std::string via_double(std::string_view text) {
  std::string out;
  // Unparsable text would fall back to 0.0, but both callers only pass texts that were accepted,
  // so the fallback never decides a result.
  append_fixed(out, parse_double(text).value_or(0.0), 3);
  return out;
}

TEST(AppendDecimalFixed3, AgreesWithTheParsedValueOrDeclines) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: declined
  };
  // Accepted texts are those whose three-decimal rounding can be settled from the digits
  // themselves. A text ending exactly on a 5 at the fourth decimal is declined, because its parsed
  // double may fall on either side of the tie. For example, 0.00050001 is plainly above the tie
  // and gives 0.001, and -0.0001 keeps its sign as -0.000.
  const Case cases[] = {
      {"150.661892", "150.662"},
      {"-150.66151", "-150.662"},
      {"0.0005", nullptr},
      {"1.0625", nullptr},  // exact ties
      {"0.00050001", "0.001"},
      {"0.00049999", "0.000"},
      {"-0.0001", "-0.000"},
      {"-0", "-0.000"},
      {"999.9996", "1000.000"},
      {"007.25", "7.250"},
      {".5", "0.500"},
      {"5.", "5.000"},
      {"12", "12.000"},
      {"0", "0.000"},
      {".", nullptr},
      {"-", nullptr},
      {"", nullptr},
      {"1.2.3", nullptr},
      {"1.2345.6", nullptr},
      {"1e3", nullptr},
      {"nan", nullptr},
      {"123456789012.3456", nullptr},
      {"12345678901.2346", "12345678901.235"},
      // The nearest double of a text with 15 digits can still cross a
      // rounding tie: 20026900497223.3 reads as 20026900497223.30078.
      {"20026900497223.3", nullptr},
      {"200269004972.3", nullptr},
      {"20026900497.3", "20026900497.300"},
      {"2002690049.3", "2002690049.300"},
  };
  for (const Case& c : cases) {
    // out starts as x, so the test also proves that a decline appends nothing and an accept only
    // appends.
    std::string out = "x";
    bool done = append_decimal_fixed3(out, c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(done) << c.text;
      EXPECT_EQ(out, "x") << c.text;
    } else {
      EXPECT_TRUE(done) << c.text;
      EXPECT_EQ(out, std::string("x") + c.expected) << c.text;
      // This ties the accepted output to formatting the parsed double with append_fixed.
      EXPECT_EQ(out.substr(1), via_double(c.text)) << c.text;
    }
  }
}

TEST(AppendDecimalFixed3, AgreesWithTheParsedValueOnRandomTexts) {
  std::mt19937_64 rng(777);
  std::uniform_int_distribution<int> length(0, 9);
  std::uniform_int_distribution<int> digit(0, 9);
  int accepted = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    // Every third text is negative, every seventh lacks a point, and every fifth ends in 5 or
    // 50001. Random lengths from 0 to 9 also produce empty, lone-point and lone-sign texts.
    if (i % 3 == 0) text += '-';
    for (int k = length(rng); k > 0; --k) text += char('0' + digit(rng));
    if (i % 7 != 0) text += '.';
    for (int k = length(rng); k > 0; --k) text += char('0' + digit(rng));
    // Ties and near-ties at the fourth decimal.
    if (i % 5 == 0) text += i % 10 == 0 ? "5" : "50001";
    std::string out;
    if (!append_decimal_fixed3(out, text)) continue;
    ++accepted;
    ASSERT_EQ(out, via_double(text)) << text;
  }
  // More than 200000 of the 300000 texts must be accepted, so a function that declines too often
  // fails even when it is never wrong.
  EXPECT_GT(accepted, 200000);
}

// transcribe_decimal_fixed3 reads a number out of running text, sixteen
// bytes at a time where the text goes on that far. It must find the run's
// end and give write_decimal_fixed3 of the run, whatever follows and
// however long the run is.
TEST(TranscribeDecimalFixed3, AgreesWithWritingTheRun) {
  std::mt19937_64 rng(31337);
  // rng() % 14 never reaches the final minus, so only digits, extra zeros and the point are drawn,
  // which makes zero runs and trailing-zero decimals common.
  const char* const alphabet = "0123456789000.-";
  const std::string followers[] = {
      "", ")", " 1.5)", "x", ")            tail", "-", "                "};
  int accepted = 0;
  for (int i = 0; i < 400000; ++i) {
    std::string number;
    if (i % 4 == 0) number += '-';
    for (int k = static_cast<int>(rng() % 22); k > 0; --k) {
      number += alphabet[rng() % 14];  // digits, extra zeros and dots
    }
    if (i % 6 == 0) number += "5";
    const std::string& follower = followers[i % std::size(followers)];
    std::string text = number + follower;
    // The run as the pattern -?[\d.]+ takes it.
    size_t run = number.size();
    while (
        run < text.size() &&
        (isdigit(static_cast<unsigned char>(text[run])) || text[run] == '.')) {
      ++run;
    }
    if (text.compare(0, 1, "-") == 0 && follower.compare(0, 1, "-") == 0) {
      run = number.size();
    }
    // write_decimal_fixed3 on exactly the run is the reference, so both functions must decline the
    // same runs and, when they accept, produce the same bytes.
    std::string_view whole(text.data(), run);
    char want_buf[kDecimalFixed3Room];
    char* want_end = write_decimal_fixed3(whole, want_buf);
    char got_buf[kDecimalFixed3Room];
    const char* next = nullptr;
    char* got_end = transcribe_decimal_fixed3(
        text.data(), text.data() + text.size(), &next, got_buf);
    ASSERT_EQ(got_end == nullptr, want_end == nullptr) << text;
    if (got_end == nullptr) continue;
    ++accepted;
    // next must point just past the run, so a caller can resume reading at the follower.
    ASSERT_EQ(next, text.data() + run) << text;
    ASSERT_EQ(std::string(got_buf, got_end), std::string(want_buf, want_end))
        << text;
    // This also ties the transcription back to formatting the parsed double.
    ASSERT_EQ(std::string(got_buf, got_end), via_double(whole)) << text;
  }
  EXPECT_GT(accepted, 100000);
}

}  // namespace
}  // namespace velk
