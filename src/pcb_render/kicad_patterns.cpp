/*
 * Runs the KiCad patterns in two ways: through RE2 on the regex table, and through a hand-written
 * matcher that finds each literal head with find_text and then walks the rest of the pattern with
 * a Tail cursor. kPatterns holds, for each KicadPattern in enum order, the regex, its head and its
 * group count. find_pattern and match_pattern_at share match_tail, which encodes every pattern as
 * a chain of Tail steps. The RE2 objects are compiled only when find_pattern_re2 is first called.
 */
#include "pcb_render/kicad_patterns.h"

#include <re2/re2.h>

#include <string.h>

#include <memory>

#include "pcb_render/kicad_blocks.h"

namespace velk {
namespace {

// groups is also what find_pattern_re2 asks RE2 for, plus one slot for the whole match. It must
// equal the regex's capturing groups and stay at most 3 to fit PatternMatch and the sub array.
struct PatternInfo {
  const char* regex;
  const char* head;  // the literal every match starts with
  int groups;
};

// In enum order.
constexpr PatternInfo kPatterns[kKicadPatternCount] = {
    {R"re(\(net\s+(\d+)\s+"([^"]*)"\))re", "(net", 2},
    {R"re(\(net\s+(\d+)\s*\))re", "(net", 1},
    {R"re(\(net\s+"([^"]*)"\))re", "(net", 1},
    {R"re(\(start\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(start", 2},
    {R"re(\(mid\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(mid", 2},
    {R"re(\(end\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(end", 2},
    {R"re(\(center\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(center", 2},
    {R"re(\(width\s+(-?[\d.]+)\))re", "(width", 1},
    {R"re(\(layer\s+"([^"]+)"\))re", "(layer", 1},
    {R"re(\(at\s+(-?[\d.]+)\s+(-?[\d.]+)(?:\s+(-?[\d.]+))?\))re", "(at", 3},
    {R"re(\(size\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(size", 2},
    {R"re(\(size\s+(-?[\d.]+)\))re", "(size", 1},
    {R"re(\(drill\s+(-?[\d.]+))re", "(drill", 1},
    {R"re(\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\))re", "(xy", 2},
    {R"re(\(pad\s+"?([^"\s)]+)"?\s+(\w+)\s+(\w+))re", "(pad", 3},
    {R"re(\(property\s+"([^"]+)"\s+"([^"]*)")re", "(property", 2},
    {R"re(\(layer\s+"([^"]+)")re", "(layer", 1},
};

// Correct only while the table rows follow the enum order.
const PatternInfo& info(KicadPattern p) {
  return kPatterns[static_cast<int>(p)];
}

// ---- Hand-written matchers -------------------------------------------------
//
// Each tail matcher starts right after the literal head and either consumes
// the rest of the pattern (advancing `i`, filling groups) or fails. The
// character classes are RE2's: \s = [\t\n\f\r ], \d = [0-9],
// \w = [0-9A-Za-z_].

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '_';
}

// A cursor over [p_, end_). A failing step may leave the cursor moved, as number does after a lone
// '-'. This is harmless because match_tail then abandons the whole start. kAt is the one case that
// rewinds, through set_pos.
class Tail {
 public:
  Tail(const char* p, const char* end) : p_(p), end_(end) {}
  const char* pos() const { return p_; }
  void set_pos(const char* p) { p_ = p; }

  // \s+
  bool spaces() {
    const char* s = p_;
    while (p_ != end_ && is_space(*p_)) ++p_;
    return p_ != s;
  }
  // \s*
  void opt_spaces() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }
  bool lit(char c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // (-?[\d.]+)
  bool number(std::optional<std::string_view>* out) {
    const char* s = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    const char* body = p_;
    while (p_ != end_ && (is_digit(*p_) || *p_ == '.')) ++p_;
    if (p_ == body) return false;
    *out = view(s);
    return true;
  }
  // (\d+)
  bool digits(std::optional<std::string_view>* out) {
    return run(out, [](char c) { return is_digit(c); });
  }
  // (\w+)
  bool word(std::optional<std::string_view>* out) {
    return run(out, [](char c) { return is_word(c); });
  }
  // ([^"\s)]+)
  bool pad_name(std::optional<std::string_view>* out) {
    return run(out,
               [](char c) { return c != '"' && c != ')' && !is_space(c); });
  }
  // "([^"]*)" or, with `nonempty`, "([^"]+)"
  bool quoted(std::optional<std::string_view>* out, bool nonempty) {
    if (!lit('"')) return false;
    const char* s = p_;
    const void* q = memchr(s, '"', static_cast<size_t>(end_ - s));
    if (q == nullptr) return false;
    const char* close = static_cast<const char*>(q);
    // Rejects "" exactly as [^"]+ would.
    if (nonempty && close == s) return false;
    *out = std::string_view(s, static_cast<size_t>(close - s));
    p_ = close + 1;
    return true;
  }

 private:
  // A greedy run of one character class of at least one character, shared by digits, word and
  // pad_name.
  template <typename Pred>
  bool run(std::optional<std::string_view>* out, Pred in_class) {
    const char* s = p_;
    while (p_ != end_ && in_class(*p_)) ++p_;
    if (p_ == s) return false;
    *out = view(s);
    return true;
  }
  std::string_view view(const char* s) const {
    return std::string_view(s, static_cast<size_t>(p_ - s));
  }

  const char* p_;
  const char* const end_;
};

// Matches the pattern's tail at `t`; groups go into `g`.
bool match_tail(KicadPattern p, Tail& t,
                std::array<std::optional<std::string_view>, 3>& g) {
  switch (p) {
    case KicadPattern::kNetDecl:
      return t.spaces() && t.digits(&g[0]) && t.spaces() &&
             t.quoted(&g[1], false) && t.lit(')');
    case KicadPattern::kNetNumber:
      // The \s* before the close lets "(net 3 )" match. "(net 3 "x")" fails at lit(')'), because
      // the quote is neither a space nor ')'.
      if (!(t.spaces() && t.digits(&g[0]))) return false;
      t.opt_spaces();
      return t.lit(')');
    case KicadPattern::kNetName:
      return t.spaces() && t.quoted(&g[0], false) && t.lit(')');
    case KicadPattern::kStart:
    case KicadPattern::kMid:
    case KicadPattern::kEnd:
    case KicadPattern::kCenter:
    case KicadPattern::kXy:
    case KicadPattern::kSize2:
      return t.spaces() && t.number(&g[0]) && t.spaces() && t.number(&g[1]) &&
             t.lit(')');
    case KicadPattern::kWidth:
    case KicadPattern::kSize1:
      return t.spaces() && t.number(&g[0]) && t.lit(')');
    case KicadPattern::kLayer:
      return t.spaces() && t.quoted(&g[0], true) && t.lit(')');
    case KicadPattern::kTextLayer:
      // No ')' is required, so "(layer "F.SilkS" knockout)" matches here but not as kLayer.
      return t.spaces() && t.quoted(&g[0], true);
    case KicadPattern::kAt: {
      if (!(t.spaces() && t.number(&g[0]) && t.spaces() && t.number(&g[1]))) {
        return false;
      }
      // RE2's optional group is greedy, so the angle is tried first. If the third number or its
      // close fails, the group is dropped and the cursor returns to just after y, so "(at 1 2)"
      // still matches with g[2] nullopt. "(at 1 2 90)" gives 90, and "(at 1 2 x)" fails both ways.
      const char* after_y = t.pos();
      if (t.spaces() && t.number(&g[2]) && t.lit(')')) return true;
      g[2].reset();
      t.set_pos(after_y);
      return t.lit(')');
    }
    // Only the first number is read, with no close required. "(drill oval 1 2)" fails here because
    // 'o' starts no number.
    case KicadPattern::kDrill:
      return t.spaces() && t.number(&g[0]);
    // Both quotes are optional, as "? in the regex. pad_name stops at a quote, a space or ')', so
    // "(pad "1" smd rect" and "(pad 1 smd rect" both give 1, smd, rect.
    case KicadPattern::kPad:
      if (!t.spaces()) return false;
      t.lit('"');
      if (!t.pad_name(&g[0])) return false;
      t.lit('"');
      return t.spaces() && t.word(&g[1]) && t.spaces() && t.word(&g[2]);
    case KicadPattern::kProperty:
      return t.spaces() && t.quoted(&g[0], true) && t.spaces() &&
             t.quoted(&g[1], false);
  }
  // Reached only for a value outside the enum.
  return false;
}

// ---- RE2 -------------------------------------------------------------------

class Re2Set {
 public:
  // One RE2 per table row, kept in the same enum order as kPatterns.
  Re2Set() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    for (int i = 0; i < kKicadPatternCount; ++i) {
      re_[i] = std::make_unique<RE2>(kPatterns[i].regex, options);
    }
  }
  const RE2& get(KicadPattern p) const { return *re_[static_cast<int>(p)]; }

 private:
  std::unique_ptr<RE2> re_[kKicadPatternCount];
};

// A function-local static: it is built on the first call, with thread-safe initialisation, and
// never built in a process that uses only the hand-written matchers.
const Re2Set& re2_set() {
  static const Re2Set set;
  return set;
}

}  // namespace

std::string_view kicad_pattern_regex(KicadPattern pattern) {
  return info(pattern).regex;
}

int kicad_pattern_groups(KicadPattern pattern) { return info(pattern).groups; }

// Tries each occurrence of the head from left to right and resumes one byte past a failed start,
// so "(net (net 3)" still finds the match at the second head. group is cleared before every
// attempt so that a failed try leaves no stale captures.
bool find_pattern(KicadPattern pattern, std::string_view text,
                  PatternMatch* match) {
  std::string_view head = info(pattern).head;
  size_t from = 0;
  while (true) {
    size_t s = find_text(text, head, from);
    if (s == std::string_view::npos) return false;
    match->group = {};
    Tail tail(text.data() + s + head.size(), text.data() + text.size());
    if (match_tail(pattern, tail, match->group)) {
      match->whole =
          text.substr(s, static_cast<size_t>(tail.pos() - (text.data() + s)));
      return true;
    }
    from = s + 1;
  }
}

bool match_pattern_at(KicadPattern pattern, std::string_view text, size_t at,
                      PatternMatch* match) {
  std::string_view head = info(pattern).head;
  // `at` must not exceed text.size(), because substr throws std::out_of_range beyond it.
  if (text.substr(at, head.size()) != head) return false;
  match->group = {};
  Tail tail(text.data() + at + head.size(), text.data() + text.size());
  if (!match_tail(pattern, tail, match->group)) return false;
  match->whole =
      text.substr(at, static_cast<size_t>(tail.pos() - (text.data() + at)));
  return true;
}

bool find_pattern_re2(KicadPattern pattern, std::string_view text,
                      PatternMatch* match) {
  const RE2& re = re2_set().get(pattern);
  // Slot 0 receives the whole match, and n limits RE2 to the pattern's own groups after it.
  re2::StringPiece sub[4];
  int n = info(pattern).groups + 1;
  if (!re.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                RE2::UNANCHORED, sub, n)) {
    return false;
  }
  match->whole = std::string_view(sub[0].data(), sub[0].size());
  match->group = {};
  for (int i = 1; i < n; ++i) {
    // RE2 leaves the data pointer null for a group that took no part, such as the missing angle of
    // "at". That group stays nullopt.
    if (sub[i].data() != nullptr) {
      match->group[i - 1] = std::string_view(sub[i].data(), sub[i].size());
    }
  }
  return true;
}

}  // namespace velk
