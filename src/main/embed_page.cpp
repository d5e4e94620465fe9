#include "main/embed_page.h"

#include "assets/assets.h"
#include "util/text_format.h"

namespace velk {

std::string assemble_embed_page(std::string_view svg,
                                std::string_view meta_json) {
  std::string out;
  out += "<script>window.__PCB__={svg:";
  append_json_string(out, svg, true);
  out += ",meta:";
  out += meta_json;
  out += "};</script>";
  return out;
}

}  // namespace velk
