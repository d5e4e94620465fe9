// Test support for the live server: starts the built binary as
// `velk-layview serve --port <free loopback port>` in its own process,
// waits until it announces itself, and always stops it by its pid. Also a
// raw HTTP exchange over a plain socket for requests no client library
// would send (garbage, short bodies, odd methods).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace velk::testing {

// A free TCP port on 127.0.0.1 (bound once and released).
uint16_t free_loopback_port();

class ServerProcess {
 public:
  // Starts `serve --port P` plus `extra_args`, with the port-forward alias at
  // 127.0.0.1, the layer-export service unreachable, and `env` (NAME=VALUE)
  // on top. Waits up to `ready_within` for the start-up line.
  explicit ServerProcess(
      std::vector<std::string> extra_args = {},
      std::vector<std::string> env = {},
      std::chrono::milliseconds ready_within = std::chrono::seconds(60));
  ~ServerProcess();  // kills the process by pid if it still runs
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Waits for the process to end by itself; its exit status, or nullopt
  // when it still runs after `within`.
  std::optional<int> wait_exit(std::chrono::milliseconds within);
  bool running();

  std::string out() const;
  std::string err() const;

 private:
  bool start(const std::vector<std::string>& args,
             const std::vector<std::string>& env,
             std::chrono::milliseconds ready_within);

  TempDir dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::optional<int> status_;
};

struct HttpReply {
  int status = 0;  // 0: no reply
  std::string content_type;
  std::string body;
  std::string head;  // status line and headers
};

// One request with the HTTP client library (no Origin header unless given).
HttpReply http_get(uint16_t port, const std::string& target);
HttpReply http_post(uint16_t port, const std::string& target,
                    const std::string& body,
                    const std::string& content_type = "application/json");
// Any method, optional Origin.
HttpReply http_send(uint16_t port, const std::string& method,
                    const std::string& target, const std::string& body,
                    const std::optional<std::string>& origin = std::nullopt);

// Writes `bytes` to a fresh connection, optionally half-closes, and reads
// until the peer closes, the reply ends with `until` (when not empty), or
// `within` passes.
std::string raw_exchange(uint16_t port, const std::string& bytes,
                         std::chrono::milliseconds within,
                         bool half_close = true, const std::string& until = "");

}  // namespace velk::testing
