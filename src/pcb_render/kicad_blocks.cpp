#include "pcb_render/kicad_blocks.h"
#include "util/large_buffer.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velk {
namespace {

constexpr size_t npos = std::string_view::npos;

// Characters that may follow the keyword of a block.
bool ends_keyword(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' ||
         c == '(';
}

int paren_step(char c) { return c == '(' ? 1 : c == ')' ? -1 : 0; }

#if defined(__SSE2__)
// Sixteen bytes of text as steps of the parenthesis depth: a byte mask of
// the "(" and of the ")", and the running depth change after each byte (the
// prefix sum of +1 per "(" and -1 per ")").
struct DepthSteps {
  __m128i open;
  __m128i close;
  __m128i sum;

  explicit DepthSteps(const char* p) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    open = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('('));
    close = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(')'));
    sum = _mm_sub_epi8(close, open);  // -1 per ")", +1 per "("
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 1));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
  }

  // The depth change over all sixteen bytes.
  int change() const {
    return static_cast<int8_t>(_mm_extract_epi16(sum, 7) >> 8);
  }
};
#endif

#if defined(__x86_64__)
// Whether the processor has AVX2, asked once.
bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// The thirty-two byte form of the chunked depth counting in closing_paren
// below: moves `*i` and `*depth` over the chunks in which the block cannot
// or does not close and returns the closing position, or npos when it
// stopped before a chunk it cannot take (the caller goes on from there).
__attribute__((target("avx2"))) size_t closing_paren_avx2(const char* s,
                                                          size_t n, size_t* i,
                                                          size_t* depth) {
  const __m256i open_paren = _mm256_set1_epi8('(');
  const __m256i close_paren = _mm256_set1_epi8(')');
  const __m256i last_of_lane = _mm256_set1_epi8(15);
  while (*depth > 0 && *i + 32 <= n) {
    const __m256i chunk =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + *i));
    __m256i sum = _mm256_sub_epi8(_mm256_cmpeq_epi8(chunk, close_paren),
                                  _mm256_cmpeq_epi8(chunk, open_paren));
    // Prefix sums within each 16-byte lane, then the first lane's total
    // carried into the second.
    sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 1));
    sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
    sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
    sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
    const __m256i lane_totals = _mm256_shuffle_epi8(sum, last_of_lane);
    sum = _mm256_add_epi8(
        sum, _mm256_permute2x128_si256(lane_totals, lane_totals, 0x08));
    if (*depth <= 32) {
      const __m256i limit =
          _mm256_set1_epi8(static_cast<char>(1 - static_cast<int>(*depth)));
      const unsigned closed = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpgt_epi8(limit, sum)));
      if (closed != 0) return *i + static_cast<size_t>(__builtin_ctz(closed));
    }
    const int change = static_cast<int8_t>(_mm256_extract_epi8(sum, 31));
    *depth = static_cast<size_t>(static_cast<long>(*depth) + change);
    *i += 32;
  }
  return npos;
}
#endif

// The position of the ")" that closes the "(" at `start`; npos when the text
// ends first.
size_t closing_paren(std::string_view text, size_t start) {
  const char* s = text.data();
  const size_t n = text.size();
  size_t depth = 0;
  size_t i = start;
#if defined(__x86_64__)
  const bool avx2 = has_avx2();
#endif
  while (i < n) {
#if defined(__x86_64__)
    if (avx2 && depth > 0 && i + 32 <= n) {
      const size_t closed = closing_paren_avx2(s, n, &i, &depth);
      if (closed != npos) return closed;
      continue;
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time: the running depth inside the chunk is the
    // prefix sum of +1 per "(" and -1 per ")"; the block closes at the first
    // byte where that sum reaches -depth. Deeper than 16 no chunk can close.
    if (depth > 0 && i + 16 <= n) {
      const DepthSteps steps(s + i);
      const __m128i sum = steps.sum;
      if (depth <= 16) {
        const __m128i limit =
            _mm_set1_epi8(static_cast<char>(1 - static_cast<int>(depth)));
        const unsigned closed = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmplt_epi8(sum, limit)));
        if (closed != 0) {
          return i + static_cast<size_t>(__builtin_ctz(closed));
        }
      }
      depth = static_cast<size_t>(static_cast<long>(depth) + steps.change());
      i += 16;
      continue;
    }
#endif
    char c = s[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
    ++i;
  }
  return npos;
}

