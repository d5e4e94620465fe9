#include "kicad/render_pipeline.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "altium/altium_import.h"
#include "eagle/eagle_import.h"
#include "kicad/layer_service.h"
#include "pcb_render/kicad_blocks.h"
#include "pcb_render/kicad_scan.h"
#include "pcb_render/overlay.h"
#include "pcb_render/self_render.h"
#include "util/diagnostics.h"
#include "util/large_buffer.h"
#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {
namespace {

constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kEagleSniffWindow = 4096;

bool is_compound_file(std::string_view bytes) {
  return bytes.size() >= 9 &&
         std::memcmp(bytes.data(), kCompoundSignature, 8) == 0;
}

bool looks_like_eagle(std::string_view text) {
  std::string_view window = text.substr(0, kEagleSniffWindow);
  return window.find("<eagle") != std::string_view::npos &&
         text.find("<board") != std::string_view::npos;
}

// The buffer the text of a board was read from, when the caller hands it
// over: recycled for the drawing once the board has been read out of it.
// Null when the caller keeps it.
using TextOwner = std::string*;

void done_with_text(TextOwner owner) {
  if (owner != nullptr) recycle_large(std::move(*owner));
}

// A foreign board (Eagle, Altium) drawn by the program itself; these boards
// have no layer table, so their metadata lists no inner layers.
RenderedBoard render_imported(const Board& board, const Theme& theme) {
  ViewBox vb = board_view_box(board);
  return RenderedBoard{compose_self_rendered(board, theme),
                       build_board_meta(board, vb, {})};
}

RenderedBoard render_kicad(std::string_view text, TextOwner owner) {
  Board board = scan_kicad_board(text);
  ViewBox vb = board_view_box(board);
  std::vector<std::string> inner = inner_layer_names(text);
  BoardMeta meta = build_board_meta(board, vb, inner);
  std::vector<ServiceLayer> layers = fetch_service_layers(text, inner);
  done_with_text(owner);  // `text` is not read past this point
  if (!layers.empty()) {
    return RenderedBoard{service_layer_document(vb, layers, board),
                         std::move(meta)};
  }
  print_diagnostic(
      "[velk-layview] service-kicad unavailable (service-kicad returned no "
      "usable layers); self-rendering");
  return RenderedBoard{compose_self_rendered(board, default_theme),
                       std::move(meta)};
}

// The inner index of a layer name: the number left after stripping every
// leading "In" and every trailing ".Cu"; 0 when that is not a u32.
uint32_t inner_index(std::string_view name) {
  while (name.substr(0, 2) == "In") name.remove_prefix(2);
  while (name.size() >= 3 && name.substr(name.size() - 3) == ".Cu") {
    name.remove_suffix(3);
  }
  return parse_u32(name).value_or(0);
}

// render_board_text, recycling `owner` (see TextOwner).
RenderedBoard render_text(std::string_view text, TextOwner owner) {
  if (looks_like_eagle(text)) {
    Result<Board> imported = import_eagle_board(text);
    if (imported.ok()) {
      done_with_text(owner);
      return render_imported(imported.value(), eagle_theme);
    }
    print_diagnostic("[velk-layview] eagle/fusion parse failed (" +
                     imported.error().outermost() + "); trying KiCad");
  }
  return render_kicad(text, owner);
}

// render_board_bytes, recycling `owner` (see TextOwner).
RenderedBoard render_bytes(std::string_view bytes, TextOwner owner,
                           const std::optional<std::string>& base) {
  if (is_compound_file(bytes)) {
    Result<Board> imported = import_altium_board(bytes);
    if (imported.ok()) {
      const Board& board = imported.value();
      done_with_text(owner);
      if (!base) return render_imported(board, default_theme);
      ViewBox vb = board_view_box(board);
      return RenderedBoard{base_fit_document(*base, vb, board),
                           build_board_meta(board, vb, {})};
    }
    print_diagnostic("[velk-layview] altium parse failed (" +
                     imported.error().outermost() + ")");
  }
  // Valid UTF-8, the usual case, is used in place; only broken text is
  // copied with its invalid sequences replaced.
  if (is_valid_utf8(bytes)) return render_text(bytes, owner);
  std::string decoded = utf8_lossy(bytes);
  done_with_text(owner);
  return render_text(decoded, owner != nullptr ? &decoded : nullptr);
}

}  // namespace

RenderedBoard render_board_bytes(std::string_view bytes,
                                 const std::optional<std::string>& base) {
  return render_bytes(bytes, nullptr, base);
}

RenderedBoard render_board_bytes(std::string&& bytes,
                                 const std::optional<std::string>& base) {
  return render_bytes(bytes, &bytes, base);
}

