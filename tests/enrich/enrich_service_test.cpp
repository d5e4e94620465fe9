// The enrichment service: tool calls, caching, in-flight keys, the worker
// bound and board prefetch, with fake tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "enrich/enrich_service.h"
#include "enrich/fake_tools_support.h"

namespace velk {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::slurp;
using testing::TempDir;
using testing::write_tool;

// Its star_count of 7 becomes popularity in kFullAnswer, and its owner and slug form the end of
// wiki_url.
constexpr char kWikiJson[] =
    R"({"data":{"results":[{"title":"LM358","owner":"ti","slug":"lm358","star_count":7}]}})";
// Stock 42, unit price 0.05 and the Basic flag; the answer prints the price with three decimals as
// "$0.050".
constexpr char kOffersJson[] =
    R"({"jlcpcb":{"hits":[{"stock":42,"unit_price":0.05,"flags":["Basic"]}]}})";
constexpr char kFullAnswer[] =
    R"({"popularity":7,"price":"$0.050","stock":42,"tier":"Basic",)"
    R"("wiki_url":"https://wiki.velk.dev/ti/lm358"})";

// Fake tools that log their arguments (one call per line) and print `json`
// after a banner.
struct FakeTools {
  TempDir dir;
  // Initialised from dir, so dir must stay declared above it.
  std::string log = dir.file("calls");
  EnrichSettings settings;

