// The live server's route table, talked to over HTTP on the built binary.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "server/live_server_support.h"

namespace velk::testing {
namespace {

// Content type that every JSON reply in these tests must carry exactly, with no charset suffix.
constexpr char kJson[] = "application/json";
// Body the server returns for every request that no route matches, whatever the method.
constexpr char kNotFound[] = "{\"error\":\"not found\"}";

// A small KiCad board: one footprint with a part number, one net.
constexpr char kTinyBoard[] =
    R"((kicad_pcb (version 20221018) (generator pcbnew)
  (layers (0 "F.Cu" signal) (31 "B.Cu" signal) (44 "Edge.Cuts" user))
  (net 0 "") (net 1 "GND")
  (gr_rect (start 0 0) (end 20 10) (layer "Edge.Cuts") (width 0.1))
  (footprint "R_0603" (layer "F.Cu") (at 5 5)
    (property "Reference" "R1") (property "Value" "10k")
    (property "MPN" "-not-a-part")
    (pad "1" smd rect (at 0 0) (size 1 1) (layers "F.Cu") (net 1 "GND"))))
)";

// Each static route must answer 200 with the exact compiled asset or version body, and only the
// HTML page may carry the script-src 'self' policy header; the "?x=1" case shows that a query
// string does not change which route matches.
TEST(LiveServerRoutes, ServesCompiledAssetsAndVersion) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  struct Case {
    std::string target;
    std::string content_type;
    std::string body;
    // Whether the reply head must contain the Content-Security-Policy line; true only for "/" and
    // "/index.html".
    bool page_policy;
  };
  const std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8", std::string(assets::page_html()), true},
      {"/index.html", "text/html; charset=utf-8",
       std::string(assets::page_html()), true},
      {"/viewer.js", "application/javascript", std::string(assets::viewer_js()),
       false},
      {"/favicon.svg", "image/svg+xml", std::string(assets::favicon_svg()),
       false},
      {"/version", kJson, R"({"name":"velk-layview","version":"0.4.1"})",
       false},
      {"/version?x=1", kJson, R"({"name":"velk-layview","version":"0.4.1"})",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HttpReply reply = http_get(server.port(), c.target);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, c.content_type);
    EXPECT_EQ(reply.body, c.body);
    // The policy is looked for as a plain substring of the raw status line and headers, so header
    // order does not matter but the exact spelling and spacing do.
    bool has_policy = reply.head.find(
                          "Content-Security-Policy: script-src "
                          "'self'") != std::string::npos;
    EXPECT_EQ(has_policy, c.page_policy) << reply.head;
  }
}

// Routes match on the exact method and path: no case folding ("/State"), no percent-decoding
// ("/st%61te") and no trailing-slash trimming; an evaluation id must be a number, so "/eval",
// "/eval/", "/eval/abc" and "/eval/-1" all miss, as does the overlong numeric id at the end. Each
// miss gets the same 404 JSON body.
TEST(LiveServerRoutes, UnmatchedMethodsAndPathsAnswerNotFound) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  struct Case {
    std::string method, target;
  };
  const std::vector<Case> cases = {
      {"GET", "/shutdown"},
      {"POST", "/state"},
      {"POST", "/"},
      {"GET", "/index.html/"},
      {"GET", "/st%61te"},
      {"GET", "/State"},
      {"PUT", "/ui/toast"},
      {"DELETE", "/version"},
      {"GET", "/nothing"},
      {"GET", "/eval"},
      {"GET", "/eval/"},
      {"GET", "/eval/abc"},
      {"GET", "/eval/1/result"},
      {"PATCH", "/eval/-1"},
      {"OPTIONS", "/"},
      {"GET", "/eval/18446744073709551616"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    // Empty body and no Origin header, so only routing decides the answer.
    HttpReply reply = http_send(server.port(), c.method, c.target, "");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.content_type, kJson);
    EXPECT_EQ(reply.body, kNotFound);
  }
  // HEAD reaches only the evaluation rules: the page is not found, and an
  // answer carries no body.
  EXPECT_EQ(http_send(server.port(), "HEAD", "/", "").status, 404);
  // HEAD on an evaluation id that has no result yet still answers 200, but with an empty body.
  HttpReply head = http_send(server.port(), "HEAD", "/eval/1", "");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  // GET /shutdown did not stop anything.
  EXPECT_TRUE(server.running());
  EXPECT_EQ(http_get(server.port(), "/version").status, 200);
}

