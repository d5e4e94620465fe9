// Diagnostics: whole lines on standard error, each written with one call so
// that lines from different threads never interleave.
#pragma once

#include <string_view>

namespace velk {

// Writes `line` and a line end to standard error.
void print_diagnostic(std::string_view line);

// Writes `line` and a line end to standard output and flushes it.
void print_line(std::string_view line);

}  // namespace velk
