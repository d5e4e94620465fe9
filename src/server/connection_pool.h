// The worker threads of the HTTP listener: each accepted connection is read,
// parsed and answered on one of a fixed number of threads. Several threads
// mean that a browser's idle keep-alive connection occupies one of them and
// never stands in the way of a command-line client; the route handlers
// themselves still run one at a time (live_server.cpp holds one lock).
//
// Stopping waits a bounded time for the workers and then leaves the stragglers
// (a client that keeps a connection open) to end with the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include <httplib.h>

namespace velk {

class ConnectionPool : public httplib::TaskQueue {
 public:
  ConnectionPool(size_t threads, std::chrono::milliseconds stop_wait);
  ~ConnectionPool() override;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;  // also held by every worker
  std::chrono::milliseconds stop_wait_;
};

}  // namespace velk
