#include "eagle/eagle_import.h"

namespace velk {

Result<Board> import_eagle_board(std::string_view) {
  return Error("eagle .brd: importer not available");
}

}  // namespace velk
