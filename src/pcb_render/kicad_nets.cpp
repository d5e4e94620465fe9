/*
 * Builds the net-number table of a KiCad board and resolves the net of each item block. The
 * constructor walks every "(net" occurrence once. It records numbered declarations straight into
 * the caller's map and gives each new name-only net a number from a private counter. After that
 * pass, those name numbers fill whichever numbers the declarations left free. resolve_net then
 * reads one block through the same three patterns and looks names up in the table the constructor
 * built, so the constructor must have seen the whole board text before any item is resolved.
 */
#include "pcb_render/kicad_nets.h"

#include <optional>

#include "pcb_render/kicad_blocks.h"
#include "pcb_render/kicad_patterns.h"
#include "util/number_parse.h"

namespace velk {
namespace {

// One escape token and its text. No replacement holds a brace or a letter, so a replacement can
// never form a token for a later entry of kEscapes.
struct Escape {
  std::string_view from;
  std::string_view to;
};
constexpr Escape kEscapes[] = {
    {"{slash}", "/"},     {"{backslash}", "\\"}, {"{colon}", ":"},
    {"{dblquote}", "\""}, {"{lt}", "<"},         {"{gt}", ">"},
    {"{tab}", " "},
};

// Rebuilds `text` with every non-overlapping occurrence of `from` replaced, scanning left to right
// from the end of the previous match. Example: "a{lt}b{lt}" with "{lt}" → "<" gives "a<b<". The
// loop advances only because `from` is non-empty, as every kEscapes entry is.
void replace_all(std::string& text, std::string_view from,
                 std::string_view to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (; at != std::string::npos; at = text.find(from, done)) {
    out.append(text, done, at - done);
    out += to;
    done = at + from.size();
  }
  out.append(text, done);
  text = std::move(out);
}

}  // namespace

std::string undo_kicad_escapes(std::string_view name) {
  std::string out(name);
  // Every escape starts with a brace, so a name without one is returned without the seven passes.
  if (out.find('{') == std::string::npos) return out;
  for (const Escape& e : kEscapes) replace_all(out, e.from, e.to);
  return out;
}

KicadNets::KicadNets(std::string_view text,
                     std::unordered_map<NetId, std::string>* nets) {
  // Both declarations start with "(net": one pass over its occurrences finds
  // the matches of each pattern, each resuming after its own last match as
  // two separate searches would.
  constexpr std::string_view kHead = "(net";
  size_t decl_from = 0;
  size_t name_from = 0;
  PatternMatch m;
  for (size_t at = find_text(text, kHead); at != std::string_view::npos;
       at = find_text(text, kHead, at + 1)) {
    if (at >= decl_from &&
        match_pattern_at(KicadPattern::kNetDecl, text, at, &m)) {
      decl_from = at + m.whole.size();
      // When parse_u32 gives no value, the declaration is filed under number 0.
      NetId number = parse_u32(*m.group[0]).value_or(0);
      // The first declaration of a number wins; a later one with the same number keeps the earlier
      // name.
      if (nets->find(number) == nets->end()) {
        nets->emplace(number, undo_kicad_escapes(*m.group[1]));
      }
    }
    if (at >= name_from &&
        match_pattern_at(KicadPattern::kNetName, text, at, &m)) {
      name_from = at + m.whole.size();
      std::string name = undo_kicad_escapes(*m.group[0]);
      if (name_numbers_.find(name) == name_numbers_.end()) {
        // Numbers count up from 1 in order of first appearance, so the third distinct name gets 3.
        // They may coincide with declared numbers, and the loop below then keeps the declared
        // name.
        NetId number = static_cast<NetId>(name_numbers_.size() + 1);
        name_numbers_.emplace(std::move(name), number);
      }
    }
  }
  // Name-only nets fill only numbers nothing declared.
  for (const auto& [name, number] : name_numbers_) {
    if (nets->find(number) == nets->end()) nets->emplace(number, name);
  }
}

NetId KicadNets::resolve_net(std::string_view block) const {
  PatternMatch m;
  // An unparsable number falls through to the next pattern rather than giving 0 at once.
  if (find_pattern(KicadPattern::kNetNumber, block, &m)) {
    if (std::optional<uint32_t> n = parse_u32(*m.group[0])) return *n;
  }
  if (find_pattern(KicadPattern::kNetDecl, block, &m)) {
    if (std::optional<uint32_t> n = parse_u32(*m.group[0])) return *n;
  }
  if (find_pattern(KicadPattern::kNetName, block, &m)) {
    auto it = name_numbers_.find(undo_kicad_escapes(*m.group[0]));
    if (it != name_numbers_.end()) return it->second;
  }
  // No net clause, or a name never seen by the constructor.
  return 0;
}

}  // namespace velk
