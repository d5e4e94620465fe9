// Start, stop and survival of the live server: shutdown, bind failures,
// start-up loads, port-forward registration, and clients that misbehave.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/live_server_support.h"

namespace velk::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 (`any` for 0.0.0.0); -1 on failure.
int listen_on(uint16_t port, bool any = false, int backlog = 16) {
  // SO_REUSEADDR lets a port be bound again while earlier connections on it linger in TIME_WAIT,
  // as happens with the fixed agent port bound repeatedly below.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(any ? INADDR_ANY : INADDR_LOOPBACK);
  // A failed bind or listen closes the socket, so callers only need to check for -1.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ServerLifecycle, ShutdownAnswersThenServeReturnsZero) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  // Readiness is announced on standard error, and a clean run writes nothing else there or to
  // standard output.
  EXPECT_EQ(server.err(), "[velk-layview] serving on http://127.0.0.1:" +
                              std::to_string(server.port()) + "\n");
  HttpReply reply = http_post(server.port(), "/shutdown", "");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/json");
  EXPECT_EQ(reply.body, "{\"ok\":true}");
  // The shutdown request must make serve exit with status 0 within five seconds.
  EXPECT_EQ(server.wait_exit(seconds(5)), 0);
  EXPECT_EQ(server.out(), "");
}

TEST(ServerLifecycle, ShutdownWithoutContentLengthIsAnsweredAtOnce) {
  // A POST without Content-Length has no body; waiting for one would hang
  // the client until its own time-out.
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  auto start = Clock::now();
  // raw_exchange stops as soon as the reply ends in the JSON body, so the two-second bound does
  // not include waiting for the server to close the connection.
  std::string reply = raw_exchange(
      server.port(), "POST /shutdown HTTP/1.1\r\nHost: x\r\n\r\n", seconds(5),
      /*half_close=*/false, "{\"ok\":true}");
  EXPECT_LT(Clock::now() - start, seconds(2));
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
  EXPECT_TRUE(reply.ends_with("{\"ok\":true}")) << reply;
  EXPECT_EQ(server.wait_exit(seconds(5)), 0);
}

TEST(ServerLifecycle, PortInUseIsABindError) {
  // Held by another live server, and by a plain socket on 0.0.0.0.
  ServerProcess first;
  ASSERT_TRUE(first.ready()) << first.err();
  uint16_t taken = free_loopback_port();
  int holder = listen_on(taken, /*any=*/true);
  ASSERT_GE(holder, 0);
  for (uint16_t port : {first.port(), taken}) {
    std::string p = std::to_string(port);
    RunResult run =
        run_velk({"serve", "--port", p}, {"VELK_PORT_FORWARD_HOST=127.0.0.1"});
    EXPECT_EQ(run.status, 1);
    // Both holders must give the same message, exit status 1 and an empty standard error; 98 is
    // the Linux errno for an address in use.
    EXPECT_EQ(run.out, "ERROR: bind " + p +
                           ": Address already in use (os error 98)\n"
                           "Hint: check the file path / arguments; run "
                           "`velk-layview --help`\n");
    EXPECT_EQ(run.err, "");
  }
  ::close(holder);
  // The failed attempts must leave the first server running.
  EXPECT_TRUE(first.running());
}

TEST(ServerLifecycle, StartupLoadIsTheFirstState) {
  TempDir dir;
  std::string path = dir.file("demo.board.kicad_pcb");
  // This minimal board text is enough for the server to load at start-up.
  std::ofstream(path) << "(kicad_pcb (version 20221018) (generator pcbnew))";
  ServerProcess server({"--file", path});
  ASSERT_TRUE(server.ready()) << server.err();
  EXPECT_EQ(server.out(), "OK: loaded " + path + "\n");
  std::string state = http_get(server.port(), "/state").body;
  // The state name drops only the .kicad_pcb suffix and keeps the inner dot of demo.board.
  EXPECT_TRUE(state.starts_with("{\"name\":\"demo.board\",\"svg\":\"<svg"))
      << state.substr(0, 100);

  // With port 0 and a missing file, serve exits with status 1 and reports the read error on
  // standard output.
  RunResult missing =
      run_velk({"serve", "--file", dir.file("none.kicad_pcb"), "--port", "0"},
               {"VELK_PORT_FORWARD_HOST=127.0.0.1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.out.starts_with("ERROR: read " +
                                      dir.file("none.kicad_pcb") + "\n"));
}

