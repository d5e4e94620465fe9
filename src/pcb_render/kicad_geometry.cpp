#include "pcb_render/kicad_geometry.h"

#include <string.h>

#include <cmath>
#include <cstddef>

#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of a coordinate, "-?digits[.digits]" with at most 15
// significant digits: the digits as an integer are exact in a double and so
// is the power of ten, and one correctly rounded division gives the
// correctly rounded value (Clinger's fast path), the same value parse_double
// gives. nullopt for everything else, which parse_double then decides.
std::optional<double> parse_plain_decimal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // At most 15 digits and a dot: the digits then fit 53 bits exactly.
  if (end - p > 16) return std::nullopt;
  uint64_t mantissa = 0;
  const char* dot = nullptr;
  for (const char* q = p; q != end; ++q) {
    const unsigned digit = static_cast<unsigned char>(*q) - '0';
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;
    } else if (*q == '.' && dot == nullptr) {
      dot = q;
    } else {
      return std::nullopt;
    }
  }
  const long digits = (end - p) - (dot != nullptr ? 1 : 0);
  if (digits == 0 || (dot == nullptr && end - p == 16)) return std::nullopt;
  const long decimals = dot != nullptr ? end - dot - 1 : 0;
  const double value = static_cast<double>(mantissa) / kExactPowers[decimals];
  return negative ? -value : value;
}

}  // namespace

double parse_number(const std::optional<std::string_view>& capture) {
  if (!capture) return 0;
  if (std::optional<double> fast = parse_plain_decimal(*capture)) return *fast;
  return parse_double_or_zero(*capture);
}

std::optional<Point> find_point(KicadPattern pattern, std::string_view block) {
  PatternMatch m;
  if (!find_pattern(pattern, block, &m)) return std::nullopt;
  return Point{parse_number(m.group[0]), parse_number(m.group[1])};
}

std::optional<double> find_number(KicadPattern pattern,
                                  std::string_view block) {
  PatternMatch m;
  if (!find_pattern(pattern, block, &m)) return std::nullopt;
  return parse_number(m.group[0]);
}

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The end of the match of -?[\d.]+ at `p`, or null when there is none.
const char* number_end(const char* p, const char* end) {
  const char* const body = p != end && *p == '-' ? p + 1 : p;
  const char* q = body;
  while (q != end && (static_cast<unsigned char>(*q - '0') < 10 || *q == '.')) {
    ++q;
  }
  return q == body ? nullptr : q;
}

const char* skip_spaces(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  return p;
}

// Calls visit(x, y) with the two number texts of every match of the xy
// pattern, "\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\)", in `text`, in order. The
// pattern iterated by hand: zone fills are hundreds of thousands of points,
// and this loop is where a large board's scan spends its time. It matches
// exactly what the pattern matches (the tests hold it against RE2 on real
// boards).
// The xy clause at `s` (a "("): its two number texts and the end of the
// clause, as the pattern matches them; false when none starts at `s`.
bool match_xy_clause(const char* s, const char* end, std::string_view* x_text,
                     std::string_view* y_text, const char** clause_end) {
  if (end - s < 3 || s[1] != 'x' || s[2] != 'y') return false;
  const char* x = skip_spaces(s + 3, end);
  if (x == s + 3) return false;
  const char* x_end = number_end(x, end);
  if (x_end == nullptr) return false;
  const char* y = skip_spaces(x_end, end);
  if (y == x_end) return false;
  const char* y_end = number_end(y, end);
  if (y_end == nullptr || y_end == end || *y_end != ')') return false;
  *x_text = std::string_view(x, static_cast<size_t>(x_end - x));
  *y_text = std::string_view(y, static_cast<size_t>(y_end - y));
  *clause_end = y_end + 1;
  return true;
}

// The next "(" at or after `p`; null when there is none. Clauses usually
// follow each other with only white space between.
const char* next_opening(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  if (p == end || *p == '(') return p == end ? nullptr : p;
  return static_cast<const char*>(memchr(p, '(', static_cast<size_t>(end - p)));
}

// Calls visit(x, y) with the two number texts of every match of the xy
// pattern, "\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\)", in `text`, in order. The
// pattern iterated by hand: zone fills are hundreds of thousands of points,
// and this loop is where a large board's scan spends its time. It matches
// exactly what the pattern matches (the tests hold it against RE2 on real
// boards).
template <typename Visit>
void for_each_xy(std::string_view text, Visit visit) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (const char* s = next_opening(p, end)) {
    std::string_view x, y;
    if (match_xy_clause(s, end, &x, &y, &p)) {
      visit(x, y);
    } else {
      p = s + 1;
    }
  }
}

