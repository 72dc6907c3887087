// The HTML standard's character references: the named ones (a generated
// table, entity_table.cpp) and the numeric ones with the standard's
// replacements.
#ifndef MSGVIEW_HTML_ENTITIES_H
#define MSGVIEW_HTML_ENTITIES_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgview::html {

struct NamedReference {
  const char *name;  // without the '&', with its ';' where it has one
  uint32_t first;
  uint32_t second;  // 0: one code point
};

extern const NamedReference kNamedReferences[];
extern const std::size_t kNamedReferenceCount;

// The longest name that is the table's: "notin;" before "not".
inline constexpr std::size_t kLongestReferenceName = 32;

// The longest named reference that `text` (what follows the '&') begins
// with, or null; `*length` is its name's length.
const NamedReference *MatchNamedReference(std::string_view text, std::size_t *length);

// The code point a numeric reference stands for: 0, a surrogate or beyond
// U+10FFFF is U+FFFD, and 0x80..0x9F are read as Windows-1252 where that has
// a character.
uint32_t NumericReference(uint64_t value);

}  // namespace msgview::html

#endif
