#include "util/text_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk {
namespace {

// Large enough for any double in fixed notation with up to 17 decimals
// (1.8e308 has 309 integral digits).
constexpr size_t kNumberBuffer = 400;

// "00", "01", … "99": decimal digits are written two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of `value` backwards, ending just before `end`,
// and returns where they start; exactly `min_digits` digits or more (leading
// zeros fill up to it).
char* write_digits_backwards(char* end, uint64_t value, int min_digits) {
  char* p = end;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100);
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * value, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  while (end - p < min_digits) *--p = '0';
  return p;
}

// Appends `units` / 10^decimals in fixed notation: the integral digits, then
// "." and exactly `decimals` digits; a leading "-" when `negative`.
void append_scaled(std::string& out, uint64_t units, int decimals,
                   bool negative) {
  static constexpr uint64_t kPow10[10] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  char buf[48];
  char* const end = buf + sizeof buf;
  char* p = end;
  if (decimals == 3) {
    // The usual case, with constant divisors (multiplications).
    const unsigned fraction = static_cast<unsigned>(units % 1000);
    units /= 1000;
    p -= 4;
    p[0] = '.';
    p[1] = static_cast<char>('0' + fraction / 100);
    std::memcpy(p + 2, kDigitPairs + 2 * (fraction % 100), 2);
  } else if (decimals > 0) {
    p = write_digits_backwards(end, units % kPow10[decimals], decimals);
    *--p = '.';
    units /= kPow10[decimals];
  }
  p = write_digits_backwards(p, units, 1);
  if (negative) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

// Exact fixed formatting for the common case: a finite value whose scaled
// magnitude fits 64 bits, up to nine decimals. The double is split into its
// integer significand and binary exponent, scaled by 10^decimals in 128-bit
// arithmetic and rounded half-to-even on the exact remainder, which is what
// std::to_chars does, at a fraction of its cost. Returns false when the value
// is outside that range (the caller then uses std::to_chars).
bool append_fixed_fast(std::string& out, double value, int decimals) {
  static constexpr uint64_t kPow10[10] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  if (decimals < 0 || decimals > 9 || !std::isfinite(value)) return false;
  double magnitude = std::fabs(value);
  // Keeps the scaled value, and so every intermediate below, under 2^64.
  if (magnitude * static_cast<double>(kPow10[decimals]) >= 1e18) return false;
  // magnitude = significand * 2^-shift, read straight from the bits.
  uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
  int biased = static_cast<int>(bits >> 52);
  int shift = 1074;  // subnormal
  if (biased != 0) {
    significand |= uint64_t{1} << 52;
    shift = 1075 - biased;
  }
  using u128 = unsigned __int128;
  u128 scaled = static_cast<u128>(significand) * kPow10[decimals];
  uint64_t units;
  if (shift <= 0) {
    units = static_cast<uint64_t>(scaled << -shift);
  } else if (shift >= 127) {
    units = 0;  // below 2^-74: rounds to zero at nine decimals or fewer
  } else {
    u128 quotient = scaled >> shift;
    u128 remainder = scaled - (quotient << shift);
    u128 half = static_cast<u128>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
      ++quotient;
    }
    units = static_cast<uint64_t>(quotient);
  }
  append_scaled(out, units, decimals, std::signbit(value));
  return true;
}

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
  if (append_fixed_fast(out, value, decimals)) return;
  char buf[kNumberBuffer];
  auto res = std::to_chars(buf, buf + sizeof buf, value,
                           std::chars_format::fixed, decimals);
  out.append(buf, res.ptr);
}

void append_fixed3_spaced(std::string& out,
                          std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ' ';
    first = false;
    append_fixed3(out, v);
  }
}

