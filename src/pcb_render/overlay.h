// The identity overlay: invisible, highlightable copies of every pad, via,
// trace and zone of a board, each carrying its net (and pads their
// component, name, size, shape and side) as plain attributes, so the browser
// client finds copper by DOM queries alone. Every board document ends with
// it, whatever drew the visible layers.
//
// Also the pieces of this vocabulary that other documents share: the copper
// colours and the identity attributes of a pad.
#pragma once

#include <string>
#include <string_view>

#include "pcb_render/board.h"

namespace velk {

// Appends the "velk-overlay" group of `board` to `out`.
void append_overlay(std::string& out, const Board& board);

// The "velk-overlay" group of `board` as one text.
std::string compose_overlay(const Board& board);

// An upper-bound guess of the overlay's size in bytes, for reserving.
size_t estimate_overlay_size(const Board& board);

// The drawing colour of a copper layer: "#c83434" for F.Cu, "#4b7bd0" for
// B.Cu, "#c89b3a" for In1.Cu, "#3ab87a" for In2.Cu, "#9a9a9a" otherwise.
std::string_view copper_colour(std::string_view layer);

// Appends the identity attributes of `pad`, each with a leading space:
// data-net, data-ref, data-pad, data-size ("{w}×{h}"), data-shape and
// data-side. Texts pass through xml_escape.
void append_pad_identity(std::string& out, const Pad& pad);

// True when `pad` is turned far enough to need a rotation group.
bool pad_is_rotated(const Pad& pad);

// Appends the opening tag of the group that turns a pad about its centre
// ("<g transform=\"rotate(...)\">"); the SVG turns clockwise, so the angle is
// negated.
void append_pad_rotation_open(std::string& out, const Pad& pad);

// The corner radius base of a pad: the smaller half size, or the other one
// when one of them is NaN.
double pad_min_half(const Pad& pad);

// True when `pad` has a drawn drill hole (plated or not, drill above 0).
bool pad_has_hole(const Pad& pad);

// Appends ` cx="{x}" cy="{y}" r="{r}"`, three decimals each.
void append_circle_attrs(std::string& out, double x, double y, double r);

// Appends the copper shape of `pad`: a circle for "circle", a rectangle
// (rounded for "oval" and "roundrect") otherwise, inside its rotation group
// when turned. `attrs` follows the element name and `close` ends the element
// after its geometry ("/>" or extra attributes and "/>").
void append_pad_shape(std::string& out, const Pad& pad, std::string_view attrs,
                      std::string_view close);

}  // namespace velk
