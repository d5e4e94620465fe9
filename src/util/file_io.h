// Whole-file reading and writing. Files are read in one piece and written in
// one piece (created or replaced, never appended).
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace velk {

// Reads the whole file. The error message is the operating system's text,
// e.g. "No such file or directory (os error 2)". The buffer has room for
// `capacity_factor` times the file's size, for a caller that recycles it for
// a larger document made from it (see recycle_large).
Result<std::string> read_file(const std::string& path,
                              size_t capacity_factor = 1);

// Creates `path` or rewrites it so that it holds exactly `data` (an existing
// file keeps its inode, owner and mode, as with truncation). Error as for
// read_file.
Result<void> write_file(const std::string& path, std::string_view data);

// The operating system's text for errno value `err`, in the form
// "Permission denied (os error 13)".
std::string os_error_text(int err);

// `path` with its last extension replaced by `ext` (without the dot):
// "b.svg" -> "b.meta.json"; a name without extension gets "." + ext
// appended. Only the last path component is considered.
std::string replace_extension(std::string_view path, std::string_view ext);

// The last path component without its last extension; empty when none.
std::string file_stem(std::string_view path);

}  // namespace velk