// Blocks longer than this have the closes nested in them recorded.
constexpr size_t kRecordedBlock = 64 * 1024;

// closing_paren for a large block, recording the closes of the blocks one
// and two levels inside it. Depths are tracked sixteen bytes at a time as in
// closing_paren; only chunks where the depth comes near the recorded levels
// are looked at byte by byte.
size_t closing_paren_recording(std::string_view text, size_t start,
                               NestedCloses* record) {
  const char* s = text.data();
  const size_t n = text.size();
  size_t depth = 0;
  size_t i = start;
  const char* open_at[3] = {};  // the pending "(" at each recorded depth
  auto step = [&](size_t at) -> bool {
    const char c = s[at];
    if (c == '(') {
      ++depth;
      if (depth == 2 || depth == 3) open_at[depth - 1] = s + at;
    } else if (c == ')') {
      if (depth == 2 || depth == 3) record->add(open_at[depth - 1], s + at);
      if (--depth == 0) return true;
    }
    return false;
  };
  while (i < n) {
#if defined(__SSE2__)
    // A chunk where no recorded block opens or closes and the block itself
    // does not close is passed over whole; only the others are looked at
    // byte by byte.
    if (depth > 0 && i + 16 <= n) {
      const DepthSteps steps(s + i);
      // The depth after a byte is depth + sum. Events: a "(" that reaches
      // depth 3 or less, a ")" that returns to depth 2 or less. Deeper than
      // 19, no chunk of 16 bytes comes near them.
      bool quiet = depth > 19;
      if (!quiet) {
        const int d = static_cast<int>(depth);
        const __m128i opens_near = _mm_and_si128(
            steps.open,
            _mm_cmplt_epi8(steps.sum, _mm_set1_epi8(static_cast<char>(4 - d))));
        const __m128i closes_near = _mm_and_si128(
            steps.close,
            _mm_cmplt_epi8(steps.sum, _mm_set1_epi8(static_cast<char>(3 - d))));
        quiet = _mm_movemask_epi8(_mm_or_si128(opens_near, closes_near)) == 0;
      }
      if (quiet) {
        depth = static_cast<size_t>(static_cast<long>(depth) + steps.change());
        i += 16;
        continue;
      }
      for (const size_t chunk_end = i + 16; i < chunk_end; ++i) {
        if (step(i)) return i;
      }
      continue;
    }
#endif
    if (step(i)) return i;
    ++i;
  }
  return npos;
}

// closing_paren, answered from `known` where it has the close, recording
// into `record` (when given) the nested closes of blocks found to be large.
size_t closing_paren_with(std::string_view text, size_t start,
                          const NestedCloses* known, NestedCloses* record) {
  if (known != nullptr) {
    if (const char* close = known->close_of(text.data() + start)) {
      const size_t at = static_cast<size_t>(close - text.data());
      return at < text.size() ? at : npos;
    }
  }
  if (record == nullptr) return closing_paren(text, start);
  // Small blocks are found at full speed; a block that turns out large is
  // searched again from its start, recording.
  const std::string_view head = text.substr(0, start + kRecordedBlock);
  const size_t end = closing_paren(head, start);
  if (end != npos || head.size() == text.size()) return end;
  return closing_paren_recording(text, start, record);
}

