/*
 * Runs queued jobs on a fixed set of detached threads that share one Shared block through a
 * shared_ptr, so the block outlives the pool object while any worker still holds it. enqueue
 * appends a job and wakes one worker. shutdown sets stopping, wakes every worker and waits up to
 * stop_wait for alive to reach zero.
 */
#include "server/connection_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velk {

struct ConnectionPool::Shared {
  std::mutex mu;
  std::condition_variable work_cv;
  std::condition_variable idle_cv;
  std::deque<std::function<void()>> jobs;
  size_t alive = 0;
  bool stopping = false;
};

namespace {

void worker(std::shared_ptr<ConnectionPool::Shared> shared) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(shared->mu);
      shared->work_cv.wait(
          lock, [&] { return !shared->jobs.empty() || shared->stopping; });
      // Reached only when stopping is set and the queue is empty, so jobs queued before shutdown
      // still run; each exiting worker lowers alive and wakes shutdown.
      if (shared->jobs.empty()) {
        --shared->alive;
        shared->idle_cv.notify_all();
        return;
      }
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    job();
  }
}

}  // namespace

ConnectionPool::ConnectionPool(size_t threads,
                               std::chrono::milliseconds stop_wait)
    : shared_(std::make_shared<Shared>()), stop_wait_(stop_wait) {
  shared_->alive = threads;
  for (size_t i = 0; i < threads; ++i) std::thread(worker, shared_).detach();
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(shared_->mu);
    shared_->jobs.push_back(std::move(job));
  }
  shared_->work_cv.notify_one();
}

void ConnectionPool::shutdown() {
  std::unique_lock<std::mutex> lock(shared_->mu);
  if (!shared_->stopping) {
    shared_->stopping = true;
    shared_->work_cv.notify_all();
  }
  shared_->idle_cv.wait_for(lock, stop_wait_,
                            [&] { return shared_->alive == 0; });
}

}  // namespace velk
