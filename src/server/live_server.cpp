#include "server/live_server.h"

namespace velk {

Result<void> load_board(std::string, std::string_view) { return Ok{}; }

Result<void> run_server(uint16_t) {
  return Error("the live server is not available yet");
}

}  // namespace velk
