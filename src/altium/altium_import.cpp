#include "altium/altium_import.h"

namespace velk {

Result<Board> import_altium_board(std::string_view) {
  return Error("altium .PcbDoc: importer not available");
}

}  // namespace velk
