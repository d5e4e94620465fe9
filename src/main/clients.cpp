#include "main/clients.h"

namespace velk {

Result<void> run_ui(const std::string&, const std::optional<std::string>&,
                    const std::string&, uint16_t) {
  return Error("ui is not available yet");
}

Result<void> run_health(uint16_t) {
  return Error("health is not available yet");
}

Result<void> run_install() { return Error("install is not available yet"); }

}  // namespace velk
