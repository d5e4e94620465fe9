/*
 * Both streams get the line and its line end in one fwrite, then a flush, so each line leaves the
 * process whole.
 */
#include "util/diagnostics.h"

#include <cstdio>
#include <string>

namespace velk {
namespace {

void write_line(std::FILE* stream, std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void print_diagnostic(std::string_view line) { write_line(stderr, line); }

void print_line(std::string_view line) { write_line(stdout, line); }

}  // namespace velk
