// The `ui` and `health` command-line clients: what they send, and the lines
// they print against a server, against none, and against a failing one.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/live_server_support.h"

namespace velk::testing {
namespace {

// An in-process HTTP server that records the requests it gets and answers
// every one with `status`.
class RecordingServer {
 public:
  // Every GET or POST, on any path, is recorded under the mutex. It is answered with the fixed
  // status and a JSON body that has leading spaces and a trailing newline, which the health test
  // expects to see trimmed.
  explicit RecordingServer(int status) {
    auto record = [this, status](const httplib::Request& req,
                                 httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back({req.method, req.path, req.body,
                       req.get_header_value("Content-Type"),
                       req.get_header_value("Host"), req.has_header("Origin")});
      res.status = status;
      res.set_content("  {\"name\":\"x\"}\n", "application/json");
    };
    http_.Get(".*", record);
    http_.Post(".*", record);
    // Binding before the thread starts makes port() valid as soon as the constructor returns;
    // listen_after_bind then serves on that socket.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return, so the join does not wait forever.
  ~RecordingServer() {
    http_.stop();
    thread_.join();
  }
  uint16_t port() const { return static_cast<uint16_t>(port_); }

  struct Seen {
    std::string method, path, body, content_type, host;
    bool origin;
  };
  // Swapping in an empty vector means each call returns only the requests seen since the previous
  // call.
  std::vector<Seen> take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(seen_, {});
  }

 private:
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<Seen> seen_;
};

TEST(UiClient, SendsOneRequestPerAction) {
  RecordingServer server(200);
  std::string port = std::to_string(server.port());
  std::string host = "127.0.0.1:" + port;
  struct Case {
    std::vector<std::string> args;
    std::string path, body;
  };
  // A bare toast sends an empty message with type info, and quotes and newlines in a message are
  // escaped. Fit ignores extra words and --type, and net without a name sends an empty arg.
  const std::vector<Case> cases = {
      {{"toast"}, "/ui/toast", R"({"message":"","type":"info"})"},
      {{"toast", "done", "--type", "warn"},
       "/ui/toast",
       R"({"message":"done","type":"warn"})"},
      {{"toast", "say \"hi\"\n"},
       "/ui/toast",
       R"({"message":"say \"hi\"\n","type":"info"})"},
      {{"fit", "extra", "--type", "error"}, "/ui/cmd", R"({"action":"fit"})"},
      {{"clear"}, "/ui/cmd", R"({"action":"clear"})"},
      {{"net"}, "/ui/cmd", R"({"action":"net","arg":""})"},
      {{"net", "/GND"}, "/ui/cmd", R"({"action":"net","arg":"/GND"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.body);
    std::vector<std::string> args{"ui"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--port", port});
    RunResult run = run_velk(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "OK: ui " + c.args[0] +
                           " sent to http://127.0.0.1:" + port + "\n");
    std::vector<RecordingServer::Seen> seen = server.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, c.path);
    EXPECT_EQ(seen[0].body, c.body);
    EXPECT_EQ(seen[0].content_type, "application/json");
    EXPECT_EQ(seen[0].host, host);
    EXPECT_FALSE(seen[0].origin);
  }

  // Unknown actions (the comparison is case-sensitive) send nothing.
  for (std::string action : {"Fit", "toast2", ""}) {
    // An unknown action still exits with status 0; the error and the hint go to standard output.
    RunResult run = run_velk({"ui", action, "--port", port});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ERROR: unknown ui action '" + action +
                           "'\nHint: use one of: toast <msg> | fit | net "
                           "<name> | clear\n");
  }
  // None of the three unknown actions reached the server.
  EXPECT_TRUE(server.take().empty());
}

TEST(UiClient, ReportsAnUnreachableOrFailingServer) {
  RecordingServer failing(500);
  // free_loopback_port closes the socket it chose, so nothing listens there. A refused connection
  // and a 500 answer produce the same message.
  uint16_t nobody = free_loopback_port();
  for (uint16_t port : {nobody, failing.port()}) {
    std::string p = std::to_string(port);
    RunResult run = run_velk({"ui", "fit", "--port", p});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ERROR: could not reach the viewer server on port " + p +
                           "\nHint: start it with `velk-layview serve --port " +
                           p + " &`\n");
  }
}

TEST(HealthClient, ReportsTheServerVersionOrItsAbsence) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  std::string p = std::to_string(server.port());
  RunResult up = run_velk({"health", "--port", p});
  EXPECT_EQ(up.status, 0);
  EXPECT_EQ(up.out,
            "OK: velk-layview healthy on port " + p +
                " ({\"name\":\"velk-layview\",\"version\":\"0.4.1\"})\n");

  // The body is shown trimmed.
  RecordingServer answering(200);
  // The padded reply of two spaces, the JSON and a newline appears in the output as the bare JSON.
  std::string a = std::to_string(answering.port());
  EXPECT_EQ(run_velk({"health", "--port", a}).out,
            "OK: velk-layview healthy on port " + a + " ({\"name\":\"x\"})\n");
  std::vector<RecordingServer::Seen> seen = answering.take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  // The health check is a single GET of /version.
  EXPECT_EQ(seen[0].path, "/version");

  RecordingServer not_found(404);
  // A 404 answer counts as no server, just as an unused port does; both still exit with status 0.
  for (uint16_t port : {free_loopback_port(), not_found.port()}) {
    std::string q = std::to_string(port);
    RunResult down = run_velk({"health", "--port", q});
    EXPECT_EQ(down.status, 0);
    EXPECT_EQ(down.out,
              "ERROR: no velk-layview server responding on port " + q +
                  "\nHint: start it with `velk-layview serve --port " + q +
                  " &`\n");
  }
}

TEST(UiClient, DrivesARunningServer) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  std::string p = std::to_string(server.port());
  run_velk({"ui", "toast", "built", "--type", "success", "--port", p});
  run_velk({"ui", "net", "GND", "--port", p});
  // The pulled state groups commands and toasts by kind, so the toast sent first appears under
  // toasts and the net command under cmds.
  EXPECT_EQ(http_get(server.port(), "/ui/pull").body,
            R"({"cmds":[{"action":"net","arg":"GND"}],)"
            R"("toasts":[{"message":"built","type":"success"}]})");
}

}  // namespace
}  // namespace velk::testing