// Connections accepted on the port-forward port, with everything each sent.
class ForwardAgent {
 public:
  // Port 47084 may still be held by another agent, so the bind is retried every 50 ms for up to 20
  // seconds; ok() reports whether it succeeded.
  explicit ForwardAgent(bool read) : read_(read) {
    auto deadline = Clock::now() + seconds(20);
    while ((fd_ = listen_on(47084)) < 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (fd_ >= 0) thread_ = std::thread([this] { run(); });
  }
  // Setting stop_ lets run() leave within one 20 ms poll. Held connections are closed only after
  // the join, once run() no longer touches held_.
  ~ForwardAgent() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : held_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Returns a copy taken under the lock, so callers can loop over it while run() keeps appending.
  std::vector<std::string> messages() {
    std::lock_guard<std::mutex> lock(mu_);
    return messages_;
  }

 private:
  // Connections are handled one at a time. A reading agent drains each one until the peer closes,
  // an error occurs or 2 s pass without data, then records everything received, even if empty.
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // In non-reading mode the connection stays open until the destructor, and whatever the
      // sender writes gets no answer.
      if (!read_) {
        held_.push_back(c);  // accepted, never read
        continue;
      }
      std::string data;
      char buf[4096];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
      }
      ::close(c);
      std::lock_guard<std::mutex> lock(mu_);
      messages_.push_back(data);
    }
  }

  bool read_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> held_;
  std::mutex mu_;
  std::vector<std::string> messages_;
};

