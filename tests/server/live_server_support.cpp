/*
 * Runs the velk binary as a child process for tests and talks to it over loopback. ServerProcess
 * picks a free port, spawns `serve` with standard output and error sent to files in its own
 * temporary directory, and counts the server as ready once standard error contains "serving on".
 * running() reaps the child without blocking and caches its exit status, which wait_exit and the
 * destructor rely on. The HTTP helpers go through httplib, while raw_exchange writes bytes
 * straight to a socket and collects whatever comes back.
 */
#include "server/live_server_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <httplib.h>

namespace velk::testing {
namespace {

int connect_loopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A failed request yields a default HttpReply. Otherwise head lists each header as "name: value"
// on its own line.
HttpReply to_reply(const httplib::Result& result) {
  HttpReply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.content_type = result->get_header_value("Content-Type");
  reply.body = result->body;
  for (const auto& [name, value] : result->headers) {
    reply.head += name + ": " + value + "\n";
  }
  return reply;
}

// Allows five seconds to connect and sixty to read; decompression is off, so bodies arrive exactly
// as the server sent them.
httplib::Client client(uint16_t port) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(5, 0);
  c.set_read_timeout(60, 0);
  c.set_decompress(false);
  c.set_url_encode(false);  // targets are sent exactly as written
  return c;
}

}  // namespace

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// is then closed, so another process can take the port before the caller binds it.
uint16_t free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

ServerProcess::ServerProcess(std::vector<std::string> extra_args,
                             std::vector<std::string> env,
                             std::chrono::milliseconds ready_within) {
  // A port taken between choosing and binding: try another.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    port_ = free_loopback_port();
    std::vector<std::string> args{"serve", "--port", std::to_string(port_)};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    if (start(args, env, ready_within)) break;
    // Only a bind failure is worth retrying with a new port; any other failure ends the attempts.
    if (err().find("bind ") == std::string::npos) break;
  }
}

bool ServerProcess::start(const std::vector<std::string>& args,
                          const std::vector<std::string>& env,
                          std::chrono::milliseconds ready_within) {
  std::vector<std::string> settings{"VELK_PORT_FORWARD_HOST=127.0.0.1",
                                    "KICAD_SERVICE_API=http://127.0.0.1:1"};
  settings.insert(settings.end(), env.begin(), env.end());
  std::vector<std::string> env_strings = merged_environment(settings);
  std::vector<char*> envp;
  // envp and argv hold pointers into env_strings and argv_strings, which must stay alive until
  // posix_spawn returns.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{VELK_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::string out_path = dir_.file("stdout");
  std::string err_path = dir_.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null. O_TRUNC makes each attempt overwrite the previous attempt's
  // output, so err() reflects only the current start.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int rc = ::posix_spawn(&pid_, VELK_BINARY, &actions, nullptr, argv.data(),
                         envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    return false;
  }
  // Clears any status cached from an earlier attempt, so running() watches the new child.
  status_.reset();
  auto deadline = std::chrono::steady_clock::now() + ready_within;
  while (std::chrono::steady_clock::now() < deadline) {
    // Polls every 10 ms. Start-up succeeds once the ready line appears, and fails as soon as the
    // child exits or the deadline passes.
    if (err().find("serving on") != std::string::npos) {
      ready_ = true;
      return true;
    }
    if (!running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The cached status makes later calls return false without another waitpid. A normal exit keeps
// its code, a signal gives 128 plus its number (SIGKILL, signal 9, gives 137), and a waitpid error
// gives -1.
bool ServerProcess::running() {
  if (pid_ < 0 || status_) return false;
  int wstatus = 0;
  pid_t r = ::waitpid(pid_, &wstatus, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) {
    status_ =
        WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  } else {
    status_ = -1;
  }
  return false;
}

// Returns nullopt if the child is still running at the deadline; otherwise it returns the status
// cached by running().
std::optional<int> ServerProcess::wait_exit(std::chrono::milliseconds within) {
  auto deadline = std::chrono::steady_clock::now() + within;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// A child that is still running is killed and then reaped, retrying waitpid when a signal
// interrupts it, so no zombie is left behind.
ServerProcess::~ServerProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string ServerProcess::out() const { return slurp(dir_.file("stdout")); }
std::string ServerProcess::err() const { return slurp(dir_.file("stderr")); }

HttpReply http_get(uint16_t port, const std::string& target) {
  return to_reply(client(port).Get(target));
}

HttpReply http_post(uint16_t port, const std::string& target,
                    const std::string& body, const std::string& content_type) {
  return to_reply(client(port).Post(target, body, content_type));
}

// Sends any method; Content-Type is set only for a non-empty body, and Origin only when one is
// given.
HttpReply http_send(uint16_t port, const std::string& method,
                    const std::string& target, const std::string& body,
                    const std::optional<std::string>& origin) {
  httplib::Request req;
  req.method = method;
  req.path = target;
  req.body = body;
  if (!body.empty()) req.set_header("Content-Type", "application/json");
  if (origin) req.set_header("Origin", *origin);
  return to_reply(client(port).send(req));
}

// Sends every byte unless the socket fails, half-closes if asked, then reads until the deadline
// passes, the peer closes or the reply ends with `until`; an empty `until` never stops the read
// early. Returns an empty string when the connection fails.
std::string raw_exchange(uint16_t port, const std::string& bytes,
                         std::chrono::milliseconds within, bool half_close,
                         const std::string& until) {
  int fd = connect_loopback(port);
  if (fd < 0) return "";
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n =
        ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (half_close) ::shutdown(fd, SHUT_WR);
  std::string reply;
  auto deadline = std::chrono::steady_clock::now() + within;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // Each poll waits only for the time that is left, so the whole read phase stays within
    // `within`.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
    if (!until.empty() && reply.ends_with(until)) break;
  }
  ::close(fd);
  return reply;
}

}  // namespace velk::testing
