// Runs one sibling command-line tool (found on the executable search path)
// and hands back what it printed, within a deadline. The tool gets its own
// argument vector (no shell ever sees the arguments), an empty standard
// input, and no descriptors of this process beyond its standard streams.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velk {

// Most standard output kept from one tool; a tool that prints more counts
// as failed (its output is drained and dropped).
inline constexpr size_t kMaxToolOutput = 16u << 20;

// Starts `program` with `args` on a detached runner thread and waits up to
// `timeout` for it. Returns its standard output (UTF-8, invalid sequences
// replaced by U+FFFD) when it ran and exited with status 0; nullopt when it
// could not start, exited otherwise, printed too much, or overran the
// deadline. A tool that overruns is killed together with its process group
// so that hung tools do not pile up; its runner reaps it.
std::optional<std::string> run_tool(const std::string& program,
                                    const std::vector<std::string>& args,
                                    std::chrono::milliseconds timeout);

}  // namespace velk
