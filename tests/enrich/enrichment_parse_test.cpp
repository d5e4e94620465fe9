// The pure steps of part enrichment: the "/enrich" query, each tool's JSON
// and the merged answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enrich/part_enrichment.h"

namespace velk {
namespace {

// Parameter names are matched byte for byte, so "m%70n" is no mpn, while values are
// percent-decoded with "+" read as a space; a broken escape such as "%zz" or a trailing "%4" is
// kept literally, empty pairs are skipped, the last of repeated names wins and only the first "="
// splits a pair.
TEST(EnrichQuery, NamesAreVerbatimAndValuesDecoded) {
  struct Case {
    std::string query, mpn, lcsc;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"mpn=", "", ""},
      {"mpn", "", ""},
      {"mpn=LM358&lcsc=C7950", "LM358", "C7950"},
      {"lcsc=C1&mpn=A&mpn=B", "B", "C1"},
      {"m%70n=X", "", ""},
      {"mpn=10k%2B", "10k+", ""},
      {"mpn=10k+1", "10k 1", ""},
      {"mpn=a=b", "a=b", ""},
      {"mpn=%zz%4", "%zz%4", ""},
      {"mpn=%41%62", "Ab", ""},
      // Bytes that are no UTF-8 read as Latin-1; UTF-8 stays UTF-8.
      {"mpn=%E9", "\u00e9", ""},
      {"mpn=%C2%B5F", "\u00b5F", ""},
      {"x=1&&mpn=Q&", "Q", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EnrichQuery q = parse_enrich_query(c.query);
    EXPECT_EQ(q.mpn, c.mpn);
    EXPECT_EQ(q.lcsc, c.lcsc);
  }
  // Even with an empty lcsc the key ends in "|".
  EXPECT_EQ(enrich_key("LM358", ""), "LM358|");
  EXPECT_EQ(enrich_key("LM358", "C1"), "LM358|C1");
}

// Applies one wiki output to an empty result, with a fixed base address for wiki_url, and writes
// the answer.
std::string wiki_answer(const std::string& output, const std::string& mpn) {
  EnrichResult r;
  apply_wiki_output(output, mpn, "https://w.example/", r);
  return write_enrich_answer(r);
}

// A hit whose title matches mpn ignoring case wins, so "lm358" picks the LM358 page; failing that
// a hit of type component, as for NE555; failing that the first hit. The output must end with the
// JSON: trailing text, a leading line that begins with "[", or results that are not a non-empty
// array leave nothing usable.
TEST(EnrichWiki, ChoosesAHitAndReadsItsCounters) {
  const std::string hits = R"({"data":{"results":[
    {"title":"other","type":"component","owner":"o","slug":"c","vouch_count":1},
    {"title":"LM358","type":"page","owner":"ti","slug":"lm358",
     "vouch_count":3,"star_count":9,"installs_30d":2}]}})";
  struct Case {
    std::string output, mpn, answer;
  };
  // Counters that are fractional, a string or beyond the signed 64-bit range give popularity 0,
  // while counters of -5, -2 and -9 give -2; a hit without owner still gets an address, with an
  // empty path part.
  const std::vector<Case> cases = {
      {hits, "lm358",
       R"({"popularity":9,"wiki_url":"https://w.example/ti/lm358"})"},
      {hits, "NE555", R"({"popularity":1,"wiki_url":"https://w.example/o/c"})"},
      // Neither title nor type: the first hit; without slug no address.
      {R"({"data":{"results":[{"title":"a","star_count":4},{"slug":"b"}]}})",
       "X", R"({"popularity":4})"},
      {R"({"data":{"results":[{"slug":"s","vouch_count":1.5,)"
       R"("star_count":9223372036854775808,"installs_30d":"7"}]}})",
       "X", R"({"popularity":0,"wiki_url":"https://w.example//s"})"},
      {R"({"data":{"results":[{"vouch_count":-5,"star_count":-2,"installs_30d":-9}]}})",
       "X", R"({"popularity":-2})"},
      // A banner before the JSON is fine.
      {"velk-wiki 1.2 ready\n" + hits, "LM358",
       R"({"popularity":9,"wiki_url":"https://w.example/ti/lm358"})"},
      // Nothing usable.
      {hits + "\nlog: done", "LM358", R"({"error":"no data"})"},
      {"[info] starting\n" + hits, "LM358", R"({"error":"no data"})"},
      {R"({"data":{"results":[]}})", "X", R"({"error":"no data"})"},
      {R"({"data":{"results":{}}})", "X", R"({"error":"no data"})"},
      {R"([1,2])", "X", R"({"error":"no data"})"},
      {"no json at all", "X", R"({"error":"no data"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(wiki_answer(c.output, c.mpn), c.answer);
  }
}

// Same as wiki_answer for the offers tool, which takes no part number.
std::string offers_answer(const std::string& output) {
  EnrichResult r;
  apply_offers_output(output, r);
  return write_enrich_answer(r);
}

// In the first case stock is the largest count across all hits, 900, with negatives read as 0;
// price comes from the first usable hit in a fixed distributor order and prints with three
// decimals, so 0.0123 becomes "$0.012", and a hit listing Extended and Basic yields Basic.
TEST(EnrichOffers, StockPriceAndTier) {
  struct Case {
    std::string output, answer;
  };
  // Valid JSON without any known distributor still answers stock 0, while truncated or empty
  // output gives no data.
  const std::vector<Case> cases = {
      {R"({"mouser":{"hits":[{"stock":5,"unit_price":0.0123}]},
          "digikey":{"hits":[{"stock":900,"unit_price":1}]},
          "jlcpcb":{"hits":[{"stock":-3,"flags":["Extended","Basic"]},
                            {"flags":["Preferred"]}]}})",
       R"({"price":"$0.012","stock":900,"tier":"Basic"})"},
      // The first hit with a usable price decides; price_100 is the fallback.
      {R"({"digikey":{"hits":[{"unit_price":"1.0","price_100":5}]},
          "jlcpcb":{"hits":[{"unit_price":2}]}})",
       R"({"price":"$5.000","stock":0})"},
      // Distributors are read in a fixed order, whatever the text's order.
      {R"({"jlcpcb":{"hits":[{"unit_price":3}]},"mouser":{"hits":[{"unit_price":4}]}})",
       R"({"price":"$4.000","stock":0})"},
      // Flags count for JLCPCB only; unknown flags are skipped.
      {R"({"mouser":{"hits":[{"flags":["Basic"]}]},
          "jlcpcb":{"hits":[{"flags":["Obsolete",7]},{"flags":["Extended"]}]}})",
       R"({"stock":0,"tier":"Extended"})"},
      {R"({"mouser":{"hits":[{"stock":-7}]}})", R"({"stock":0})"},
      {R"({"other":true})", R"({"stock":0})"},
      {R"([])", R"({"stock":0})"},
      {R"({"mouser":)", R"({"error":"no data"})"},
      {"", R"({"error":"no data"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(offers_answer(c.output), c.answer);
  }
}

// Fields set out of order still come out sorted by key; a result with nothing set writes
// kNoDataAnswer.
TEST(EnrichAnswer, MembersInAscendingKeyOrder) {
  EnrichResult r;
  r.wiki_url = "https://w/o/s";
  r.tier = "Basic";
  r.stock = 12;
  r.price = "$0.100";
  r.popularity = 3;
  EXPECT_EQ(write_enrich_answer(r),
            R"({"popularity":3,"price":"$0.100","stock":12,"tier":"Basic",)"
            R"("wiki_url":"https://w/o/s"})");
  EXPECT_EQ(write_enrich_answer(EnrichResult{}), kNoDataAnswer);
}

}  // namespace
}  // namespace velk
