// The parsed command line: exactly one subcommand with its option values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace velk {

struct Render {
  std::string file;
  std::string out;
  bool meta = false;
  std::optional<std::string> base;
};

struct Embed {
  std::string file;
  std::optional<std::string> out;
  std::optional<std::string> base;
};

struct RenderSch {
  std::string file;
  std::string out;
  bool meta = false;
};

struct Serve {
  std::optional<std::string> file;
  uint16_t port = 8784;
};

struct Ui {
  std::string action;
  std::optional<std::string> arg;
  std::string ty = "info";
  uint16_t port = 8784;
};

struct Health {
  uint16_t port = 8784;
};

struct Install {};

struct Cli {
  std::variant<Render, Embed, RenderSch, Serve, Ui, Health, Install> command;
};

inline constexpr const char* kProgramName = "velk-layview";
inline constexpr const char* kVersion = "0.4.1";
inline constexpr uint16_t kDefaultPort = 8784;

// Parses argv. Returns the Cli, or the exit status when the parser already
// answered (help or version: 0; usage error or empty command line: 2).
std::variant<Cli, int> parse_command_line(int argc, char** argv);

}  // namespace velk
