/*
 * Turns an "/enrich" query into a part key, and the two tools' printed JSON into one EnrichResult
 * that write_enrich_answer serialises. Tool output is cut at its first bracket and parsed under
 * the depth bound of parse_bounded_json. Every member is read defensively: a missing field or a
 * wrong type counts as absent, or as 0 for counters. apply_wiki_output fills wiki_url and
 * popularity, and apply_offers_output fills stock, price and tier, so both can be applied to one
 * result.
 */
#include "enrich/part_enrichment.h"

#include <algorithm>
#include <limits>

#include "enrich/bounded_json.h"
#include "util/ascii.h"
#include "util/json_writer.h"
#include "util/text_format.h"

namespace velk {
namespace {

// Returns 0 to 15 for a hex digit of either case, or -1, which makes decode_query_value leave a
// "%" undecoded.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the code point `cp` (below 0x100) as UTF-8.
void append_latin1(std::string& out, unsigned char cp) {
  // Code points 0x80 to 0xFF take the two-byte form: 0xB5 gives 0xC0|(0xB5>>6) = 0xC2, then
  // 0x80|(0xB5&0x3F) = 0xB5.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<nlohmann::json> extract_tool_json(std::string_view text) {
  // Anything before the first bracket, such as a banner line, is skipped; text after the value
  // makes the parse fail.
  size_t start = text.find_first_of("{[");
  if (start == std::string_view::npos) return std::nullopt;
  return parse_bounded_json(text.substr(start));
}

// Member `name` of `obj` as a signed 64-bit integer, 0 when missing, not an
// integer or out of range.
int64_t int_member(const nlohmann::json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) return 0;
  // Signed integers are returned as they are, and unsigned ones only when they fit int64_t.
  // Floating-point numbers, strings and booleans fall through to 0.
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    return it->get<int64_t>();
  }
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return static_cast<int64_t>(v);
    }
  }
  return 0;
}

std::string text_member(const nlohmann::json& obj, const char* name) {
  auto it = obj.find(name);
  // A missing or non-string member reads as empty, which apply_wiki_output treats as no slug.
  if (it == obj.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

}  // namespace

std::string decode_query_value(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() &&
               hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
      // "%" decodes only when two hex digits follow; "%zz" is copied as it is. Example: "a%2Bb+c"
      // gives "a+b c".
      bytes += static_cast<char>(hex_value(value[i + 1]) * 16 +
                                 hex_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Decoded bytes that form valid UTF-8 are kept. Otherwise each byte is widened as Latin-1, so a
  // lone "%B5" also ends up as "µ" (0xC2 0xB5).
  if (is_valid_utf8(bytes)) return bytes;
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) append_latin1(text, static_cast<unsigned char>(c));
  return text;
}

EnrichQuery parse_enrich_query(std::string_view query) {
  EnrichQuery q;
  size_t pos = 0;
  // The <= lets the piece after the last "&" be read, and an empty query yields one empty piece.
  // After the final piece, pos passes the end and the loop stops.
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(pos, amp - pos);
    size_t eq = piece.find('=');
    // A piece without "=" is all name with an empty value, so a bare "mpn" clears an earlier mpn.
    std::string_view name = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos
                                 ? std::string_view()
                                 : piece.substr(eq + 1);
    if (name == "mpn") q.mpn = decode_query_value(value);
    if (name == "lcsc") q.lcsc = decode_query_value(value);
    pos = amp + 1;
  }
  return q;
}

std::string enrich_key(std::string_view mpn, std::string_view lcsc) {
  std::string key;
  key.reserve(mpn.size() + lcsc.size() + 1);
  key.append(mpn);
  key += '|';
  key.append(lcsc);
  return key;
}

