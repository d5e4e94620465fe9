/*
 * Splits the three .PcbDoc stream framings into slices of the input buffer, and parses property
 * text into KEY=value pairs. Each walk checks every header and length with fits before slicing, so
 * a stream cut short ends the walk with the records found so far. PropertyRecord keeps its pieces
 * as views into either the caller's raw text or its own decoded copy. The views that find returns
 * therefore live only as long as the record and, for valid UTF-8, the raw buffer.
 */
#include "altium/record_reader.h"

#include "altium/byte_view.h"
#include "util/ascii.h"
#include "util/text_format.h"

namespace velk::altium {
namespace {

// Subrecords per pad-stream record type; 0 for a type that ends the walk.
int subrecord_count(uint8_t type) {
  // Type 2 carries the six subrecords that fill a PadSubrecords. The other known types are read
  // only to step past them.
  switch (type) {
    case 2:
      return 6;
    case 5:
      return 2;
    case 1:
    case 3:
    case 4:
    case 6:
    case 9:
    case 11:
    case 12:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string_view> split_binary_records(std::string_view stream) {
  std::vector<std::string_view> records;
  uint64_t pos = 0;
  // The type byte at pos is not read; the length sits at pos + 1. For example, length 28 at pos 0
  // gives the payload [5, 33), and the next record starts at 33.
  while (fits(pos, 5, stream.size())) {
    uint64_t length = read_u32(stream, pos + 1);
    if (!fits(pos + 5, length, stream.size())) break;
    records.push_back(stream.substr(pos + 5, length));
    pos += 5 + length;
  }
  return records;
}

std::vector<std::string_view> split_property_texts(std::string_view stream) {
  std::vector<std::string_view> texts;
  uint64_t pos = 0;
  while (fits(pos, 4, stream.size())) {
    uint64_t length = read_u32(stream, pos);
    if (length == 0 || !fits(pos + 4, length, stream.size())) break;
    texts.push_back(stream.substr(pos + 4, length));
    pos += 4 + length;
  }
  return texts;
}

PropertyRecord::PropertyRecord(std::string_view raw) {
  if (is_valid_utf8(raw)) {
    text_ = raw;
  } else {
    decoded_ = utf8_lossy(raw);
    text_ = decoded_;
  }
  while (!text_.empty() && text_.back() == '\0') text_.remove_suffix(1);
  std::string_view rest = text_;
  while (!rest.empty() && rest.front() == '|') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '|') rest.remove_suffix(1);
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    std::string_view piece = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view()
                                         : rest.substr(bar + 1);
    size_t eq = piece.find('=');
    // Pieces without '=' are dropped, and so are the empty pieces that "||" produces.
    if (eq == std::string_view::npos) continue;
    pieces_.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
  }
}

std::optional<std::string_view> PropertyRecord::find(
    std::string_view key) const {
  // The search runs backwards, so the last of duplicate keys wins.
  for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
    if (ascii_iequal(it->first, key)) return it->second;
  }
  return std::nullopt;
}

std::vector<PadSubrecords> split_pad_records(std::string_view stream) {
  std::vector<PadSubrecords> pads;
  uint64_t pos = 0;
  while (pos < stream.size()) {
    uint8_t type = read_u8(stream, pos);
    int count = subrecord_count(type);
    if (count == 0) break;
    ++pos;
    PadSubrecords subs{};
    for (int i = 0; i < count; ++i) {
      if (!fits(pos, 4, stream.size())) return pads;
      uint64_t length = read_u32(stream, pos);
      if (!fits(pos + 4, length, stream.size())) return pads;
      subs[static_cast<size_t>(i)] = stream.substr(pos + 4, length);
      pos += 4 + length;
    }
    // Records that are not pads are still walked, to advance pos, and then discarded.
    if (type == 2) pads.push_back(subs);
  }
  return pads;
}

}  // namespace velk::altium