namespace {

// Whether rounding a decimal text with `integral` significant integral
// digits and `decimals` decimals to three decimals gives what rounding its
// nearest double does (outside exact ties at the fourth decimal, which the
// callers decline). The double is within half an ulp, at most 1.12e-16 of
// 2 * 10^integral, of the text's value, and the text's value is at least
// 10^-max(decimals, 4) away from every rounding tie: the two land on the
// same side of each tie while integral + max(decimals, 4) <= 15.
bool decimal_rounding_is_exact(long integral, long decimals) {
  return integral + std::max(decimals, 4L) <= 15;
}

// Rounds the digits before `end` (a "." among them is passed over) up by one
// unit of the last; `digits` is where they start. Returns the new end.
char* round_up_digits(char* digits, char* end) {
  for (char* q = end - 1;; --q) {
    if (*q == '.') continue;
    if (*q != '9') {
      ++*q;
      return end;
    }
    *q = '0';
    if (q == digits) {  // 999.9996 -> 1000.000
      std::memmove(digits + 1, digits, static_cast<size_t>(end - digits));
      *digits = '1';
      return end + 1;
    }
  }
}

#if defined(__SSE2__)
// transcribe_decimal_fixed3 for the common case, with sixteen bytes of the
// number read at once: the classes of the bytes become bit masks, and the
// integral digits are copied in one store. `q` (after the sign) has at least
// 16 readable bytes, and `w` room for 16 more than the result. Sets
// `*declined` and returns nullptr where the number is not of that case (the
// caller then takes the byte-by-byte way), returns nullptr without it where
// the answer is nullptr.
char* transcribe_vector(const char* q, char* w, const char** next,
                        bool* declined) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const unsigned digit = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
  const unsigned dot = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('.'))));
  const unsigned zero = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('0'))));
  const unsigned len = static_cast<unsigned>(__builtin_ctz(~(digit | dot)));
  const unsigned in_run = (1u << len) - 1;
  const unsigned dots = dot & in_run;
  // Runs of 16 bytes or more, and leading zeros before other digits, take
  // the byte-by-byte way.
  const unsigned int_len =
      dots != 0 ? static_cast<unsigned>(__builtin_ctz(dots)) : len;
  const unsigned leading_zeros =
      static_cast<unsigned>(__builtin_ctz(~zero | (1u << int_len)));
  if (len == 16 || (leading_zeros > 0 && leading_zeros < int_len)) {
    *declined = true;
    return nullptr;
  }
  if ((dots & (dots - 1)) != 0) return nullptr;  // "1.2.3" is not a number
  const unsigned decimals = dots != 0 ? len - int_len - 1 : 0;
  const unsigned significant = int_len - leading_zeros;
  if (significant + decimals == 0 && leading_zeros == 0) return nullptr;
  if (!decimal_rounding_is_exact(significant, decimals)) return nullptr;
  bool round_up = false;
  if (decimals > 3) {
    const char first = q[int_len + 4];
    const unsigned after =
        digit & ~zero & in_run & ~((2u << (int_len + 4)) - 1);
    // An exact tie at the fourth decimal is decided by the binary value.
    if (first == '5' && after == 0) return nullptr;
    round_up = first >= '5';
  }
  char* const digits = w;
  if (significant == 0) {
    *w++ = '0';
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), c);
    w += significant;
  }
  const char* const decimal = q + int_len + 1;
  w[0] = '.';
  w[1] = decimals > 0 ? decimal[0] : '0';
  w[2] = decimals > 1 ? decimal[1] : '0';
  w[3] = decimals > 2 ? decimal[2] : '0';
  w += 4;
  // Rounding up usually changes only the last digit; the carry through
  // nines takes the general way. (Half of all numbers round up, at random:
  // a branch on it would be mispredicted half the time.)
  const bool simple = w[-1] != '9';
  w[-1] = static_cast<char>(w[-1] + (round_up && simple));
  if (round_up && !simple) w = round_up_digits(digits, w);
  *next = q + len;
  return w;
}
#endif

}  // namespace

