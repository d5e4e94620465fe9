// Clients of the live server (`ui`, `health`) and self-install (`install`).
// `ui` and `health` report on standard output and always succeed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/result.h"

namespace velk {

Result<void> run_ui(const std::string& action,
                    const std::optional<std::string>& arg,
                    const std::string& ty, uint16_t port);
Result<void> run_health(uint16_t port);
Result<void> run_install();

}  // namespace velk