// Builds the exact bytes of a port-forward request, so the test can compare them with what the
// agent receives.
std::string forward_request(const std::string& body) {
  return "POST /port-forward HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// One test for everything on the fixed agent port, so that no two tests
// compete for it.
TEST(PortForward, RegistersAndWithdrawsWithinItsBounds) {
  {
    ForwardAgent agent(/*read=*/true);
    ASSERT_TRUE(agent.ok()) << "port 47084 is busy";
    ServerProcess server;
    ASSERT_TRUE(server.ready()) << server.err();
    std::string p = std::to_string(server.port());
    // Shutting down straight away should still produce a register message at start and an
    // unregister message at exit.
    http_post(server.port(), "/shutdown", "");
    ASSERT_EQ(server.wait_exit(seconds(5)), 0);
    std::string reg = forward_request(
        "{\"port\":" + p +
        ",\"action\":\"register\",\"name\":\"velk-layview\",\"reason\":"
        "\"Interactive PCB layout view (AI-drivable)\",\"expose\":"
        "\"internal\"}");
    std::string unreg =
        forward_request("{\"port\":" + p + ",\"action\":\"unregister\"}");
    // The fixed text of the register body is 124 characters and that of the unregister body is 31,
    // so for port 41234 the lengths are 129 and 36.
    EXPECT_NE(reg.find("Content-Length: " + std::to_string(124 + p.size())),
              std::string::npos);
    EXPECT_NE(unreg.find("Content-Length: " + std::to_string(31 + p.size())),
              std::string::npos);
    auto deadline = Clock::now() + seconds(5);
    bool seen_reg = false, seen_unreg = false;
    // Messages are checked every 20 ms, for up to five seconds, until both exact requests have
    // arrived.
    while (Clock::now() < deadline && !(seen_reg && seen_unreg)) {
      std::this_thread::sleep_for(milliseconds(20));
      // Other servers started by parallel tests may register here too.
      for (const std::string& m : agent.messages()) {
        seen_reg = seen_reg || m == reg;
        seen_unreg = seen_unreg || m == unreg;
      }
    }
    EXPECT_TRUE(seen_reg);
    EXPECT_TRUE(seen_unreg);
  }
  {
    // An agent that accepts and never reads does not hold the server up.
    ForwardAgent agent(/*read=*/false);
    ASSERT_TRUE(agent.ok());
    ServerProcess server;
    ASSERT_TRUE(server.ready()) << server.err();
    // Shutdown with an agent that never reads must finish within 1.5 s.
    auto start = Clock::now();
    http_post(server.port(), "/shutdown", "");
    EXPECT_EQ(server.wait_exit(seconds(5)), 0);
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
  }
  {
    // An agent whose accept queue is full: the connect attempt hangs and
    // is given up after 800 ms.
    int fd = -1;
    auto deadline = Clock::now() + seconds(20);
    // This listener has a backlog of 0, and nothing ever accepts on it, so the four connects below
    // are left waiting in its queue.
    while ((fd = listen_on(47084, false, 0)) < 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_GE(fd, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
      // Non-blocking, so connect returns at once instead of waiting on a queue nobody drains.
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(47084);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers.push_back(c);
    }
    ServerProcess server;
    ASSERT_TRUE(server.ready()) << server.err();
    std::this_thread::sleep_for(milliseconds(100));
    auto start = Clock::now();
    http_post(server.port(), "/shutdown", "");
    EXPECT_EQ(server.wait_exit(seconds(5)), 0);
    auto took = Clock::now() - start;
    // The limit allows for the 800 ms give-up plus the shutdown itself, and stays well under the
    // five-second wait.
    EXPECT_LT(took, milliseconds(1800));
    for (int c : fillers) ::close(c);
    ::close(fd);
  }
}

TEST(ServerRobustness, MisbehavingClientsLeaveItServing) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  // The abuses are raw binary bytes, a disconnect in the middle of the headers, a body shorter
  // than its Content-Length, a non-numeric Content-Length, an unknown method, a 20000-byte target
  // and 100000 NUL bytes.
  const std::vector<std::string> abuses = {
      "\x16\x03\x01\x02\x00garbage\r\n\r\n",
      "GET /state HTTP/1.1\r\nHost",  // disconnects mid-headers
      "POST /ui/toast HTTP/1.1\r\nHost: x\r\nContent-Length: "
      "100\r\n\r\n{\"mess",
      "POST /load HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n",
      "BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET " + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
      std::string(100000, '\0'),
  };
  for (const std::string& bytes : abuses) {
    // raw_exchange half-closes by default and waits up to 500 ms; after each abuse /version must
    // still answer 200.
    raw_exchange(port, bytes, milliseconds(500));
    EXPECT_EQ(http_get(port, "/version").status, 200);
  }
  // A client that leaves in the middle of a large answer.
  std::string svg(8 << 20, 'x');
  // 8 << 20 is 8388608 bytes, far more than the single 1024-byte recv below reads before the
  // client drops the connection.
  ASSERT_EQ(http_post(port, "/load", "{\"svg\":\"" + svg + "\"}").status, 200);
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              0);
    std::string get = "GET /state HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
    char buf[1024];
    // Reading a first chunk shows the answer had started before the client resets the connection.
    EXPECT_GT(::recv(fd, buf, sizeof buf, 0), 0);
    linger hard{1, 0};  // reset, not a graceful close
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
  }
  // The state reply adds 30 bytes of JSON around the stored svg, so a full-length body shows the
  // loaded document survived the three resets.
  EXPECT_EQ(http_get(port, "/state").body.size(), svg.size() + 30);

  // The short body never reached the router.
  EXPECT_EQ(http_get(port, "/ui/pull").body, R"({"cmds":[],"toasts":[]})");

  // A body over the cap is refused from its Content-Length alone.
  std::string big = raw_exchange(
      port,
      "POST /load HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\n",
      seconds(5), /*half_close=*/false);
  EXPECT_TRUE(big.starts_with("HTTP/1.1 413")) << big.substr(0, 40);

  // Connections left idle or stalled in a body do not block a client.
  std::vector<std::thread> stalled;
  // Odd threads send a whole GET and keep the connection open; even threads send one byte of a
  // promised 50-byte body. Each holds its connection for up to 3 s.
  for (int i = 0; i < 6; ++i) {
    stalled.emplace_back([port, i] {
      std::string bytes =
          i % 2 ? "GET /version HTTP/1.1\r\nHost: x\r\n\r\n"
                : "POST /console HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n"
                  "\r\n{";
      raw_exchange(port, bytes, seconds(3), /*half_close=*/false);
    });
  }
  // The 200 ms pause lets the six connections reach the server before the health client starts.
  std::this_thread::sleep_for(milliseconds(200));
  auto start = Clock::now();
  RunResult health = run_velk({"health", "--port", std::to_string(port)});
  // The health client must succeed within a second while those connections are still held open.
  EXPECT_LT(Clock::now() - start, seconds(1));
  EXPECT_TRUE(health.out.starts_with("OK: velk-layview healthy")) << health.out;
  for (std::thread& t : stalled) t.join();
  EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace velk::testing
