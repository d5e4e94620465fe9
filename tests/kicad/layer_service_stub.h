// A stand-in layer-export service for the client's tests: an HTTP server on
// 127.0.0.1 (free port) in a thread of the test process that records every
// request and answers through a handler the test supplies.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velk::testing {

class StubService {
 public:
  struct Request {
    std::string target;  // path and query as sent
    std::string content_type;
    std::string body;
  };
  // Called with the requested layer ("layers" query value).
  using Handler =
      std::function<void(const std::string& layer, httplib::Response& res)>;

  explicit StubService(Handler handler) : handler_(std::move(handler)) {
    server_.Post(
        ".*", [this](const httplib::Request& req, httplib::Response& res) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(Request{
                req.target, req.get_header_value("Content-Type"), req.body});
          }
          handler_(req.get_param_value("layers"), res);
        });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  ~StubService() {
    release();
    server_.stop();
    thread_.join();
  }

  StubService(const StubService&) = delete;
  StubService& operator=(const StubService&) = delete;

  std::string base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }
  int port() const { return port_; }

  std::vector<Request> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // The requested layers, in arrival order.
  std::vector<std::string> layers() {
    std::vector<std::string> names;
    for (const Request& r : requests()) {
      names.push_back(r.target.substr(r.target.find('=') + 1));
    }
    return names;
  }

  // Blocks a handler until the stub is released (at the latest when it is
  // destroyed) or `limit` has passed; true when released.
  bool wait_released(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, limit, [this] { return released_; });
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
  std::vector<Request> requests_;
};

}  // namespace velk::testing