// Answers "does the '(' at p close?" for positions after an unclosed opening
// at `origin`, in one pass over the rest of the text. Depths are counted
// relative to `origin`; since the opening there never closes, every depth
// after it is at least 1. An opening at p closes exactly when the depth
// before p is met again later, i.e. when the last position with that depth
// lies after p. Without this, a text of many unclosed openings would be
// rescanned to its end once per opening.
class UnclosedTail {
 public:
  UnclosedTail(std::string_view text, size_t origin)
      : text_(text), pos_(origin), depth_(0) {
    // last_[k] = the last position q > origin whose depth before q is k.
    long depth = 0;
    for (size_t i = origin; i < text.size(); ++i) {
      depth += paren_step(text[i]);
      size_t k = static_cast<size_t>(depth);
      if (k >= last_.size()) last_.resize(k + 1, 0);
      last_[k] = i + 1;
    }
  }

  // True when the "(" at `p` (after every position asked before) closes.
  bool closes(size_t p) {
    advance_to(p);
    return last_[depth_] > p;
  }

  // Moves the depth bookkeeping to position `p` (not before the last one).
  void advance_to(size_t p) {
    for (; pos_ < p; ++pos_) depth_ += paren_step(text_[pos_]);
  }

 private:
  std::string_view text_;
  size_t pos_;
  size_t depth_;
  std::vector<size_t> last_;
};

#if defined(__x86_64__)
// The thirty-two position form of the candidate test in find_text below, for
// needles of two characters or more: tests the chunks that fit whole, moves
// `*i` past them and returns the first match, or npos.
__attribute__((target("avx2"))) size_t find_candidates_avx2(
    const char* s, size_t len, std::string_view needle, size_t* i) {
  const size_t m = needle.size();
  const __m256i vfirst = _mm256_set1_epi8(needle[0]);
  const __m256i vlast = _mm256_set1_epi8(needle[m - 1]);
  for (; *i + m - 1 + 32 <= len; *i += 32) {
    const __m256i a =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + *i));
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + *i + m - 1));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(a, vfirst), _mm256_cmpeq_epi8(b, vlast))));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (memcmp(s + at + 1, needle.data() + 1, m - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
  return npos;
}
#endif

}  // namespace

size_t find_text(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return npos;
  const size_t m = needle.size();
  if (m == 0) return from;
  const char* s = text.data() + from;
  const size_t len = text.size() - from;
  if (len < m) return npos;
  if (m == 1) {
    const void* hit = memchr(s, needle[0], len);
    return hit == nullptr ? npos
                          : static_cast<size_t>(static_cast<const char*>(hit) -
                                                text.data());
  }
  // Candidates are positions where both the first and the last character of
  // the needle fit, tested 16 at a time; only those are compared in full.
  // Unlike memmem this needs no set-up per call, which matters because most
  // searches run over short slices.
  const char first = needle[0];
  const char last = needle[m - 1];
  size_t i = 0;
#if defined(__x86_64__)
  if (has_avx2() && len >= m - 1 + 32) {
    const size_t at = find_candidates_avx2(s, len, needle, &i);
    if (at != npos) return from + at;
  }
#endif
#if defined(__SSE2__)
  const __m128i vfirst = _mm_set1_epi8(first);
  const __m128i vlast = _mm_set1_epi8(last);
  for (; i + m - 1 + 16 <= len; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(a, vfirst), _mm_cmpeq_epi8(b, vlast))));
    while (mask != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (memcmp(s + at + 1, needle.data() + 1, m - 2) == 0) return from + at;
      mask &= mask - 1;
    }
  }
  // The rest, shorter than a chunk: one more chunk ending at the end of the
  // text, with the positions already tested masked off.
  if (i + m <= len && len >= m - 1 + 16) {
    const size_t back = len - (m - 1) - 16;
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + back));
    __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + back + m - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(a, vfirst), _mm_cmpeq_epi8(b, vlast))));
    mask &= ~((1u << (i - back)) - 1);
    while (mask != 0) {
      size_t at = back + static_cast<size_t>(__builtin_ctz(mask));
      if (memcmp(s + at + 1, needle.data() + 1, m - 2) == 0) return from + at;
      mask &= mask - 1;
    }
    return npos;
  }
