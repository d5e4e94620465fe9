// A streaming JSON writer with the program's two layouts: compact (no white
// space) and indented (two spaces per level, one member per line, empty
// containers as "{}" and "[]"). Keys are written in the order given; numbers
// and strings go through text_format so every JSON text agrees.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/text_format.h"

namespace velk {

class JsonWriter {
 public:
  enum Layout { kCompact, kIndented };

  explicit JsonWriter(Layout layout, bool escape_lt = false)
      : layout_(layout), escape_lt_(escape_lt) {}

  void reserve(size_t n) { out_.reserve(n); }

  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }

  // Starts an object member; the next value call writes its value.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view value);
  JsonWriter& number(double value);  // shortest form, ".0" kept, NaN -> null
  JsonWriter& integer(uint64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // An array of numbers.
  JsonWriter& number_array(std::initializer_list<double> values) {
    begin_array();
    for (double v : values) number(v);
    return end_array();
  }

  // An object mapping each number, written in decimal, to its name, in the
  // order given (net tables of boards and schematics).
  template <typename Pairs>
  JsonWriter& numbered_names(const Pairs& pairs) {
    begin_object();
    std::string number;
    for (const auto& [id, name] : pairs) {
      number.clear();
      append_uint(number, id);
      key(number).string(name);
    }
    return end_object();
  }

  // Inserts already-formatted JSON text as one value.
  JsonWriter& raw(std::string_view json);

  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool empty = true;
  };

  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  void before_value();
  void newline_indent(size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  Layout layout_;
  bool escape_lt_;
  bool after_key_ = false;
};

}  // namespace velk