char* transcribe_decimal_fixed3(const char* p, const char* end,
                                const char** next, char* out) {
  auto is_digit = [](char c) {
    return static_cast<unsigned char>(c - '0') < 10;
  };
#if defined(__SSE2__)
  if (end - p >= 17) {
    char* w = out;
    const char* q = p;
    if (*q == '-') {
      *w++ = '-';
      ++q;
    }
    bool declined = false;
    char* done = transcribe_vector(q, w, next, &declined);
    if (!declined) return done;
  }
#endif
  // The digits are copied as they stand: the integral ones without leading
  // zeros, then "." and the first three decimals, padded with zeros.
  char* w = out;
  if (p != end && *p == '-') *w++ = *p++;
  const char* const body = p;
  while (p != end && *p == '0') ++p;
  char* const digits = w;
  for (; p != end && is_digit(*p); ++p) {
    if (w - digits == 15) return nullptr;  // more digits than a double holds
    *w++ = *p;
  }
  const long integral_digits = w - digits;
  bool any_digit = p != body;
  if (integral_digits == 0) *w++ = '0';
  *w++ = '.';
  w[0] = w[1] = w[2] = '0';
  long decimals = 0;
  long rest_digits = 0;
  bool round_up = false;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && decimals < 3 && is_digit(*p)) w[decimals++] = *p++;
    any_digit = any_digit || decimals > 0;
    // The digits beyond the third decimal decide the rounding.
    if (p != end && is_digit(*p)) {
      const char* const first = p;
      bool nonzero_after = false;
      for (++p; p != end && is_digit(*p); ++p) {
        nonzero_after = nonzero_after || *p != '0';
      }
      rest_digits = p - first;
      // An exact tie at the fourth decimal is decided by the binary value.
      if (*first == '5' && !nonzero_after) return nullptr;
      round_up = *first >= '5';
    }
    if (p != end && *p == '.') return nullptr;  // "1.2.3" is not a number
  }
  w += 3;
  if (!any_digit ||
      !decimal_rounding_is_exact(integral_digits, decimals + rest_digits)) {
    return nullptr;
  }
  if (round_up) w = round_up_digits(digits, w);
  *next = p;
  return w;
}

char* write_decimal_fixed3(std::string_view number, char* out) {
  const char* const end = number.data() + number.size();
  const char* next = nullptr;
  char* written = transcribe_decimal_fixed3(number.data(), end, &next, out);
  return written != nullptr && next == end ? written : nullptr;
}

bool append_decimal_fixed3(std::string& out, std::string_view number) {
  char buf[kDecimalFixed3Room];
  char* end = write_decimal_fixed3(number, buf);
  if (end == nullptr) return false;
  out.append(buf, static_cast<size_t>(end - buf));
  return true;
}

void append_uint(std::string& out, uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_int(std::string& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_shortest(std::string& out, double value) {
  char buf[kNumberBuffer];
  auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  out += text;
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void append_xml_escaped(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* rep = nullptr;
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '"':
        rep = "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        continue;
      default:
        // XML 1.0 forbids the other C0 controls outright; one of them would
        // make the whole document unreadable, so it becomes U+FFFD.
        if (c >= 0x20) continue;
        rep = "\xEF\xBF\xBD";
    }
    out.append(text.data() + run, i - run);
    out += rep;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  append_xml_escaped(out, text);
  return out;
}

void append_json_string(std::string& out, std::string_view text,
                        bool escape_lt) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && !(escape_lt && c == '<')) {
      continue;
    }
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '<':
        out += "\\u003c";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or the length of the
// maximal invalid subpart (at least 1) negated.
int utf8_sequence(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if (d < lo || d > hi) return -k;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

// Index of the first byte at or after `i` that is not ASCII, or the size.
size_t skip_ascii(std::string_view s, size_t i) {
#if defined(__SSE2__)
  // Thirty-two bytes at a time: a board file is almost all ASCII.
  while (i + 32 <= s.size()) {
    const __m128i a =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
    i += 32;
  }
#endif
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  while (i + 8 <= s.size()) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & kHighBits) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0, run = 0;
  while ((i = skip_ascii(bytes, i)) < bytes.size()) {
    int n = utf8_sequence(bytes, i);
    if (n > 0) {
      i += static_cast<size_t>(n);
      continue;
    }
    out.append(bytes.data() + run, i - run);
    out += "\xEF\xBF\xBD";
    i += static_cast<size_t>(-n);
    run = i;
  }
  out.append(bytes.data() + run, bytes.size() - run);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; (i = skip_ascii(bytes, i)) < bytes.size();) {
    int n = utf8_sequence(bytes, i);
    if (n < 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace velk