// The xy clause at `s` in the common form, "(xy" white space, a plain
// decimal, white space, a plain decimal, ")", written as one piece of path
// ("{command}{x} {y} ") to `out`, which has room for it. Returns the end of
// what was written and sets `clause_end`, or returns nullptr (the clause
// then takes the general way).
char* write_plain_xy_clause(const char* s, const char* end, char command,
                            char* out, const char** clause_end) {
  if (end - s < 3 || s[1] != 'x' || s[2] != 'y') return nullptr;
  const char* x = skip_spaces(s + 3, end);
  if (x == s + 3) return nullptr;
  char* w = out;
  *w++ = command;
  const char* x_end;
  w = transcribe_decimal_fixed3(x, end, &x_end, w);
  if (w == nullptr) return nullptr;
  const char* y = skip_spaces(x_end, end);
  if (y == x_end) return nullptr;
  *w++ = ' ';
  const char* y_end;
  w = transcribe_decimal_fixed3(y, end, &y_end, w);
  if (w == nullptr || y_end == end || *y_end != ')') return nullptr;
  *w++ = ' ';
  *clause_end = y_end + 1;
  return w;
}

// append_fixed3 of parse_number(text), straight from the text where that
// gives the same digits.
void append_coordinate(std::string& out, std::string_view text) {
  if (!append_decimal_fixed3(out, text)) append_fixed3(out, parse_number(text));
}

}  // namespace

std::vector<Point> all_xy_points(std::string_view text) {
  std::vector<Point> points;
  for_each_xy(text, [&](std::string_view x, std::string_view y) {
    points.push_back(Point{parse_number(x), parse_number(y)});
  });
  return points;
}

size_t append_xy_polygon_path(std::string& out, std::string_view text) {
  size_t count = 0;
  // Points are gathered in a local buffer and appended to `out` a few
  // hundred at a time.
  char batch[8192];
  constexpr size_t kClauseRoom = 2 * kDecimalFixed3Room + 4;
  char* w = batch;
  auto flush = [&] {
    out.append(batch, static_cast<size_t>(w - batch));
    w = batch;
  };
  const char* p = text.data();
  const char* const end = p + text.size();
  while (const char* s = next_opening(p, end)) {
    const char command = count == 0 ? 'M' : 'L';
    if (batch + sizeof batch - w < static_cast<std::ptrdiff_t>(kClauseRoom)) {
      flush();
    }
    if (char* written = write_plain_xy_clause(s, end, command, w, &p)) {
      w = written;
      ++count;
      continue;
    }
    std::string_view x, y;
    if (!match_xy_clause(s, end, &x, &y, &p)) {
      p = s + 1;
      continue;
    }
    flush();
    out += command;
    append_coordinate(out, x);
    out += ' ';
    append_coordinate(out, y);
    out += ' ';
    ++count;
  }
  flush();
  if (count > 0) out += 'Z';
  return count;
}

Point place_point(Point p, const Placement& placement) {
  double x = p.x;
  double y = p.y;
  if (!(std::fabs(placement.angle) < 1e-6)) {
    double theta = placement.angle * (-M_PI / 180.0);
    double c = std::cos(theta);
    double s = std::sin(theta);
    x = p.x * c - p.y * s;
    y = p.y * c + p.x * s;
  }
  return Point{x + placement.x, y + placement.y};
}

std::string polygon_path(const std::vector<Point>& points, bool closed) {
  std::string d;
  d.reserve(points.size() * 20 + 2);
  bool first = true;
  for (const Point& p : points) {
    d += first ? 'M' : 'L';
    first = false;
    append_fixed3(d, p.x);
    d += ' ';
    append_fixed3(d, p.y);
    d += ' ';
  }
  if (closed) d += 'Z';
  return d;
}

std::string line_path(Point a, Point b) {
  std::string d;
  d.reserve(48);
  d += "M ";
  append_fixed3(d, a.x);
  d += ' ';
  append_fixed3(d, a.y);
  d += " L ";
  append_fixed3(d, b.x);
  d += ' ';
  append_fixed3(d, b.y);
  return d;
}

std::string arc_path(Point start, Point mid, Point end) {
  const double a = start.x, b = start.y;
  const double c = mid.x, d = mid.y;
  const double e = end.x, f = end.y;
  const double g = 2 * (e * (b - d) + c * (f - b) + a * (d - f));
  if (std::fabs(g) < 1e-9) return line_path(start, end);
  const double m = a * a + b * b;
  const double l = c * c + d * d;
  const double h = e * e + f * f;
  const double cx = (m * (d - f) + l * (f - b) + h * (b - d)) / g;
  const double cy = (m * (e - c) + l * (a - e) + h * (c - a)) / g;
  const double r = std::hypot(a - cx, b - cy);
  // Also 1 when the comparison involves NaN.
  const bool sweep = !((d - b) * (e - c) > (f - d) * (c - a));
  std::string out;
  out.reserve(80);
  out += "M ";
  append_fixed3(out, a);
  out += ' ';
  append_fixed3(out, b);
  out += " A ";
  append_fixed3(out, r);
  out += ' ';
  append_fixed3(out, r);
  out += sweep ? " 0 0 1 " : " 0 0 0 ";
  append_fixed3(out, e);
  out += ' ';
  append_fixed3(out, f);
  return out;
}

}  // namespace velk
