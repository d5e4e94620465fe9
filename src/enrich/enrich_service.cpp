/*
 * Serves part enrichment without making the caller wait for the tools. answer_query reads the
 * cache, or marks the key in flight and queues a job; prefetch queues a board's parts. Detached
 * workers pop jobs and call enrich, which runs both tools, stores the merged answer and clears the
 * in-flight mark. Core holds the shared state behind three mutexes, and the only nesting is
 * queue_mu then flight_mu, inside push_job. Workers hold a shared_ptr to Core, so its state
 * outlives any handle.
 */
#include "enrich/enrich_service.h"

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "enrich/part_enrichment.h"
#include "enrich/tool_runner.h"

namespace velk {

struct PartEnricher::Core {
  struct Job {
    std::string mpn;
    std::string lcsc;
    bool from_route = false;  // the key is marked in flight
    uint64_t generation = 0;  // board load that queued a prefetch job
  };

  explicit Core(EnrichSettings s) : settings(std::move(s)) {}

  const EnrichSettings settings;

  mutable std::mutex cache_mu;
  // Empty until reset() first runs; while empty, store and lookups do nothing, so answers are
  // returned but not kept.
  std::optional<std::unordered_map<std::string, std::string>> cache;
  std::deque<std::string> cache_order;  // insertion order, for eviction

  mutable std::mutex flight_mu;
  std::unordered_set<std::string> in_flight;

  std::mutex queue_mu;
  std::deque<Job> jobs;
  // Number of live detached workers; it is changed only under queue_mu.
  size_t running = 0;
  uint64_t generation = 0;

  void store(const std::string& key, const std::string& answer) {
    std::lock_guard<std::mutex> lock(cache_mu);
    if (!cache) return;
    auto [it, inserted] = cache->insert_or_assign(key, answer);
    // A key already cached only has its answer replaced and keeps its place, so eviction follows
    // first insertion, not last refresh. With max_cached 2 and keys A, B, C stored in turn,
    // storing C evicts A.
    if (!inserted) return;
    cache_order.push_back(key);
    while (cache->size() > settings.max_cached && !cache_order.empty()) {
      cache->erase(cache_order.front());
      cache_order.pop_front();
    }
  }

  void clear_in_flight(const std::string& key) {
    std::lock_guard<std::mutex> lock(flight_mu);
    in_flight.erase(key);
  }

  std::string enrich(const std::string& mpn, const std::string& lcsc) {
    std::string key = enrich_key(mpn, lcsc);
    EnrichResult result;
    // A part number that could pass for an option ("--help") or that cannot
    // be an argument at all (a NUL byte) is never handed to the tools.
    bool passable = !mpn.empty() && mpn.front() != '-' &&
                    mpn.find('\0') == std::string::npos;
    // An unpassable part still gets a stored kNoDataAnswer and has its mark cleared, so later
    // queries read that answer instead of queueing again.
    if (passable) {
      std::optional<std::string> wiki = run_tool(
          settings.wiki_program,
          {"discover", "search", "--query", mpn, "--limit", "5", "--json"},
          settings.wiki_timeout);
      if (wiki) apply_wiki_output(*wiki, mpn, settings.wiki_base, result);
      std::optional<std::string> offers =
          run_tool(settings.parts_program, {"search", mpn, "--limit", "3"},
                   settings.parts_timeout);
      if (offers) apply_offers_output(*offers, result);
    }
    std::string answer = write_enrich_answer(result);
    // Storing before clearing the mark means a query that arrives in between finds the answer
    // instead of queueing a second lookup.
    store(key, answer);
    clear_in_flight(key);
    return answer;
  }

  // Called with queue_mu held.
  void push_job(Job job, const std::shared_ptr<Core>& self) {
    // The oldest jobs are dropped to make room. A dropped route job has its in-flight mark
    // cleared, so a later query can queue that key again rather than getting pending with nothing
    // queued.
    while (!jobs.empty() && jobs.size() >= settings.max_queued) {
      Job dropped = std::move(jobs.front());
      jobs.pop_front();
      if (dropped.from_route) {
        clear_in_flight(enrich_key(dropped.mpn, dropped.lcsc));
      }
    }
    jobs.push_back(std::move(job));
    // A new worker starts only while fewer than max_workers run; otherwise a running worker picks
    // the job up in its loop.
    if (running < settings.max_workers) {
      ++running;
      std::thread(work, self).detach();
    }
  }

