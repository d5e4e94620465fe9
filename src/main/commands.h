// The subcommands: each runs to completion and returns success or an error
// whose outermost message the top level prints.
#pragma once

#include "main/cli.h"
#include "util/result.h"

namespace velk {

Result<void> run_render(const Render& cmd);
Result<void> run_embed(const Embed& cmd);
Result<void> run_render_sch(const RenderSch& cmd);
Result<void> run_serve(const Serve& cmd);

// Runs the parsed command; returns the process exit status (0 or 1), having
// printed the error report for a failed command.
int run_command(const Cli& cli);

}  // namespace velk
