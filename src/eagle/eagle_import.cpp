/*
 * Parses a .brd text with pugixml and builds a Board in a fixed order: index the board element,
 * then import signals, board-level drawings and placed elements. The index comes first because the
 * signal and element steps read from it. The order of the three import steps decides the order in
 * which items reach the Board's shared lists.
 */
#include "eagle/eagle_import.h"

#include <pugixml.hpp>
#include <string>
#include <utility>

#include "eagle/eagle_drawing.h"
#include "eagle/eagle_elements.h"
#include "eagle/eagle_index.h"
#include "eagle/eagle_signals.h"
#include "eagle/eagle_xml.h"
#include "util/text_format.h"

namespace velk {
namespace {

using eagle::is_element;

// Board-level drawings ("plain") are placed as they stand.
void import_plain(pugi::xml_node board_node, Board& board) {
  for (pugi::xml_node plain : board_node.children()) {
    if (!is_element(plain, "plain")) continue;
    // Only element children of a plain block are converted; a null result from convert_drawing
    // drops that item.
    for (pugi::xml_node child : plain.children()) {
      if (child.type() != pugi::node_element) continue;
      if (auto drawing = eagle::convert_drawing(child, eagle::Placement{})) {
        eagle::route_drawing(board, std::move(*drawing), false);
      }
    }
  }
}

}  // namespace

Result<Board> import_eagle_board(std::string_view text) {
  pugi::xml_document doc;
  // The document owns the tree that every node and string_view below points into, so it lives
  // until this function returns.
  pugi::xml_parse_result parsed = doc.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
      pugi::encoding_utf8);
  if (!parsed) {
    std::string message = "eagle .brd: ";
    message += parsed.description();
    message += " at offset ";
    append_uint(message, static_cast<uint64_t>(parsed.offset));
    return Error(std::move(message));
  }
  pugi::xml_node board_node =
      eagle::find_first_element(doc.document_element(), "board");
  if (!board_node) return Error("eagle: no <board>");

  eagle::BoardIndex index = eagle::build_index(board_node);
  Board board;
  eagle::import_signals(index, board);
  import_plain(board_node, board);
  eagle::import_elements(index, board);
  return board;
}

}  // namespace velk