#endif
  for (; i + m <= len; ++i) {
    if (s[i] == first && s[i + m - 1] == last &&
        memcmp(s + i + 1, needle.data() + 1, m - 2) == 0) {
      return from + i;
    }
  }
  return npos;
}

const char* NestedCloses::close_of(const char* open) const {
  if (!sorted_) {
    std::sort(pairs_.begin(), pairs_.end());
    sorted_ = true;
  }
  auto it = std::lower_bound(
      pairs_.begin(), pairs_.end(), open,
      [](const std::pair<const char*, const char*>& p, const char* key) {
        return std::less<const char*>()(p.first, key);
      });
  return it != pairs_.end() && it->first == open ? it->second : nullptr;
}

void NestedCloses::add(const char* open, const char* close) {
  if (!pairs_.empty() && std::less<const char*>()(open, pairs_.back().first)) {
    sorted_ = false;
  }
  pairs_.emplace_back(open, close);
}

std::vector<std::string_view> find_blocks(std::string_view text,
                                          std::string_view keyword,
                                          const NestedCloses* known) {
  std::string needle;
  needle.reserve(keyword.size() + 1);
  needle += '(';
  needle += keyword;

  std::vector<std::string_view> blocks;
  std::unique_ptr<UnclosedTail> tail;  // set after the first unclosed block
  size_t from = 0;
  while (true) {
    size_t s = find_text(text, needle, from);
    if (s == npos) break;
    size_t q = s + needle.size();
    if (q >= text.size() || !ends_keyword(text[q])) {
      from = q;
      continue;
    }
    size_t end = npos;
    if (tail == nullptr || tail->closes(s)) {
      end = closing_paren_with(text, s, known, nullptr);
    }
    if (end == npos) {
      blocks.push_back(text.substr(s, 1));
      if (tail == nullptr) tail = std::make_unique<UnclosedTail>(text, s);
      from = s + 1;
      continue;
    }
    blocks.push_back(text.substr(s, end - s + 1));
    from = end + 1;
  }
  return blocks;
}

namespace {

bool is_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Finds the openings that may start one of a set of keywords: a "(" followed
// by one of the keywords' first letters. Inside zone fills, most of a large
// board, every "(" is followed by "xy", so testing sixteen positions at a
// time passes over them without stopping.
class KeywordOpenings {
 public:
  explicit KeywordOpenings(const std::vector<std::string_view>& keywords) {
    for (std::string_view kw : keywords) {
      if (kw.empty()) continue;
      const unsigned char c = static_cast<unsigned char>(kw[0]);
      if (!first_letter_[c]) letters_.push_back(static_cast<char>(c));
      first_letter_[c] = true;
    }
  }

  // The first position p >= from with text[p] == '(' and text[p + 1] a
  // first letter; npos when there is none.
  size_t next(std::string_view text, size_t from) const {
    const char* const s = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    if (letters_.size() <= kMaxVectorLetters) {
      __m128i letters[kMaxVectorLetters];
      for (size_t k = 0; k < letters_.size(); ++k) {
        letters[k] = _mm_set1_epi8(letters_[k]);
      }
      const __m128i open = _mm_set1_epi8('(');
      for (; i + 17 <= n; i += 16) {
        const __m128i here =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i after =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        __m128i letter = _mm_setzero_si128();
        for (size_t k = 0; k < letters_.size(); ++k) {
          letter = _mm_or_si128(letter, _mm_cmpeq_epi8(after, letters[k]));
        }
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, open), letter)));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
      }
    }
#endif
    for (; i + 1 < n; ++i) {
      if (s[i] == '(' && first_letter_[static_cast<unsigned char>(s[i + 1])]) {
        return i;
      }
    }
    return npos;
  }

 private:
  static constexpr size_t kMaxVectorLetters = 8;
  bool first_letter_[256] = {};
  std::vector<char> letters_;
};

