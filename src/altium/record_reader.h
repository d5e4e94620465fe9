// The three record framings of .PcbDoc streams, walked by offset over one
// stream buffer: records come back as slices of that buffer, never copies.
//
// - Binary record streams (Tracks6, Arcs6, Vias6, Regions6, Fills6): u8 type,
//   u32 payload length, payload.
// - Property-text streams (Nets6, Polygons6, Components6): u32 length, then a
//   "|KEY=value|KEY=value" text.
// - The pad stream (Pads6): u8 type, then a type-dependent number of
//   length-prefixed subrecords.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::altium {

// The payloads of a binary record stream, in order. The walk stops quietly
// at a header cut short or a payload that runs past the end.
std::vector<std::string_view> split_binary_records(std::string_view stream);

// The raw texts of a property-text stream, in order. The walk stops at a
// zero length, a cut-short length or a text that runs past the end.
std::vector<std::string_view> split_property_texts(std::string_view stream);

// One property record: its text decoded (invalid UTF-8 replaced, trailing
// NULs removed) and split into KEY=value pieces. Valid UTF-8 is not copied:
// the pieces then point into `raw`, which must outlive the record.
class PropertyRecord {
 public:
  explicit PropertyRecord(std::string_view raw);
  explicit PropertyRecord(std::string&&) = delete;
  PropertyRecord(const PropertyRecord&) = delete;
  PropertyRecord& operator=(const PropertyRecord&) = delete;

  // The value of `key` (an upper-case ASCII key); keys in the record match
  // regardless of ASCII case, and the last of duplicate keys wins.
  std::optional<std::string_view> find(std::string_view key) const;

  // Every KEY=value piece, in record order, keys as written.
  const std::vector<std::pair<std::string_view, std::string_view>>& pieces()
      const {
    return pieces_;
  }

 private:
  std::string decoded_;  // only used when the raw text was not valid UTF-8
  std::string_view text_;
  std::vector<std::pair<std::string_view, std::string_view>> pieces_;
};

// One type-2 record of the pad stream: its six subrecords.
using PadSubrecords = std::array<std::string_view, 6>;

// The type-2 (pad) records of a pad stream, in order. An unknown record type
// or a subrecord running past the end ends the whole walk.
std::vector<PadSubrecords> split_pad_records(std::string_view stream);

}  // namespace velk::altium
