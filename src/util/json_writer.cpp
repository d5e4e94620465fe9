/*
 * Every value call starts with before_value, which writes the comma and, when indented, the line
 * break owed inside the enclosing container; levels_ keeps one empty flag per open container, and
 * after_key_ lets the value after a key skip that step.
 */
#include "util/json_writer.h"

namespace velk {

void JsonWriter::newline_indent(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

// The value after a key gets no separator, as key already ran this step for its member.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (layout_ == kIndented) newline_indent(levels_.size());
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name, escape_lt_);
  out_ += layout_ == kIndented ? ": " : ":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  levels_.push_back(Level{});
  return *this;
}

// An empty container closes on the same line as "{}" or "[]"; each close needs an earlier open.
JsonWriter& JsonWriter::close(char bracket) {
  bool empty = levels_.back().empty;
  levels_.pop_back();
  if (layout_ == kIndented && !empty) newline_indent(levels_.size());
  out_ += bracket;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  before_value();
  append_json_string(out_, value, escape_lt_);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  before_value();
  append_json_number(out_, value);
  return *this;
}

JsonWriter& JsonWriter::integer(uint64_t value) {
  before_value();
  append_uint(out_, value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

}  // namespace velk
