#include "util/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace velk {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// The buffer handed to recycle_large, until the next reserve_large.
thread_local std::string recycled;

}  // namespace

void recycle_large(std::string&& buffer) {
  recycled = std::move(buffer);
  recycled.clear();
}

void reserve_large(std::string& buffer, size_t size) {
  if (recycled.capacity() > 0) {
    std::string spare = std::exchange(recycled, std::string());
    if (buffer.empty() && buffer.capacity() < size &&
        spare.capacity() >= size) {
      buffer.swap(spare);
    }
  }
  buffer.reserve(size);
  if (buffer.capacity() < 2 * kHugePage) return;
  // Only whole, aligned huge pages inside the allocation can be advised.
  auto start = reinterpret_cast<uintptr_t>(buffer.data());
  uintptr_t end = start + buffer.capacity();
  uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t last = end & ~(kHugePage - 1);
  if (last > first) {
    // Advice only: a system without huge pages keeps ordinary ones.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

}  // namespace velk
