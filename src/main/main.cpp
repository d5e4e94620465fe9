// velk-layview: PCB layouts to identity-tagged SVG, embed pages and a live
// browser view. This file only parses the command line and dispatches.
#include <csignal>

#include "main/cli.h"
#include "main/commands.h"

int main(int argc, char** argv) {
  // A write to a closed connection or pipe fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  auto parsed = velk::parse_command_line(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return velk::run_command(std::get<velk::Cli>(parsed));
}
