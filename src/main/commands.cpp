/*
 * Runs each subcommand: it reads the input file, renders a board or schematic, writes the outputs
 * and prints a summary line. run_command picks the handler for the parsed command with std::visit
 * and turns its result into an exit status. Read and write failures get context naming the path in
 * its shown form, and only the outermost message of an error is printed. Board commands read the
 * file with double capacity and move the bytes into the renderer. A base drawing that cannot be
 * used is dropped without a message.
 */
#include "main/commands.h"

#include <string>

#include "kicad/render_pipeline.h"
#include "main/clients.h"
#include "main/embed_page.h"
#include "pcb_render/board_meta.h"
#include "sch_render/schematic_render.h"
#include "server/live_server.h"
#include "util/diagnostics.h"
#include "util/file_io.h"
#include "util/text_format.h"

namespace velk {
namespace {

// Paths are printed as typed; bytes that are not UTF-8 become U+FFFD.
std::string shown(const std::string& path) { return utf8_lossy(path); }

// capacity_factor goes to read_file as its buffer-size factor; a failure gains the context "read
// <path>".
Result<std::string> read_input(const std::string& path,
                               size_t capacity_factor = 1) {
  Result<std::string> data = read_file(path, capacity_factor);
  if (!data) return data.take_error().with_context("read " + shown(path));
  return data;
}

// Reads a file that must be UTF-8 text; invalid text fails like a read.
Result<std::string> read_text_input(const std::string& path) {
  Result<std::string> data = read_input(path);
  // The UTF-8 check runs only on a successful read; a read error passes through unchanged.
  if (data && !is_valid_utf8(data.value())) {
    return Error("stream did not contain valid UTF-8")
        .with_context("read " + shown(path));
  }
  return data;
}

// The optional base drawing: silently absent when unreadable or not UTF-8.
std::optional<std::string> read_base(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  Result<std::string> data = read_file(*path);
  // Both an unreadable file and text that is not UTF-8 give nullopt, so the render goes on without
  // a base.
  if (!data || !is_valid_utf8(data.value())) return std::nullopt;
  return std::move(data).value();
}

Result<void> write_output(const std::string& path, std::string_view data) {
  Result<void> written = write_file(path, data);
  if (!written)
    return written.take_error().with_context("write " + shown(path));
  return Ok{};
}

}  // namespace

// A board's drawing is usually under twice the size of its file; the file's
// buffer, read with that much room, is reused for the drawing.
constexpr size_t kBoardBufferFactor = 2;

// Writes the board SVG to cmd.out and prints the summary counts. With cmd.meta it also writes the
// indented metadata beside the output, with the extension replaced by "meta.json".
Result<void> run_render(const Render& cmd) {
  Result<std::string> bytes = read_input(cmd.file, kBoardBufferFactor);
  if (!bytes) return bytes.take_error();
  std::optional<std::string> base = read_base(cmd.base);
  RenderedBoard rendered = render_board_bytes(std::move(bytes).value(), base);
  if (auto w = write_output(cmd.out, rendered.svg); !w) return w;

  const BoardMeta& meta = rendered.meta;
  std::string line = "OK: rendered ";
  line += shown(cmd.file);
  line += " -> ";
  line += shown(cmd.out);
  line += " (";
  // The net count is the number of entries in the board's net map, which may include net 0.
  append_uint(line, meta.net_names.size());
  line += " nets, ";
  append_uint(line, meta.components.size());
  line += " comps, ";
  append_uint(line, meta.track_count);
  line += " tracks, ";
  append_uint(line, meta.via_count);
  line += " vias, ";
  append_uint(line, meta.pad_count);
  line += " pads, ";
  append_fixed(line, meta.width_mm, 1);
  line += 'x';
  append_fixed(line, meta.height_mm, 1);
  line += "mm)";
  print_line(line);

  if (cmd.meta) {
    std::string meta_path = replace_extension(cmd.out, "meta.json");
    if (auto w = write_file(meta_path, write_meta_indented(meta)); !w) return w;
    print_line("OK: meta -> " + shown(meta_path));
  }
  return Ok{};
}

Result<void> run_embed(const Embed& cmd) {
  Result<std::string> bytes = read_input(cmd.file, kBoardBufferFactor);
  if (!bytes) return bytes.take_error();
  std::optional<std::string> base = read_base(cmd.base);
  RenderedBoard rendered = render_board_bytes(std::move(bytes).value(), base);
  std::string page =
      assemble_embed_page(rendered.svg, write_meta_compact(rendered.meta));
  // Without --out, the page goes beside the board file, with its extension replaced by
  // "pcbview.html".
  std::string page_path =
      cmd.out ? *cmd.out : replace_extension(cmd.file, "pcbview.html");
  if (auto w = write_output(page_path, page); !w) return w;
  std::string line = "OK: embed -> " + shown(page_path) + " (";
  append_uint(line, rendered.meta.components.size());
  line += " comps, ";
  append_uint(line, rendered.meta.net_names.size());
  line += " nets)";
  print_line(line);
  return Ok{};
}

// Schematics must be UTF-8 text. This writes the SVG, the optional indented metadata and always an
// embed page. The summary lines go through print_diagnostic, and sizes are shown with zero
// decimals.
Result<void> run_render_sch(const RenderSch& cmd) {
  Result<std::string> text = read_text_input(cmd.file);
  if (!text) return text.take_error();
  SchematicRender sch = render_schematic_document(text.value());
  if (auto w = write_file(cmd.out, sch.svg); !w) return w;

  std::string line = "[velk-schematic] " + shown(cmd.file) + " \u2192 " +
                     shown(cmd.out) + " (";
  append_uint(line, sch.component_count);
  line += " comps, ";
  append_uint(line, sch.wire_count);
  line += " wires, ";
  append_uint(line, sch.net_count);
  line += " nets, ";
  append_fixed(line, sch.width_mm, 0);
  line += "\u00d7";
  append_fixed(line, sch.height_mm, 0);
  line += "mm)";
  print_diagnostic(line);

  if (cmd.meta) {
    std::string meta_path = replace_extension(cmd.out, "meta.json");
    if (auto w = write_file(meta_path, sch.meta_indented); !w) return w;
  }
  // The embed page is written on every run, not only when metadata is asked for; its name comes
  // from the output path with "embed.html".
  std::string page_path = replace_extension(cmd.out, "embed.html");
  std::string page = assemble_embed_page(sch.svg, sch.meta_compact);
  if (auto w = write_file(page_path, page); !w) return w;
  print_diagnostic("[velk-schematic] embed \u2192 " + shown(page_path));
  return Ok{};
}

// A board given on the command line is loaded before the server starts, and a load failure returns
// before run_server is called.
Result<void> run_serve(const Serve& cmd) {
  if (cmd.file) {
    Result<std::string> text = read_text_input(*cmd.file);
    if (!text) return text.take_error();
    std::string name = file_stem(*cmd.file);
    // The board is named after the file stem, falling back to "board" when the stem is empty or
    // not UTF-8.
    if (name.empty() || !is_valid_utf8(name)) name = "board";
    if (auto loaded = load_board(std::move(name), text.value()); !loaded) {
      return loaded;
    }
    print_line("OK: loaded " + shown(*cmd.file));
  }
  return run_server(cmd.port);
}

int run_command(const Cli& cli) {
  // Each alternative of cli.command is matched by one if constexpr branch, which returns that
  // handler's result.
  Result<void> result = std::visit(
      [](const auto& cmd) -> Result<void> {
        using T = std::decay_t<decltype(cmd)>;
        if constexpr (std::is_same_v<T, Render>) return run_render(cmd);
        if constexpr (std::is_same_v<T, Embed>) return run_embed(cmd);
        if constexpr (std::is_same_v<T, RenderSch>) return run_render_sch(cmd);
        if constexpr (std::is_same_v<T, Serve>) return run_serve(cmd);
        if constexpr (std::is_same_v<T, Ui>) {
          return run_ui(cmd.action, cmd.arg, cmd.ty, cmd.port);
        }
        if constexpr (std::is_same_v<T, Health>) return run_health(cmd.port);
        if constexpr (std::is_same_v<T, Install>) return run_install();
      },
      cli.command);
  // Success maps to exit status 0. A failure prints "ERROR: " with the outermost message, plus a
  // hint, and returns 1.
  if (result) return 0;
  print_line("ERROR: " + result.error().outermost());
  print_line(
      "Hint: check the file path / arguments; run `velk-layview --help`");
  return 1;
}

}  // namespace velk
