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

#include "util/text_format.h"

namespace velk {
namespace {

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
  for (int k = 1; k < 4000; ++k) {  // exact ties at every decimal count
    values.push_back(std::ldexp(k, -1));
    values.push_back(std::ldexp(k, -4));
    values.push_back(std::ldexp(-k, -10));
    values.push_back(k * 0.001);
    values.push_back(k * 0.0005);
  }
  for (double v : values) {
    for (int d = 0; d <= 12; ++d) {
      ASSERT_EQ(formatted(v, d), reference(v, d)) << v << " @" << d;
    }
  }
}

TEST(AppendFixed, AgreesWithToCharsOnRandomValues) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> exponent(-12, 19);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    double v = std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1);
    // Also arbitrary bit patterns, which cover every magnitude and NaN.
    double raw;
    uint64_t b = bits(rng);
    std::memcpy(&raw, &b, sizeof raw);
    int d = i % 10;
    ASSERT_EQ(formatted(v, d), reference(v, d)) << v << " @" << d;
    ASSERT_EQ(formatted(raw, d), reference(raw, d)) << raw << " @" << d;
  }
}

}  // namespace
}  // namespace velk
