/*
 * Tests the path helpers and the read/write pair. replace_extension swaps only the last extension
 * of the final path component, and file_stem strips both the directory and the extension.
 * write_file followed by read_file must give back exactly the last bytes written. Failures come
 * back as errors rather than data.
 */
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velk {
namespace {

TEST(FileIo, ReplaceExtension) {
  EXPECT_EQ(replace_extension("b.svg", "meta.json"), "b.meta.json");
  EXPECT_EQ(replace_extension("b", "meta.json"), "b.meta.json");
  // The dot in the directory name is not treated as an extension, because only the last path
  // component is examined.
  EXPECT_EQ(replace_extension("dir.x/b", "meta.json"), "dir.x/b.meta.json");
  EXPECT_EQ(replace_extension("a.b.svg", "meta.json"), "a.b.meta.json");
  EXPECT_EQ(replace_extension("boards/b.kicad_pcb", "pcbview.html"),
            "boards/b.pcbview.html");
}

TEST(FileIo, FileStem) {
  EXPECT_EQ(file_stem("x/board.kicad_pcb"), "board");
  // A name whose only dot is its first character is kept whole rather than cut down to an empty
  // stem.
  EXPECT_EQ(file_stem("x/.kicad_pcb"), ".kicad_pcb");
  EXPECT_EQ(file_stem("board"), "board");
}

TEST(FileIo, RoundTripAndErrors) {
  std::string dir = ::testing::TempDir();
  std::string path = dir + "/velk_file_io_test.txt";
  ASSERT_TRUE(write_file(path, "hello").ok());
  ASSERT_TRUE(write_file(path, "hi").ok());  // shorter: cut to length
  auto data = read_file(path);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data.value(), "hi");
  auto missing = read_file(dir + "/does/not/exist");
  ASSERT_FALSE(missing.ok());
  // The outermost error message carries the platform's text and error number, so this expectation
  // depends on the OS wording for a missing path.
  EXPECT_EQ(missing.error().outermost(),
            "No such file or directory (os error 2)");
  // The write fails when a parent directory is missing, so write_file does not create directories.
  EXPECT_FALSE(write_file(dir + "/no/such/dir/x", "x").ok());
  std::remove(path.c_str());
}

// An existing file is rewritten in place: whatever its old length, it ends
// up holding exactly the new bytes; files without a length work too.
TEST(FileIo, RewritesExistingFilesToExactlyTheNewBytes) {
  std::string path = ::testing::TempDir() + "/velk_file_io_rewrite.txt";
  const std::string longer(100000, 'a');
  const std::string shorter = "new content";
  // All four orders run, and the short-after-long pairs are the ones that check the old tail is
  // cut off.
  for (const std::string* before : {&longer, &shorter}) {
    for (const std::string* after : {&longer, &shorter}) {
      ASSERT_TRUE(write_file(path, *before).ok());
      ASSERT_TRUE(write_file(path, *after).ok());
      auto data = read_file(path);
      ASSERT_TRUE(data.ok());
      EXPECT_EQ(data.value(), *after);
    }
  }
  ASSERT_TRUE(write_file(path, "").ok());
  EXPECT_EQ(read_file(path).value(), "");
  std::remove(path.c_str());
  // A character device must still report success even though it is not a regular file.
  EXPECT_TRUE(write_file("/dev/null", shorter).ok());
}

}  // namespace
}  // namespace velk