void apply_wiki_output(std::string_view tool_output, std::string_view mpn,
                       std::string_view wiki_base, EnrichResult& result) {
  std::optional<nlohmann::json> doc = extract_tool_json(tool_output);
  if (!doc || !doc->is_object()) return;
  auto data = doc->find("data");
  if (data == doc->end() || !data->is_object()) return;
  auto results = data->find("results");
  // Missing or empty results leave the result untouched, so neither wiki_url nor popularity is
  // set.
  if (results == data->end() || !results->is_array() || results->empty()) {
    return;
  }
  const nlohmann::json* chosen = nullptr;
  // First pass: a hit whose title equals the part number, ignoring ASCII case, wins outright.
  for (const nlohmann::json& hit : *results) {
    if (!hit.is_object()) continue;
    auto title = hit.find("title");
    if (title != hit.end() && title->is_string() &&
        ascii_iequal(title->get_ref<const std::string&>(), mpn)) {
      chosen = &hit;
      break;
    }
  }
  if (!chosen) {
    for (const nlohmann::json& hit : *results) {
      if (!hit.is_object()) continue;
      auto type = hit.find("type");
      if (type != hit.end() && type->is_string() &&
          type->get_ref<const std::string&>() == "component") {
        chosen = &hit;
        break;
      }
    }
  }
  // Last fallback: the first element, even when it is not an object.
  if (!chosen) chosen = &results->front();
  // A first "hit" that is no object still counts as chosen, with nothing in
  // it: no slug and every counter 0.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const nlohmann::json& hit = chosen->is_object() ? *chosen : kEmpty;
  std::string owner = text_member(hit, "owner");
  std::string slug = text_member(hit, "slug");
  // wiki_url is set only when there is a slug; an empty owner still gives base + "/" + slug.
  if (!slug.empty()) {
    std::string url(wiki_base);
    url += owner;
    url += '/';
    url += slug;
    result.wiki_url = std::move(url);
  }
  // Popularity is always set here, to the largest of the three counters, with missing or unusable
  // ones read as 0. A chosen hit without counters therefore yields popularity 0, and the answer is
  // no longer kNoDataAnswer.
  result.popularity =
      std::max({int_member(hit, "vouch_count"), int_member(hit, "star_count"),
                int_member(hit, "installs_30d")});
}

void apply_offers_output(std::string_view tool_output, EnrichResult& result) {
  std::optional<nlohmann::json> doc = extract_tool_json(tool_output);
  if (!doc) return;
  // Stock starts at 0 and is stored even when the JSON is not an object, so any parsable output
  // leaves the result non-empty.
  int64_t stock = 0;
  std::optional<std::string> price;
  std::optional<std::string> tier;
  if (doc->is_object()) {
    // Distributors are scanned in this fixed order. The price comes from the first hit with a
    // numeric unit_price or price_100, and stock is the largest over all hits.
    for (const char* distributor : {"mouser", "digikey", "jlcpcb"}) {
      auto d = doc->find(distributor);
      if (d == doc->end() || !d->is_object()) continue;
      auto hits = d->find("hits");
      if (hits == d->end() || !hits->is_array()) continue;
      bool jlcpcb = std::string_view(distributor) == "jlcpcb";
      for (const nlohmann::json& hit : *hits) {
        if (!hit.is_object()) continue;
        stock = std::max(stock, int_member(hit, "stock"));
        if (!price) {
          for (const char* field : {"unit_price", "price_100"}) {
            auto p = hit.find(field);
            if (p != hit.end() && p->is_number()) {
              std::string text = "$";
              // The price text is "$" followed by the number with three decimals, as in "$0.012".
              append_fixed(text, p->get<double>(), 3);
              price = std::move(text);
              break;
            }
          }
        }
        // Tier is read only from jlcpcb hits, taken from the first hit that carries a known flag.
        // Within that hit, a later known flag replaces an earlier one.
        if (jlcpcb && !tier) {
          auto flags = hit.find("flags");
          if (flags != hit.end() && flags->is_array()) {
            for (const nlohmann::json& flag : *flags) {
              if (!flag.is_string()) continue;
              const std::string& f = flag.get_ref<const std::string&>();
              if (f == "Basic" || f == "Preferred" || f == "Extended") tier = f;
            }
          }
        }
      }
    }
  }
  result.stock = stock;
  if (price) result.price = std::move(price);
  if (tier) result.tier = std::move(tier);
}

std::string write_enrich_answer(const EnrichResult& result) {
  // An empty result gives kNoDataAnswer, which differs from the "{}" that answer_query returns
  // without an mpn.
  if (result.empty()) return std::string(kNoDataAnswer);
  JsonWriter w(JsonWriter::kCompact);
  w.begin_object();
  // Keys are written by hand in ascending order: popularity, price, stock, tier, wiki_url.
  // Presence is tested, not value, so a present 0 is still written.
  if (result.popularity) {
    std::string n;
    append_int(n, *result.popularity);
    w.key("popularity").raw(n);
  }
  if (result.price) w.key("price").string(*result.price);
  if (result.stock) {
    std::string n;
    append_int(n, *result.stock);
    w.key("stock").raw(n);
  }
  if (result.tier) w.key("tier").string(*result.tier);
  if (result.wiki_url) w.key("wiki_url").string(*result.wiki_url);
  w.end_object();
  return w.take();
}

}  // namespace velk
