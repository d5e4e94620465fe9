/*
 * Writes small executable shell scripts for tests and puts a directory first on PATH, restoring
 * the previous value when the PathPrefix is destroyed.
 */
#include "enrich/fake_tools_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace velk::testing {

std::string write_tool(const TempDir& dir, const std::string& name,
                       const std::string& body) {
  std::string path = dir.file(name);
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

PathPrefix::PathPrefix(const std::string& dir) {
  const char* path = std::getenv("PATH");
  // An unset PATH is saved, and later restored, as an empty string.
  saved_ = path ? path : "";
  ::setenv("PATH", (dir + ":" + saved_).c_str(), 1);
}

PathPrefix::~PathPrefix() { ::setenv("PATH", saved_.c_str(), 1); }

}  // namespace velk::testing
