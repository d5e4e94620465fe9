// Part enrichment: price, stock, library tier and popularity of a board's
// parts, gathered from the sibling tools velk-wiki (catalogue pages) and
// velk-parts-search (distributor offers). This header holds the pure steps:
// reading the "/enrich" query, turning each tool's JSON into members of the
// merged answer, and writing that answer. The caching service that runs the
// tools in the background is in enrich_service.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The answer for a part whose tools contributed nothing.
inline constexpr std::string_view kNoDataAnswer = "{\"error\":\"no data\"}";

// The merged facts about one part; absent members are not written.
struct EnrichResult {
  std::optional<int64_t> popularity;
  std::optional<std::string> price;  // "$0.012"
  std::optional<int64_t> stock;
  std::optional<std::string> tier;  // "Basic", "Preferred" or "Extended"
  std::optional<std::string> wiki_url;

  bool empty() const {
    return !popularity && !price && !stock && !tier && !wiki_url;
  }
};

// The part named by an "/enrich" query string.
struct EnrichQuery {
  std::string mpn;   // empty when missing
  std::string lcsc;  // empty when missing
};

// Splits `query` on "&" and each piece at its first "="; names are taken
// verbatim, values percent-decoded ("+" is a space). A later piece with the
// same name replaces an earlier one.
EnrichQuery parse_enrich_query(std::string_view query);

// Decodes a query value: "+" is a space and "%XY" the byte 0xXY; any other
// "%" stays. When the decoded bytes are valid UTF-8 they are the text (so a
// browser's encodeURIComponent of "µ" reads back as "µ"); otherwise every
// byte is taken as the character with that code point (Latin-1).
std::string decode_query_value(std::string_view value);

// The cache key of a part: mpn + "|" + lcsc.
std::string enrich_key(std::string_view mpn, std::string_view lcsc);

// The JSON value in a tool's output: the text from the first "{" or "[" to
// the end must be exactly one JSON value (a leading banner is tolerated).
// Exposed for tests through the two apply functions below.

// Adds "wiki_url" and "popularity" from velk-wiki's output, choosing the hit
// titled `mpn` (ASCII case-insensitive), else the first "component" hit,
// else the first hit. `wiki_base` ends in "/".
void apply_wiki_output(std::string_view tool_output, std::string_view mpn,
                       std::string_view wiki_base, EnrichResult& result);

// Adds "stock" (and "price", "tier" when found) from velk-parts-search's
// output when it is valid JSON.
void apply_offers_output(std::string_view tool_output, EnrichResult& result);

// The compact JSON of `result` (keys ascending), or kNoDataAnswer when it
// has no member.
std::string write_enrich_answer(const EnrichResult& result);

}  // namespace velk
