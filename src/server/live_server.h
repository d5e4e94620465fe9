// The live application server: shows the current board in the browser and
// lets people and agents drive it over HTTP (load boards, toasts, commands,
// evaluations, console mirror, part enrichment).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace velk {

// Renders `text` and makes it the server's current board, named `name`.
Result<void> load_board(std::string name, std::string_view text);

// Serves on `port` until POST /shutdown; an error when the port cannot be
// bound.
Result<void> run_server(uint16_t port);

}  // namespace velk