// The one-pass search of find_blocks_multi, over `text` with the `cut`
// blocks (see find_blocks_multi_around) passed over. Returns false, with a
// partial result, when a found block encloses a cut block.
bool scan_blocks_multi(std::string_view text,
                       const std::vector<std::string_view>& keywords,
                       const std::vector<std::string_view>& cut,
                       NestedCloses* record,
                       std::vector<std::vector<std::string_view>>* blocks) {
  const size_t k = keywords.size();
  blocks->assign(k, {});
  // Per keyword, where its search resumes (after its last block).
  std::vector<size_t> resume(k, 0);
  const KeywordOpenings openings(keywords);
  std::unique_ptr<UnclosedTail> tail;
  const char* const base = text.data();
  const size_t n = text.size();
  auto cut_start = [&](size_t j) {
    return j < cut.size() ? static_cast<size_t>(cut[j].data() - base) : npos;
  };
  size_t next_cut = 0;  // the first cut block not yet passed
  size_t from = 0;
  while (from < n) {
    const size_t s = openings.next(text, from);
    if (s == npos) break;
    if (s >= cut_start(next_cut)) {
      from = cut_start(next_cut) + cut[next_cut].size();
      ++next_cut;
      continue;
    }
    from = s + 1;
    for (size_t i = 0; i < k; ++i) {
      std::string_view kw = keywords[i];
      const size_t q = s + 1 + kw.size();
      if (s < resume[i] || q >= n || !ends_keyword(base[q]) ||
          text.compare(s + 1, kw.size(), kw) != 0) {
        continue;
      }
      size_t end = npos;
      if (tail == nullptr || tail->closes(s)) {
        end = closing_paren_with(text, s, nullptr, record);
      }
      if (end == npos) {
        (*blocks)[i].push_back(text.substr(s, 1));
        if (tail == nullptr) tail = std::make_unique<UnclosedTail>(text, s);
        resume[i] = s + 1;
      } else {
        if (end > cut_start(next_cut)) return false;
        (*blocks)[i].push_back(text.substr(s, end - s + 1));
        resume[i] = end + 1;
      }
    }
  }
  return true;
}

}  // namespace

std::vector<std::vector<std::string_view>> find_blocks_multi(
    std::string_view text, const std::vector<std::string_view>& keywords) {
  std::vector<std::vector<std::string_view>> blocks;
  scan_blocks_multi(text, keywords, {}, nullptr, &blocks);
  return blocks;
}

std::optional<std::vector<std::vector<std::string_view>>>
find_blocks_multi_around(std::string_view text,
                         const std::vector<std::string_view>& keywords,
                         const std::vector<std::string_view>& cut,
                         NestedCloses* record) {
  for (std::string_view block : cut) {
    // An unclosed block ("(") changes the depth of everything after it.
    if (block.size() < 2) return std::nullopt;
    // Only white space or a ")" before a cut block keeps the text around it
    // from joining into a keyword once the block is gone.
    const size_t at = static_cast<size_t>(block.data() - text.data());
    if (at > 0 && !is_space(text[at - 1]) && text[at - 1] != ')') {
      return std::nullopt;
    }
  }
  std::vector<std::vector<std::string_view>> blocks;
  if (!scan_blocks_multi(text, keywords, cut, record, &blocks)) {
    return std::nullopt;
  }
  return blocks;
}

std::string remove_blocks(std::string_view text,
                          const std::vector<std::string_view>& blocks) {
  size_t removed = 0;
  for (std::string_view b : blocks) removed += b.size();
  std::string out;
  reserve_large(out, text.size() - removed);
  size_t from = 0;
  for (std::string_view b : blocks) {
    size_t start = static_cast<size_t>(b.data() - text.data());
    out.append(text.data() + from, start - from);
    from = start + b.size();
  }
  out.append(text.data() + from, text.size() - from);
  return out;
}

}  // namespace velk
