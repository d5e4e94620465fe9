// `install`: copies the running program to $HOME/.local/bin.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"

namespace velk::testing {
namespace {

// Every error report must end with this line; the second test checks it with ends_with.
constexpr char kHint[] =
    "Hint: check the file path / arguments; run `velk-layview --help`\n";

// Runs install twice into an empty temporary HOME, so the first round creates .local/bin and the
// second replaces an earlier copy.
TEST(InstallCommand, CopiesTheProgramAndOverwritesAnEarlierCopy) {
  TempDir home;
  std::string dest = home.path() + "/.local/bin/velk-layview";
  std::string expected = "OK: installed velk-layview to " + dest +
                         "\nHint: ensure ~/.local/bin is on your PATH\n";
  for (int round = 0; round < 2; ++round) {
    RunResult run = run_velk({"install"}, {"HOME=" + home.path()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(slurp(dest), slurp(VELK_BINARY));
    // The copy must keep the owner-execute bit, or it could not be run from PATH as the hint
    // suggests.
    struct stat st {};
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Truncating the copy to "stale" makes round two prove the file is rewritten rather than left
    // alone because it already exists.
    if (round == 0) std::ofstream(dest, std::ios::trunc) << "stale";
  }
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(home.path() + "/.local/bin")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // The installed copy installing itself keeps working.
  RunResult again = run_program(dest, {"install"}, {"HOME=" + home.path()});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, expected);
  EXPECT_EQ(slurp(dest), slurp(VELK_BINARY));
}

TEST(InstallCommand, ReportsWhenTheDirectoryCannotBeMade) {
  TempDir home;
  // A regular file named .local blocks making .local/bin, so install must exit 1 with an ERROR
  // line holding the OS error code.
  std::ofstream(home.file(".local")) << "a file where a directory belongs";
  RunResult run = run_velk({"install"}, {"HOME=" + home.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("ERROR: ")) << run.out;
  EXPECT_NE(run.out.find("(os error "), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with(kHint)) << run.out;
}

}  // namespace
}  // namespace velk::testing
