#include "sch_render/schematic_render.h"

namespace velk {

SchematicRender render_schematic(std::string_view) {
  SchematicRender r;
  r.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";
  r.meta_indented = "{}";
  r.meta_compact = "{}";
  return r;
}

}  // namespace velk
