// The part-enrichment service of the live server: a cache of merged answers
// per part key, the set of keys being looked up for "/enrich", and a small
// pool of background workers that run the sibling tools. The serving thread
// only ever reads the cache or queues a key; it never waits for a tool.
//
// Bounds, so that strangers cannot make the server hold or run without
// limit: at most `max_workers` lookups run at once (further keys wait in a
// queue of at most `max_queued` jobs, the oldest dropped past that), and the
// cache keeps at most `max_cached` answers (the oldest entry dropped).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {

// The route's answer while a key is being looked up.
inline constexpr std::string_view kPendingAnswer = "{\"pending\":true}";

struct EnrichSettings {
  std::string wiki_program = "velk-wiki";
  std::string parts_program = "velk-parts-search";
  std::chrono::milliseconds wiki_timeout{12000};
  std::chrono::milliseconds parts_timeout{40000};
  // Base address of the wiki pages; "wiki_url" is this + owner + "/" + slug.
  std::string wiki_base = "https://wiki.velk.dev/";
  size_t max_workers = 4;
  size_t max_queued = 10000;
  size_t max_cached = 10000;
};

// (mpn, lcsc) of one component.
using PartRef = std::pair<std::string, std::string>;

class PartEnricher {
 public:
  explicit PartEnricher(EnrichSettings settings = {});

  // Server start: an empty cache (created on the first start; until then
  // answers are not stored) and no key in flight.
  void reset();

  // GET "/enrich": "{}" without an mpn, the cached answer, or "pending"
  // after queueing one lookup for the key (a key already in flight is not
  // queued again).
  std::string answer_query(std::string_view query);

  // Runs both tools for one part (up to the sum of the two time-outs),
  // stores the answer when the cache exists, clears the key's in-flight mark
  // and returns the answer.
  std::string enrich_part(const std::string& mpn, const std::string& lcsc);

  // Board load: queues a lookup of every part, in order. Lookups still queued
  // for an earlier board are dropped.
  void prefetch(std::vector<PartRef> parts);

  // Inspection, for tests.
  std::optional<std::string> cached(const std::string& key) const;
  bool in_flight(const std::string& key) const;
  size_t cache_size() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;  // shared with the detached workers
};

// The process-wide instance the live server uses; never destroyed.
PartEnricher& part_enricher();

}  // namespace velk
