// Fuzz target for the schematic reader and renderer: any bytes must give a
// document, and the block reader's slices must keep their shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sch_render/schematic_render.h"
#include "sexpr/sexpr.h"

namespace {

// Blocks start with "(", are ordered, never overlap, and either close with
// ")" or are the lone "(" of an unclosed block.
void check_blocks(std::string_view text,
                  const std::vector<std::string_view>& blocks) {
  const char* previous_end = text.data();
  for (std::string_view b : blocks) {
    if (b.empty() || b.front() != '(') abort();
    if (b.size() > 1 && b.back() != ')') abort();
    if (b.data() < previous_end) abort();
    if (b.data() + b.size() > text.data() + text.size()) abort();
    previous_end = b.size() == 1 ? b.data() + 1 : b.data() + b.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  check_blocks(text, velk::sexpr::keyword_blocks(text, "wire"));
  check_blocks(text, velk::sexpr::symbol_blocks(text));
  if (auto quoted = velk::sexpr::first_quoted_string(text)) {
    if (quoted->data() <= text.data() ||
        quoted->data() + quoted->size() >= text.data() + text.size()) {
      abort();
    }
  }

  velk::SchematicRender r = velk::render_schematic_document(text);
  std::string_view svg = r.svg;
  if (!svg.starts_with("<svg ") || !svg.ends_with("</svg>")) abort();
  if (r.meta_compact.empty() || r.meta_indented.empty()) abort();
  return 0;
}
