// Toasts, view commands, the evaluation bridge and the console mirror, over
// HTTP against the built server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/live_server_support.h"

namespace velk::testing {
namespace {

// Answer to every toast, cmd, console and result post, including posts whose body is dropped.
constexpr char kOk[] = "{\"ok\":true}";
// Pull reply when both queues are empty; a pull drains both queues.
constexpr char kEmptyPull[] = R"({"cmds":[],"toasts":[]})";

TEST(UiChannel, ToastsAndCommandsAreDeliveredOnceInOrder) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  // Posts that queue nothing still answer ok.
  for (const std::string& body :
       {std::string(R"({"message":""})"), std::string("not json"),
        std::string(R"({"message":5})"), std::string("[1]"), std::string()}) {
    EXPECT_EQ(http_post(port, "/ui/toast", body).body, kOk) << body;
  }
  for (const std::string& body :
       {std::string(R"({"action":""})"), std::string(R"({"arg":"x"})"),
        std::string(R"({"action":7})"), std::string(R"(["fit"])"),
        std::string("{")}) {
    EXPECT_EQ(http_post(port, "/ui/cmd", body).body, kOk) << body;
  }
  EXPECT_EQ(http_get(port, "/ui/pull").body, kEmptyPull);

  http_post(port, "/ui/toast", R"({"message":"hi"})");
  http_post(port, "/ui/toast", R"({"type":"warn","message":"a\"b\u0001"})");
  http_post(port, "/ui/cmd", R"({"extra":1,"arg":"GND","action":"net"})");
  http_post(port, "/ui/cmd", R"({"action":"fit"})");
  HttpReply pull = http_get(port, "/ui/pull");
  EXPECT_EQ(pull.status, 200);
  EXPECT_EQ(pull.content_type, "application/json");
  EXPECT_EQ(
      pull.body,
      R"({"cmds":[{"action":"net","arg":"GND","extra":1},{"action":"fit"}],)"
      R"("toasts":[{"message":"hi","type":"info"},)"
      R"({"message":"a\"b\u0001","type":"warn"}]})");
  // The first pull emptied both queues, so nothing is delivered twice.
  EXPECT_EQ(http_get(port, "/ui/pull").body, kEmptyPull);
}

// Each queue holds at most 1000 entries: after 1005 toasts, t0 to t4 are gone and t5 is the oldest
// left.
TEST(UiChannel, QueuesDropTheOldestPastTheirCap) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  constexpr int kPosted = 1005;  // the cap is 1000 entries
  for (int i = 0; i < kPosted; ++i) {
    http_post(port, "/ui/toast",
              "{\"message\":\"t" + std::to_string(i) + "\"}");
    // The evaluation queue gets 1005 snippets with ids 1 to 1005; dropping the five oldest leaves
    // c5, id 6, at its head.
    http_post(port, "/eval", "{\"code\":\"c" + std::to_string(i) + "\"}");
  }
  std::string pull = http_get(port, "/ui/pull").body;
  EXPECT_EQ(pull.find("\"t4\""), std::string::npos);
  EXPECT_NE(pull.find("{\"message\":\"t5\",\"type\":\"info\"}"),
            std::string::npos);
  EXPECT_NE(pull.find("\"t1004\""), std::string::npos);
  // The oldest queued snippets were dropped too; ids are never reused.
  EXPECT_EQ(http_get(port, "/eval/pending").body, R"({"code":"c5","id":"6"})");
}

// Each POST /eval gets the next id as a string, even when the body is not JSON (its code then
// becomes ""); /eval/pending hands out snippets oldest first and answers {} when none are left.
TEST(EvalBridge, IdsQueueAndResultsRoundTrip) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  EXPECT_EQ(http_get(port, "/eval/pending").body, "{}");
  EXPECT_EQ(http_post(port, "/eval", R"({"code":"1+1"})").body,
            R"({"id":"1"})");
  EXPECT_EQ(http_post(port, "/eval", "garbage").body, R"({"id":"2"})");
  EXPECT_EQ(http_get(port, "/eval/pending").body, R"({"code":"1+1","id":"1"})");
  EXPECT_EQ(http_get(port, "/eval/pending").body, R"({"code":"","id":"2"})");
  EXPECT_EQ(http_get(port, "/eval/pending").body, "{}");

  EXPECT_EQ(http_get(port, "/eval/1").body, "{\"done\":false}");
  // The result body is stored as the JSON it parses to, and reading it does not consume it.
  EXPECT_EQ(http_post(port, "/eval/1/result", "42").body, kOk);
  EXPECT_EQ(http_get(port, "/eval/1").body, R"({"done":true,"result":42})");
  EXPECT_EQ(http_get(port, "/eval/1").body, R"({"done":true,"result":42})");
  // Any method reads a result; "+" and leading zeros name the same id.
  EXPECT_EQ(http_send(port, "PUT", "/eval/+01", "").body,
            R"({"done":true,"result":42})");
  // A second result replaces the first; objects come back with sorted keys.
  http_post(port, "/eval/1/result", R"({"b":[1,2],"a":"x"})");
  EXPECT_EQ(http_get(port, "/eval/1").body,
            R"({"done":true,"result":{"a":"x","b":[1,2]}})");

  // Results that are not stored: bad id, body not JSON, nested too deep.
  EXPECT_EQ(http_post(port, "/eval/abc/result", "1").body, kOk);
  EXPECT_EQ(http_post(port, "/eval/2/result", "not json").body, kOk);
  EXPECT_EQ(http_get(port, "/eval/2").body, "{\"done\":false}");
  // 200000 nested arrays: a result or command this deep is refused while still answering ok, and
  // the server must survive parsing it.
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  EXPECT_EQ(http_post(port, "/eval/2/result", deep).body, kOk);
  EXPECT_EQ(http_get(port, "/eval/2").body, "{\"done\":false}");
  EXPECT_EQ(
      http_post(port, "/ui/cmd", "{\"action\":\"x\",\"a\":" + deep + "}").body,
      kOk);
  // The deep command was dropped as well, so nothing is queued.
  EXPECT_EQ(http_get(port, "/ui/pull").body, kEmptyPull);
  // Ids keep counting.
  EXPECT_EQ(http_post(port, "/eval", "{}").body, R"({"id":"3"})");
  // Ids continue from 3 after the earlier snippets, even though results were dropped in between.
  EXPECT_TRUE(server.running());
}

TEST(ConsoleMirror, KeepsTheNewest500Lines) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  EXPECT_EQ(http_get(port, "/console").body, R"({"lines":[]})");
  EXPECT_EQ(http_post(port, "/console", "{}").body, kOk);
  EXPECT_EQ(http_post(port, "/console", "nonsense").body, kOk);
  http_post(port, "/console", R"({"level":"warn","msg":"a\nb"})");
  EXPECT_EQ(http_get(port, "/console").body,
            R"({"lines":["[log] ","[log] ","[warn] a\nb"]})");
  // Adds 498 lines, m3 to m500, so the mirror reaches 501 lines and must drop exactly one.
  for (int i = 3; i < 501; ++i) {
    http_post(port, "/console", "{\"msg\":\"m" + std::to_string(i) + "\"}");
  }
  std::string lines = http_get(port, "/console").body;
  EXPECT_TRUE(
      lines.starts_with(R"({"lines":["[log] ","[warn] a\nb","[log] m3",)"))
      << lines.substr(0, 80);
  EXPECT_TRUE(lines.ends_with(R"("[log] m500"]})"));
}

}  // namespace
}  // namespace velk::testing