// Cases run in order on one server, so each expected state assumes the loads before it; a load
// always answers ok, a missing name or svg becomes "", and meta keys come back sorted ("z","a"
// turns into "a","z").
TEST(LiveServerRoutes, ReadySvgLoadsReplaceTheState) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  HttpReply empty = http_get(port, "/state");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.content_type, kJson);
  EXPECT_EQ(empty.body, "{}");

  struct Case {
    std::string body;   // posted to /load
    std::string state;  // then GET /state
  };
  // The third case expects the second case's state because a body that fails to parse leaves the
  // board untouched.
  const std::vector<Case> cases = {
      {R"({"svg":"<svg/>"})", R"({"name":"","svg":"<svg/>","meta":{}})"},
      {R"({"name":"n\"1","svg":"<svg a=\"1\">\n</svg>","meta":{"z":1,"a":[true,null]}})",
       R"({"name":"n\"1","svg":"<svg a=\"1\">\n</svg>","meta":{"a":[true,null],"z":1}})"},
      // Not JSON: the board stays as it was.
      {"{not json",
       R"({"name":"n\"1","svg":"<svg a=\"1\">\n</svg>","meta":{"a":[true,null],"z":1}})"},
      // A board text that is no string falls back to the ready-SVG form.
      {R"({"kicadPcb":5,"name":"x"})", R"({"name":"x","svg":"","meta":{}})"},
      {R"({"meta":null})", R"({"name":"","svg":"","meta":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    HttpReply load = http_post(port, "/load", c.body);
    EXPECT_EQ(load.status, 200);
    EXPECT_EQ(load.body, "{\"ok\":true}");
    EXPECT_EQ(http_get(port, "/state").body, c.state);
    // A query string on /state must not change the answer.
    EXPECT_EQ(http_get(port, "/state?cache=no").body, c.state);
  }
}

// Loads a KiCad board text instead of a ready SVG: the server renders an SVG, names the board
// "board" when no name is given, and stores footprint data such as the reference R1 in the
// metadata object.
TEST(LiveServerRoutes, BoardTextLoadRendersAndNamesTheBoard) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  std::string text = kTinyBoard;
  std::string escaped;
  // JSON-escapes the board by hand: quotes and backslashes get a backslash and newlines become \n;
  // the tiny board has no other control characters, so nothing else needs escaping.
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  for (const auto& [body, name] :
       std::vector<std::pair<std::string, std::string>>{
           {"{\"kicadPcb\":\"" + escaped + "\"}", "board"},
           {"{\"name\":\"tiny\",\"kicadPcb\":\"" + escaped + "\"}", "tiny"}}) {
    HttpReply load = http_post(server.port(), "/load", body);
    EXPECT_EQ(load.status, 200);
    EXPECT_EQ(load.body, "{\"ok\":true}");
    std::string state = http_get(server.port(), "/state").body;
    EXPECT_TRUE(state.starts_with("{\"name\":\"" + name + "\",\"svg\":\"<svg"))
        << state.substr(0, 200);
    // The metadata goes in as an object, not as a string.
    size_t meta = state.rfind(",\"meta\":{");
    ASSERT_NE(meta, std::string::npos);
    EXPECT_NE(state.find("R1", meta), std::string::npos);
    // The closing brace of the metadata object followed by the brace of the whole state.
    EXPECT_TRUE(state.ends_with("}}"));
  }
}

