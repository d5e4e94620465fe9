// Small shell-script stand-ins for the sibling tools, written into a
// temporary directory for one test.
#pragma once

#include <string>

#include "support/run_binary.h"

namespace velk::testing {

// Writes an executable "#!/bin/sh" script `name` with `body` into `dir` and
// returns its path.
std::string write_tool(const TempDir& dir, const std::string& name,
                       const std::string& body);

// Puts `dir` first on PATH for the life of the object.
class PathPrefix {
 public:
  explicit PathPrefix(const std::string& dir);
  ~PathPrefix();

 private:
  std::string saved_;
};

}  // namespace velk::testing
