/*
 * Runs child programs for the tests through posix_spawnp, with standard input from /dev/null and
 * standard output and error redirected into files in a fresh TempDir, then waits for the child and
 * reads both files back into a RunResult. The child's environment is the current one with
 * merged_environment's overrides laid over it. TempDir makes a unique directory with mkdtemp and
 * removes it recursively on destruction. Small helpers read whole files, count substrings and list
 * KiCad sample files from fixed directories.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// The process environment, which merged_environment walks as its base.
extern char** environ;

namespace velk::testing {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// mkdtemp replaces the XXXXXX in place; when it fails the directory becomes "/tmp", which the
// destructor then leaves alone.
TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

// An override replaces a variable by name, and one without '=' removes the variable and is not
// added back. Example: with env {"PATH=/x","HOME"}, every entry except PATH and HOME is kept, and
// "PATH=/x" is appended at the end.
std::vector<std::string> merged_environment(
    const std::vector<std::string>& env) {
  std::vector<std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const std::string& o : env) {
      if (o.substr(0, o.find('=')) == name) overridden = true;
    }
    if (!overridden) merged.push_back(entry);
  }
  for (const std::string& o : env) {
    if (o.find('=') != std::string::npos) merged.push_back(o);
  }
  return merged;
}

RunResult run_program(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  // The capture directory, and with it the output files, outlives the child, since both files are
  // read back before return.
  TempDir capture;
  std::string out_path = capture.file("stdout");
  std::string err_path = capture.file("stderr");

  std::vector<std::string> env_strings = merged_environment(env);
  std::vector<char*> envp;
  // These pointers point into env_strings and argv_strings, which must stay alive until
  // posix_spawnp returns.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a child that reads input sees end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  RunResult result;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                          envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // When the spawn fails, the result keeps status -1 and empty output.
  if (rc != 0) return result;
  int wstatus = 0;
  // waitpid is called again whenever it returns an error, for example when a signal interrupts it.
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  // A child killed by a signal reports 128 plus the signal number, as a shell does; SIGKILL gives
  // 137.
  if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

RunResult run_velk(const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
  return run_program(VELK_BINARY, args, env);
}

std::string shared_boards_dir() {
  std::string dir = std::string(VELK_SHARED_DIR) + "/boards";
  return std::filesystem::is_directory(dir) ? dir : "";
}

// The search restarts one character after each match, so overlapping hits count: "aa" occurs twice
// in "aaa".
size_t count_occurrences(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

std::string kicad_demos_dir() { return "/usr/share/kicad/demos"; }

std::vector<std::string> real_kicad_files(const std::string& extension) {
  namespace fs = std::filesystem;
  std::vector<std::string> dirs = {kicad_demos_dir()};
  if (!shared_boards_dir().empty())
    dirs.push_back(shared_boards_dir() + "/kicad");
  std::vector<std::string> files;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    // The error_code form lets a missing directory end its loop with no files and no exception.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().extension() == extension) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velk::testing
