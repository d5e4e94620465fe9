// Running sibling tools: argument vectors, exit status, output, deadlines.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "enrich/fake_tools_support.h"
#include "enrich/tool_runner.h"

namespace velk {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::TempDir;
using testing::write_tool;

// The script prints each argument it receives on its own line, so the output must equal the input
// list byte for byte; the marker file staying absent shows "$(touch ...)" was never run by a
// shell.
TEST(ToolRunner, PassesArgumentsUntouchedByAnyShell) {
  TempDir dir;
  std::string tool = write_tool(dir, "echo-args", "printf '%s\\n' \"$@\"");
  std::string marker = dir.file("touched");
  std::vector<std::string> args = {
      "a b", "$(touch " + marker + ")", "*", "--x", "'q'", "`id`;|&"};
  std::optional<std::string> out = run_tool(tool, args, milliseconds(5000));
  ASSERT_TRUE(out);
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(*out, expected);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// A nonzero exit or a kill yields nullopt even after output was written, and text on standard
// error is left out of a successful result.
TEST(ToolRunner, OnlyASuccessfulRunHandsBackItsOutput) {
  TempDir dir;
  struct Case {
    std::string body;
    std::optional<std::string> out;
  };
  // The invalid byte \377 comes back as the UTF-8 replacement character U+FFFD.
  const std::vector<Case> cases = {
      {"echo '{\"a\":1}'; echo noise >&2", std::string("{\"a\":1}\n")},
      {"echo partial; exit 3", std::nullopt},
      {"kill -9 $$", std::nullopt},
      // Standard input is empty, not inherited.
      {"cat; echo done", std::string("done\n")},
      {"printf 'ok\\377'", std::string("ok\xEF\xBF\xBD")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string tool = write_tool(dir, "t" + std::to_string(n++), c.body);
    EXPECT_EQ(run_tool(tool, {}, milliseconds(5000)), c.out);
  }
  // A missing path and an unknown bare name both give nullopt.
  EXPECT_EQ(run_tool(dir.file("missing"), {}, milliseconds(5000)),
            std::nullopt);
  EXPECT_EQ(run_tool("velk-no-such-tool-anywhere", {}, milliseconds(5000)),
            std::nullopt);
}

TEST(ToolRunner, FindsToolsOnThePath) {
  TempDir dir;
  write_tool(dir, "velk-fake-tool", "echo found");
  testing::PathPrefix path(dir.path());
  EXPECT_EQ(run_tool("velk-fake-tool", {}, milliseconds(5000)),
            std::string("found\n"));
}

TEST(ToolRunner, AnOverrunningToolIsGivenUpAndEnded) {
  TempDir dir;
  std::string pid_file = dir.file("pid");
  // The sleep runs in a child of the script, as wrappers often do.
  std::string tool =
      write_tool(dir, "slow",
                 "echo $$ > " + pid_file + "; echo early; sleep 30; echo late");
  auto start = Clock::now();
  // The 1500 ms bound, far under the script's 30 s sleep, shows run_tool returns soon after its
  // 300 ms deadline, and the "early" output already written is discarded.
  EXPECT_EQ(run_tool(tool, {}, milliseconds(300)), std::nullopt);
  EXPECT_LT(Clock::now() - start, milliseconds(1500));
  pid_t pid = std::stoi(testing::slurp(pid_file));
  auto deadline = Clock::now() + std::chrono::seconds(3);
  // kill with signal 0 only tests whether the process exists; the script's own shell must be gone
  // within 3 s.
  while (::kill(pid, 0) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_NE(::kill(pid, 0), 0) << "the overrunning tool still runs";
}

}  // namespace
}  // namespace velk
