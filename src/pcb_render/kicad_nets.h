// Net numbers of a KiCad board. Files up to KiCad 9 declare a net table,
// "(net N \"name\")", and items refer to "(net N)"; KiCad 10 drops the
// numbers and writes "(net \"name\")" everywhere. KicadNets reads both: the
// declared numbers as they stand, and for names seen without a number a
// number of its own (1, 2, 3 … in order of first appearance), so that items
// of both kinds of file carry comparable net numbers.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "pcb_render/board.h"

namespace velk {

// Undoes KiCad's escapes in a net name: {slash} {backslash} {colon}
// {dblquote} {lt} {gt} {tab} (the tab becomes a space), replaced in that
// order.
std::string undo_kicad_escapes(std::string_view name);

class KicadNets {
 public:
  // Reads the net declarations and the name-only references of the whole
  // board `text` and fills `nets` (number → name; the first declaration of a
  // number wins; name-only nets fill numbers not declared).
  KicadNets(std::string_view text,
            std::unordered_map<NetId, std::string>* nets);

  // The net of one item block: its "(net N)" when that parses, else its
  // "(net N \"name\")", else the number given to its "(net \"name\")",
  // else 0.
  NetId resolve_net(std::string_view block) const;

 private:
  std::unordered_map<std::string, NetId> name_numbers_;
};

}  // namespace velk
