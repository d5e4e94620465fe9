// Large one-shot text buffers (a board file, a board's SVG) are written once
// from start to end. Backing them with transparent huge pages, where the
// system offers them on request, replaces thousands of page faults with a
// handful; the contents and the behaviour are the same either way.
#pragma once

#include <string>

namespace velk {

// Reserves `size` bytes in `buffer` and, for large sizes, asks the kernel to
// back the untouched reservation with huge pages.
void reserve_large(std::string& buffer, size_t size);

}  // namespace velk