RenderedBoard render_board_text(std::string_view text) {
  return render_text(text, nullptr);
}

namespace {

// One match of the inner-layer pattern: the ordinal and the layer name.
struct LayerMatch {
  std::string_view ordinal;
  std::string_view name;
};

// The layer names in index order, adjacent repeats dropped; matches with an
// ordinal past 32 bits are skipped.
std::vector<std::string> inner_layer_names_of(
    const std::vector<LayerMatch>& matches) {
  struct Named {
    uint32_t index;
    std::string_view name;
  };
  std::vector<Named> found;
  for (const LayerMatch& m : matches) {
    if (!parse_u32(m.ordinal)) continue;
    found.push_back(Named{inner_index(m.name), m.name});
  }
  std::stable_sort(
      found.begin(), found.end(),
      [](const Named& a, const Named& b) { return a.index < b.index; });
  std::vector<std::string> names;
  for (const Named& f : found) {
    if (!names.empty() && names.back() == f.name) continue;
    names.emplace_back(f.name);
  }
  return names;
}

bool is_regex_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The pattern \((\d+)\s+"(In\d+\.Cu) by hand. A match holds no "(" but its
// first character, so matches never overlap and are found from the quote:
// the text before it must read backwards as white space, digits and "(",
// which fixes where the match starts, and after it "In", digits and ".Cu".
// A search for the quoted name replaces a scan of the whole file through
// the pattern's automaton.
std::vector<std::string> inner_layer_names(std::string_view text) {
  std::vector<LayerMatch> matches;
  constexpr std::string_view kHead = "\"In";
  for (size_t q = find_text(text, kHead); q != std::string_view::npos;
       q = find_text(text, kHead, q + 1)) {
    size_t digits_end = q;
    while (digits_end > 0 && is_regex_space(text[digits_end - 1])) {
      --digits_end;
    }
    if (digits_end == q) continue;
    size_t digits_start = digits_end;
    while (digits_start > 0 && is_digit(text[digits_start - 1])) {
      --digits_start;
    }
    if (digits_start == digits_end || digits_start == 0 ||
        text[digits_start - 1] != '(') {
      continue;
    }
    size_t p = q + kHead.size();
    const size_t index_start = p;
    while (p < text.size() && is_digit(text[p])) ++p;
    if (p == index_start || text.substr(p, 3) != ".Cu") continue;
    matches.push_back(
        LayerMatch{text.substr(digits_start, digits_end - digits_start),
                   text.substr(q + 1, p + 3 - (q + 1))});
  }
  return inner_layer_names_of(matches);
}

std::vector<std::string> inner_layer_names_re2(std::string_view text) {
  static const RE2 pattern(R"re(\((\d+)\s+"(In\d+\.Cu))re");
  std::vector<LayerMatch> matches;
  re2::StringPiece input(text.data(), text.size());
  re2::StringPiece ordinal, name;
  while (RE2::FindAndConsume(&input, pattern, &ordinal, &name)) {
    matches.push_back(
        LayerMatch{std::string_view(ordinal.data(), ordinal.size()),
                   std::string_view(name.data(), name.size())});
  }
  return inner_layer_names_of(matches);
}

std::string base_fit_document(std::string_view base, const ViewBox& vb,
                              const Board& board) {
  std::string_view inner;
  size_t svg = base.find("<svg");
  if (svg != std::string_view::npos) {
    size_t gt = base.find('>', svg);
    size_t close = base.rfind("</svg>");
    if (gt != std::string_view::npos && close != std::string_view::npos &&
        close > gt) {
      inner = base.substr(gt + 1, close - gt - 1);
    }
  }
  std::string out;
  out.reserve(base.size() + board.pads.size() * 300 + 4096);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  constexpr std::string_view kViewBoxAttr = "viewBox=\"";
  size_t attr = base.find(kViewBoxAttr);
  if (attr != std::string_view::npos) {
    size_t start = attr + kViewBoxAttr.size();
    size_t end = base.find('"', start);
    out += base.substr(start, end == std::string_view::npos
                                  ? std::string_view::npos
                                  : end - start);
  } else {
    append_shortest(out, vb.x);
    out += ' ';
    append_shortest(out, vb.y);
    out += ' ';
    append_shortest(out, vb.width);
    out += ' ';
    append_shortest(out, vb.height);
  }
  out += "\" preserveAspectRatio=\"xMidYMid meet\"><g class=\"velk-base\">";
  out += inner;
  out += "</g><g class=\"velk-fit\">";
  append_overlay(out, board);
  out += "</g></svg>";
  return out;
}

}  // namespace velk
