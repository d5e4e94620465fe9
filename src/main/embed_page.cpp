#include "main/embed_page.h"

#include "assets/assets.h"
#include "util/large_buffer.h"
#include "util/text_format.h"

namespace velk {
namespace {

// The live page loads the viewer from the server with this element; the embed
// page carries the data and the viewer inline in its place.
constexpr std::string_view kPlaceholder = "<script src=\"viewer.js\"></script>";

// Copies JSON text into an HTML script element. In JSON text '<' can only
// occur inside strings, where \u003c means the same character, so the result
// is the same JSON value but can never contain "</script" or "<!--".
void append_script_safe_json(std::string& out, std::string_view json) {
  size_t run = 0;
  for (size_t i = json.find('<'); i != std::string_view::npos;
       i = json.find('<', i + 1)) {
    out.append(json.data() + run, i - run);
    out += "\\u003c";
    run = i + 1;
  }
  out.append(json.data() + run, json.size() - run);
}

void append_data_script(std::string& out, std::string_view svg,
                        std::string_view meta_json) {
  out += "<script>window.__PCB__={svg:";
  append_json_string(out, svg, /*escape_lt=*/true);
  out += ",meta:";
  append_script_safe_json(out, meta_json);
  out += "};</script>\n<script>";
  out += assets::viewer_js();
  out += "</script>";
}

}  // namespace

std::string assemble_embed_page(std::string_view svg,
                                std::string_view meta_json) {
  std::string_view page = assets::page_html();
  std::string out;
  // Escaping grows markup by a few percent (quotes and '<' become escapes);
  // one eighth of slack keeps real boards to a single allocation.
  reserve_large(out, page.size() + assets::viewer_js().size() + svg.size() +
                         svg.size() / 8 + meta_json.size() +
                         meta_json.size() / 16 + 96);
  size_t run = 0;
  for (size_t at = page.find(kPlaceholder); at != std::string_view::npos;
       at = page.find(kPlaceholder, run)) {
    out.append(page.data() + run, at - run);
    append_data_script(out, svg, meta_json);
    run = at + kPlaceholder.size();
  }
  out.append(page.data() + run, page.size() - run);
  return out;
}

}  // namespace velk