  // delay is a shell sleep argument in seconds, such as "0.3"; only the wiki script waits, which
  // lets a test hold a lookup in flight or overrun the wiki timeout.
  FakeTools(const std::string& wiki_json, const std::string& offers_json,
            const std::string& delay = "0") {
    settings.wiki_program =
        write_tool(dir, "velk-wiki",
                   "echo \"wiki $*\" >> " + log + "; sleep " + delay +
                       "; echo 'velk-wiki v1'; echo '" + wiki_json + "'");
    settings.parts_program = write_tool(
        dir, "velk-parts-search",
        "echo \"parts $*\" >> " + log + "; echo '" + offers_json + "'");
  }
  // Each script run appends one line, so one lookup with both tools counts 2.
  int calls() const {
    std::string text = slurp(log);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
};

// Polls `answer_query` until it stops answering pending.
std::string settle(PartEnricher& e, const std::string& query) {
  // The 10 s cap stops a stuck lookup from hanging the test; the last answer is returned either
  // way for the caller to compare.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string answer;
  while (Clock::now() < deadline) {
    answer = e.answer_query(query);
    if (answer != kPendingAnswer) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return answer;
}

TEST(EnrichService, RunsBothToolsWithTheirArgumentsAndMerges) {
  FakeTools tools(kWikiJson, kOffersJson);
  PartEnricher e(tools.settings);
  // reset() starts the cache; before it, answers are computed but not stored, as the next test
  // shows.
  e.reset();
  EXPECT_EQ(e.enrich_part("LM358", "C7950"), kFullAnswer);
  // The expected log fixes the wiki run before the parts run, and the lcsc code reaches neither
  // tool.
  EXPECT_EQ(slurp(tools.log),
            "wiki discover search --query LM358 --limit 5 --json\n"
            "parts search LM358 --limit 3\n");
  EXPECT_EQ(e.cached("LM358|C7950"), std::string(kFullAnswer));
  // Cached answers are served without running anything.
  EXPECT_EQ(e.answer_query("mpn=LM358&lcsc=C7950"), kFullAnswer);
  EXPECT_EQ(tools.calls(), 2);
}

TEST(EnrichService, MissingToolsGiveNoDataAndNothingIsStoredBeforeStart) {
  EnrichSettings settings;
  settings.wiki_program = "velk-wiki-absent-for-test";
  settings.parts_program = "velk-parts-search-absent-for-test";
  PartEnricher e(settings);
  EXPECT_EQ(e.enrich_part("X1", ""), R"({"error":"no data"})");
  EXPECT_EQ(e.cached("X1|"), std::nullopt);  // no cache until a server start
  e.reset();
  EXPECT_EQ(e.enrich_part("X1", ""), R"({"error":"no data"})");
  // After reset even the no-data answer is stored under its key.
  EXPECT_EQ(e.cached("X1|"), std::string(R"({"error":"no data"})"));
}

TEST(EnrichService, TheRouteQueuesOneLookupPerKeyAndAnswersPending) {
  FakeTools tools(kWikiJson, kOffersJson, "0.3");
  PartEnricher e(tools.settings);
  e.reset();
  // Without a non-empty mpn the route answers "{}" at once, whatever lcsc holds.
  EXPECT_EQ(e.answer_query(""), "{}");
  EXPECT_EQ(e.answer_query("mpn=&lcsc=C1"), "{}");
  EXPECT_EQ(e.answer_query("lcsc=C1"), "{}");
  auto start = Clock::now();
  // The first query queues a background lookup and returns kPendingAnswer; the repeat finds the
  // key in flight and queues nothing more.
  EXPECT_EQ(e.answer_query("mpn=LM358"), kPendingAnswer);
  EXPECT_EQ(e.answer_query("mpn=LM358"), kPendingAnswer);
  EXPECT_LT(Clock::now() - start, milliseconds(200));  // never waits
  EXPECT_TRUE(e.in_flight("LM358|"));
  EXPECT_EQ(settle(e, "mpn=LM358"), kFullAnswer);
  EXPECT_FALSE(e.in_flight("LM358|"));
  EXPECT_EQ(tools.calls(), 2);  // one lookup: one call of each tool
}

// An mpn starting with "--" or holding a NUL byte is refused before any run, so the log stays
// empty.
TEST(EnrichService, PartNumbersThatLookLikeOptionsNeverReachTheTools) {
  FakeTools tools(kWikiJson, kOffersJson);
  PartEnricher e(tools.settings);
  e.reset();
  EXPECT_EQ(e.enrich_part("--help", ""), R"({"error":"no data"})");
  EXPECT_EQ(e.enrich_part(std::string("A\0B", 3), ""),
            R"({"error":"no data"})");
  EXPECT_EQ(tools.calls(), 0);
}

TEST(EnrichService, ATimedOutToolContributesNothing) {
  // The wiki script sleeps 5 s against a 300 ms timeout; the answer keeps only the offer fields,
  // without popularity or wiki_url.
  FakeTools tools(kWikiJson, kOffersJson, "5");
  tools.settings.wiki_timeout = milliseconds(300);
  PartEnricher e(tools.settings);
  e.reset();
  auto start = Clock::now();
  EXPECT_EQ(e.enrich_part("LM358", ""),
            R"({"price":"$0.050","stock":42,"tier":"Basic"})");
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
}

TEST(EnrichService, AtMostMaxWorkersLookupsRunAtOnce) {
  TempDir dir;
  std::string log = dir.file("log");
  EnrichSettings settings;
  settings.max_workers = 2;
  // Each wiki run logs start and end around a 0.2 s sleep and prints no JSON, and parts fails, so
  // every key settles to no data.
  settings.wiki_program = write_tool(
      dir, "wiki", "echo start >> " + log + "; sleep 0.2; echo end >> " + log);
  settings.parts_program = write_tool(dir, "parts", "exit 1");
  PartEnricher e(settings);
  e.reset();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e.answer_query("mpn=P" + std::to_string(i)), kPendingAnswer);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(settle(e, "mpn=P" + std::to_string(i)), R"({"error":"no data"})");
  }
  // running counts the wiki runs overlapping at each log line and most keeps its peak; a peak of
  // exactly 2 shows the bound is both reached and kept.
  std::istringstream lines(slurp(log));
  int running = 0, most = 0, started = 0;
  for (std::string line; std::getline(lines, line);) {
    running += line == "start" ? 1 : -1;
    started += line == "start";
    most = std::max(most, running);
  }
  EXPECT_EQ(started, 6);
  EXPECT_EQ(most, 2);
}

TEST(EnrichService, PrefetchFillsTheCacheForEveryPart) {
  FakeTools tools(kWikiJson, kOffersJson);
  PartEnricher e(tools.settings);
  e.reset();
  // The two LM358 entries differ in lcsc and so are separate keys, giving three cache entries to
  // wait for.
  e.prefetch({{"LM358", ""}, {"LM358", "C1"}, {"NE555", ""}});
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (e.cache_size() < 3 && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(e.cached("LM358|"), std::string(kFullAnswer));
  EXPECT_EQ(e.cached("LM358|C1"), std::string(kFullAnswer));
  // The fake wiki knows only LM358; its first hit still gives popularity.
  EXPECT_NE(e.cached("NE555|"), std::nullopt);
  EXPECT_FALSE(e.in_flight("NE555|"));
}

TEST(EnrichService, TheCacheKeepsAtMostMaxCachedAnswers) {
  EnrichSettings settings;
  settings.wiki_program = "velk-wiki-absent-for-test";
  settings.parts_program = "velk-parts-search-absent-for-test";
  // Absent tools make each lookup fail fast, so five distinct keys are stored one after another
  // against a bound of 3.
  settings.max_cached = 3;
  PartEnricher e(settings);
  e.reset();
  for (int i = 0; i < 5; ++i) e.enrich_part("K" + std::to_string(i), "");
  EXPECT_EQ(e.cache_size(), 3u);
  // The earliest key K0 has been dropped while the latest, K4, stays.
  EXPECT_EQ(e.cached("K0|"), std::nullopt);
  EXPECT_NE(e.cached("K4|"), std::nullopt);
}

TEST(EnrichService, DefaultToolNamesAreFoundOnThePath) {
  FakeTools tools(kWikiJson, kOffersJson);
  // The fake scripts' directory comes first on PATH here, so the default program names resolve to
  // them.
  testing::PathPrefix path(tools.dir.path());
  PartEnricher e;  // "velk-wiki" and "velk-parts-search"
  e.reset();
  EXPECT_EQ(e.enrich_part("LM358", ""), kFullAnswer);
}

}  // namespace
}  // namespace velk
