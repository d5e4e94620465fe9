#include "enrich/tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "util/text_format.h"

extern char** environ;

namespace velk {
namespace {

// What the waiting caller and the runner thread share.
struct ToolRun {
  std::mutex mu;
  std::condition_variable done_cv;
  bool done = false;    // the runner has its answer
  bool exited = false;  // the child has ended (not yet necessarily reaped)
  pid_t pid = -1;
  std::optional<std::string> output;
};

// Starts the child with its standard output on `out_fd`; -1 on failure.
pid_t spawn_tool(const std::string& program,
                 const std::vector<std::string>& args, int out_fd) {
  std::vector<std::string> argv_strings;
  argv_strings.reserve(args.size() + 1);
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Listening and client sockets of the server must not live on in a tool
  // that outlasts the request that started it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(),
                          environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runner thread body: drains the pipe, waits for the child, reports.
void collect(std::shared_ptr<ToolRun> run, pid_t pid, int read_fd) {
  std::string out;
  bool overflow = false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(read_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() + static_cast<size_t>(n) > kMaxToolOutput) {
      overflow = true;
      out.clear();
      out.shrink_to_fit();
    }
    if (!overflow) out.append(buf, static_cast<size_t>(n));
  }
  ::close(read_fd);

  siginfo_t info{};
  while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(run->mu);
    run->exited = true;  // from here on the caller no longer signals the pid
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<std::string> answer;
  if (!overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    answer = utf8_lossy(out);
  }
  {
    std::lock_guard<std::mutex> lock(run->mu);
    run->output = std::move(answer);
    run->done = true;
  }
  run->done_cv.notify_all();
}

}  // namespace

std::optional<std::string> run_tool(const std::string& program,
                                    const std::vector<std::string>& args,
                                    std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  pid_t pid = spawn_tool(program, args, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return std::nullopt;
  }

  auto run = std::make_shared<ToolRun>();
  run->pid = pid;
  std::thread(collect, run, pid, fds[0]).detach();

  std::unique_lock<std::mutex> lock(run->mu);
  if (run->done_cv.wait_until(lock, deadline, [&] { return run->done; })) {
    return std::move(run->output);
  }
  if (!run->exited) ::kill(-pid, SIGKILL);
  return std::nullopt;
}

}  // namespace velk
