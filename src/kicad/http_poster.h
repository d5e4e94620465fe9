// HttpPoster: POSTs a body to routes under one base address, with one time
// limit over each whole exchange (connecting, sending and reading together).
//
// The layer-export service is asked once per board layer with the same board
// text, so the poster keeps one client (with its TLS context for https)
// across requests and streams the caller's buffer as the request body
// instead of copying it into every request. Every request uses a connection
// of its own: a kept-alive connection the server has meanwhile dropped would
// cost a layer.
//
// The per-operation time-outs of the HTTP library restart on every byte that
// moves, so a server that trickles its reply could hold a request forever; a
// watchdog therefore shuts the connection down once the limit has passed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace httplib {
class Client;
}

namespace velk {

class HttpPoster {
 public:
  // `base_address` is "http://host[:port][/prefix]" or the https form. An
  // address that does not have that shape makes every post fail with an
  // "invalid address" error.
  HttpPoster(std::string_view base_address,
             std::chrono::milliseconds time_limit);
  ~HttpPoster();
  HttpPoster(const HttpPoster&) = delete;
  HttpPoster& operator=(const HttpPoster&) = delete;

  // POSTs `body` with the given content type to the base address followed by
  // `route` (which starts with "/"). Returns the reply body when the exchange
  // completed within the time limit with a status below 400, otherwise an
  // error naming what went wrong. `body` must stay alive during the call.
  Result<std::string> post(std::string_view route, std::string_view body,
                           std::string_view content_type);

 private:
  std::unique_ptr<httplib::Client> client_;  // null for an invalid address
  std::string path_prefix_;                  // "" or "/prefix" (no trailing /)
  std::string address_;                      // as given, for error texts
  std::chrono::milliseconds time_limit_;
};

}  // namespace velk
