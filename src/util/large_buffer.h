// Large one-shot text buffers (a board file, a board's SVG) are written once
// from start to end. Backing them with transparent huge pages, where the
// system offers them on request, replaces thousands of page faults with a
// handful; the contents and the behaviour are the same either way.
#pragma once

#include <string>

namespace velk {

// Reserves `size` bytes in `buffer` and, for large sizes, asks the kernel to
// back the untouched reservation with huge pages. An empty `buffer` takes the
// buffer last handed to recycle_large on this thread instead of fresh memory
// when that one can hold `size` bytes.
void reserve_large(std::string& buffer, size_t size);

// Hands over a large buffer whose contents are no longer needed (a board
// file read, once the board has been read out of it) to the next
// reserve_large on this thread, which writes the drawing made from it into
// memory that is already mapped instead of fresh pages, each of which the
// kernel must first clear. The next reserve_large takes it or frees it.
void recycle_large(std::string&& buffer);

}  // namespace velk