TEST(LiveServerRoutes, ForeignOriginsAreRefused) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  std::string own = "http://127.0.0.1:" + std::to_string(port);
  const std::string toast = R"({"message":"x"})";
  for (const std::string& origin :
       {std::string("http://evil.example"), std::string("null"),
        std::string("http://127.0.0.1:1"), own + ".evil.example",
        std::string("http://localhost:") + std::to_string(port)}) {
    SCOPED_TRACE(origin);
    HttpReply post = http_send(port, "POST", "/ui/toast", toast, origin);
    EXPECT_EQ(post.status, 403);
    EXPECT_EQ(post.body, "{\"error\":\"forbidden\"}");
    EXPECT_EQ(http_send(port, "GET", "/state", "", origin).status, 403);
    // A refused POST /shutdown must not stop the server, which running() checks at the end.
    EXPECT_EQ(http_send(port, "POST", "/shutdown", "", origin).status, 403);
  }
  // The refused toasts were not queued, so the pull is still empty.
  EXPECT_EQ(http_get(port, "/ui/pull").body, R"({"cmds":[],"toasts":[]})");
  // The page's own requests are same-origin.
  EXPECT_EQ(http_send(port, "POST", "/ui/toast", toast, own).status, 200);
  // A toast posted without a type is queued with type "info".
  EXPECT_EQ(http_get(port, "/ui/pull").body,
            R"({"cmds":[],"toasts":[{"message":"x","type":"info"}]})");
  EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace velk::testing

namespace velk::testing {
namespace {

// Puts two fake tools first on the server's PATH; each script appends "$0 $*" to a log and prints
// canned JSON. The first lookup of a part answers {"pending":true} at once, and later lookups
// return the merged result: stock from the parts-search hits, a wiki URL built from owner and
// slug, and popularity 0.
TEST(LiveServerRoutes, EnrichAnswersAtOnceThenFromTheCache) {
  TempDir tools;
  std::string log = tools.file("calls");
  for (const auto& [name, json] :
       std::vector<std::pair<std::string, std::string>>{
           {"velk-wiki", R"({"data":{"results":[{"owner":"o","slug":"s"}]}})"},
           {"velk-parts-search", R"({"mouser":{"hits":[{"stock":3}]}})"}}) {
    std::string path = tools.file(name);
    // $0 is the script's full path, so each logged line ends with the tool name and its arguments,
    // which the substring checks below rely on.
    std::ofstream(path) << "#!/bin/sh\necho \"$0 $*\" >> " << log << "\necho '"
                        << json << "'\n";
    ::chmod(path.c_str(), 0755);
  }
  // Falls back to a minimal PATH when the test's own PATH is unset, so the shell and echo are
  // still found.
  const char* path_env = std::getenv("PATH");
  ServerProcess server({}, {"PATH=" + tools.path() + ":" +
                            (path_env ? path_env : "/usr/bin:/bin")});
  ASSERT_TRUE(server.ready()) << server.err();
  uint16_t port = server.port();
  // Without an mpn, with an empty one, or with a percent-encoded parameter name ("m%70n" is not
  // decoded to "mpn"), enrich answers {} and starts no lookup.
  for (const std::string& target :
       {std::string("/enrich"), std::string("/enrich?mpn="),
        std::string("/enrich?m%70n=X")}) {
    HttpReply reply = http_get(port, target);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, kJson);
    EXPECT_EQ(reply.body, "{}");
  }
  EXPECT_EQ(http_get(port, "/enrich?mpn=10k%2B&lcsc=C9").body,
            "{\"pending\":true}");
  std::string answer;
  // Polls up to 500 times at 20 ms, about ten seconds, until the background lookup has filled the
  // cache.
  for (int i = 0; i < 500; ++i) {
    answer = http_get(port, "/enrich?mpn=10k%2B&lcsc=C9").body;
    if (answer != "{\"pending\":true}") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(
      answer,
      R"({"popularity":0,"stock":3,"wiki_url":"https://wiki.velk.dev/o/s"})");
  // The logged calls show that %2B in the query reached the tools decoded as "+", and show the
  // limit each tool is run with.
  std::string calls = slurp(log);
  EXPECT_NE(
      calls.find("velk-wiki discover search --query 10k+ --limit 5 --json"),
      std::string::npos)
      << calls;
  EXPECT_NE(calls.find("velk-parts-search search 10k+ --limit 3"),
            std::string::npos)
      << calls;
}

}  // namespace
}  // namespace velk::testing
