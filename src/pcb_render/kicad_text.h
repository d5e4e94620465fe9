// Silkscreen texts of KiCad boards, finished as SVG: KiCad draws them as
// knocked-out plates (the letters are holes in a filled rectangle), so each
// text becomes a group holding a mask with the letters and the masked plate.
// Mask ids come from one process-wide counter so that they stay unique across
// every board rendered by one process (a server shows many in one page life).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

enum class TextAnchor { kStart, kMiddle, kEnd };

struct SilkText {
  std::string_view text;  // as written in the file; "\n" (two characters)
                          // separates lines
  double x = 0, y = 0;    // anchor point, board coordinates
  double angle = 0;       // degrees, counter-clockwise
  double size = 1.0;      // glyph height as written in the file
  bool back = false;      // bottom side: mirrored, grey plate
  bool bold = false;
  TextAnchor anchor = TextAnchor::kMiddle;
};

// The SVG fragment of one text, using mask id "ko{mask_id}".
std::string silk_text_element_with_id(const SilkText& text, uint64_t mask_id);

// The same with the next value of the process-wide mask counter (0, 1, 2 …,
// never reset; safe from any thread).
std::string silk_text_element(const SilkText& text);

}  // namespace velk
