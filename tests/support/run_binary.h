// Test support: runs the built velk-layview binary (or any program) with an
// argument vector and captures its exit status, standard output and error.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::testing {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// The current environment with `env` (NAME=VALUE entries) laid over it: an
// entry replaces the variable of the same name, and "NAME" alone removes it.
std::vector<std::string> merged_environment(
    const std::vector<std::string>& env);

// Runs `program` with `args` (not including argv[0]) and the current
// environment plus `env` (NAME=VALUE entries, which override). Waits for it.
RunResult run_program(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// Runs the velk-layview binary under test.
RunResult run_velk(const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});

// A fresh directory under the test temp dir, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Reads a whole file; empty when missing.
std::string slurp(const std::string& path);

// The number of (possibly overlapping) occurrences of `needle` in `text`.
size_t count_occurrences(std::string_view text, std::string_view needle);

// The shared real-board directory ("" when absent) and Debian's kicad-demos.
std::string shared_boards_dir();
std::string kicad_demos_dir();

// Every file with `extension` (".kicad_pcb", ".kicad_sch") under
// kicad-demos and the shared collection's kicad directory, sorted; the
// directories that are absent add none.
std::vector<std::string> real_kicad_files(const std::string& extension);

}  // namespace velk::testing