  static void work(std::shared_ptr<Core> core) {
    for (;;) {
      Job job;
      {
        std::lock_guard<std::mutex> lock(core->queue_mu);
        // A worker exits only when it finds the queue empty while holding queue_mu, the lock
        // push_job runs under. A job queued after that therefore sees the lowered count and starts
        // a worker.
        if (core->jobs.empty()) {
          --core->running;
          return;
        }
        job = std::move(core->jobs.front());
        core->jobs.pop_front();
      }
      // Runs outside queue_mu, so the serving thread can queue while tools run; the answer is kept
      // only through store.
      core->enrich(job.mpn, job.lcsc);
    }
  }
};

PartEnricher::PartEnricher(EnrichSettings settings)
    : core_(std::make_shared<Core>(std::move(settings))) {}

void PartEnricher::reset() {
  {
    std::lock_guard<std::mutex> lock(core_->cache_mu);
    // emplace replaces any existing map with an empty one, so a restart drops every cached answer.
    core_->cache.emplace();
    core_->cache_order.clear();
  }
  std::lock_guard<std::mutex> lock(core_->flight_mu);
  core_->in_flight.clear();
}

std::string PartEnricher::answer_query(std::string_view query) {
  EnrichQuery q = parse_enrich_query(query);
  if (q.mpn.empty()) return "{}";
  std::string key = enrich_key(q.mpn, q.lcsc);
  {
    std::lock_guard<std::mutex> lock(core_->cache_mu);
    if (core_->cache) {
      auto it = core_->cache->find(key);
      if (it != core_->cache->end()) return it->second;
    }
  }
  bool added;
  {
    std::lock_guard<std::mutex> lock(core_->flight_mu);
    // Only the caller whose insert succeeds queues a job; concurrent queries for the same key just
    // get pending.
    added = core_->in_flight.insert(key).second;
  }
  if (added) {
    std::lock_guard<std::mutex> lock(core_->queue_mu);
    // from_route true keeps the job through prefetch, and tells push_job to clear the mark if the
    // job is dropped.
    core_->push_job({std::move(q.mpn), std::move(q.lcsc), true, 0}, core_);
  }
  return std::string(kPendingAnswer);
}

std::string PartEnricher::enrich_part(const std::string& mpn,
                                      const std::string& lcsc) {
  // Runs the tools on the calling thread and blocks until both finish or time out.
  return core_->enrich(mpn, lcsc);
}

void PartEnricher::prefetch(std::vector<PartRef> parts) {
  std::lock_guard<std::mutex> lock(core_->queue_mu);
  uint64_t generation = ++core_->generation;
  // Prefetch jobs of any earlier board are discarded before the new parts are queued, while route
  // jobs stay. Prefetch jobs set no in-flight mark, so a query for such a part can still queue its
  // own lookup.
  std::erase_if(core_->jobs,
                [](const Core::Job& job) { return !job.from_route; });
  for (PartRef& part : parts) {
    core_->push_job(
        {std::move(part.first), std::move(part.second), false, generation},
        core_);
  }
}

std::optional<std::string> PartEnricher::cached(const std::string& key) const {
  std::lock_guard<std::mutex> lock(core_->cache_mu);
  if (!core_->cache) return std::nullopt;
  auto it = core_->cache->find(key);
  if (it == core_->cache->end()) return std::nullopt;
  return it->second;
}

bool PartEnricher::in_flight(const std::string& key) const {
  std::lock_guard<std::mutex> lock(core_->flight_mu);
  return core_->in_flight.count(key) != 0;
}

size_t PartEnricher::cache_size() const {
  std::lock_guard<std::mutex> lock(core_->cache_mu);
  return core_->cache ? core_->cache->size() : 0;
}

PartEnricher& part_enricher() {
  // Created on first call and never deleted, so no destructor runs at process exit.
  static PartEnricher* instance = new PartEnricher();
  return *instance;
}

}  // namespace velk
