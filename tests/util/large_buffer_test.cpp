#include "util/large_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

// A recycled buffer is taken by the next reservation when it can hold it,
// is gone after that reservation either way, and never replaces a buffer
// that already has contents.
TEST(LargeBuffer, RecycledBufferGoesToTheNextReservationThatFits) {
  std::string file(1 << 20, 'x');
  const char* memory = file.data();
  recycle_large(std::move(file));
  std::string drawing;
  reserve_large(drawing, 1000);
  EXPECT_EQ(drawing.data(), memory);
  EXPECT_TRUE(drawing.empty());
  EXPECT_GE(drawing.capacity(), size_t{1} << 20);

  // Too small for the request: not taken, and not kept for a later one
  // either (which would then come back with the spare's larger capacity).
  std::string small(1000, 'y');
  recycle_large(std::move(small));
  std::string big;
  reserve_large(big, 1 << 20);
  std::string later;
  reserve_large(later, 100);
  EXPECT_LT(later.capacity(), 1000u);

  // A buffer with contents keeps them.
  std::string spare(1 << 20, 'z');
  recycle_large(std::move(spare));
  std::string kept = "contents";
  reserve_large(kept, 100);
  EXPECT_EQ(kept, "contents");
}

}  // namespace
}  // namespace velk
