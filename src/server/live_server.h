// The live application server: shows the current board in the browser and
// lets people and agents drive it over HTTP (load boards, toasts, commands,
// evaluations, console mirror, part enrichment).
//
// Connections are accepted and parsed on a small pool of threads; requests
// are routed one at a time under a single lock (routes.h). Bodies are capped
// at kMaxRequestBody (enough for a 100 MB board posted as JSON text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace velk {

inline constexpr size_t kMaxRequestBody = size_t{256} << 20;
inline constexpr size_t kConnectionThreads = 64;

// Renders `text` and makes it the server's current board, named `name`;
// queues the enrichment of its parts.
Result<void> load_board(std::string name, std::string_view text);

// Serves on 0.0.0.0:`port` until POST /shutdown; an error "bind {port}:
// {reason}" when the port cannot be bound. Port 0 serves on a free port,
// announced in the start-up line.
Result<void> run_server(uint16_t port);

}  // namespace velk
