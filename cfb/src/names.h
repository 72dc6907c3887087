// Names of directory entries: the key the directory's trees are ordered by
// (upper-cased UTF-16 code units; a shorter name sorts first, names of equal
// length by their units) and the UTF-8 text of a name.
#ifndef MSGFILTER_CFB_NAMES_H
#define MSGFILTER_CFB_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout.h"

namespace cfb::detail {

// The upper case of a UTF-16 code unit as far as names of compound files
// need it: ASCII and Latin-1 letters.
constexpr std::uint16_t UpperOf(std::uint16_t c) {
  if (c < 0x80)
    return static_cast<std::uint16_t>(c - (static_cast<unsigned>(c - 'a') < 26u ? 0x20 : 0));
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}

// UpperOf of the units below 256, the only ones it changes: looked up, as
// every lookup upper-cases the name asked for and every index each name.
struct UpperTable {
  std::uint16_t units[256];
};
constexpr UpperTable MakeUpperTable() {
  UpperTable table{};
  for (unsigned c = 0; c < 256; ++c) table.units[c] = UpperOf(static_cast<std::uint16_t>(c));
  return table;
}
inline constexpr UpperTable kUpperTable = MakeUpperTable();

inline std::uint16_t Upper(std::uint16_t c) { return c < 256 ? kUpperTable.units[c] : c; }

// A name as the tree orders it: upper-cased code units.
struct Key {
  std::uint16_t units[layout::kMaxNameUnits];
  std::size_t length = 0;
};

// Shorter names sort first; names of equal length by their code units.
int CompareKeys(const Key &a, const Key &b);

// The key of a name asked for: each byte one code unit. False when the name
// cannot be an entry's (empty, or longer than a name field holds).
bool QueryKey(std::string_view name, Key *key);

// The entry's name as a key.
void EntryKey(const std::uint8_t *entry, Key *key);

// The entry's name in UTF-8 (unpaired surrogates become U+FFFD).
std::string EntryNameUtf8(const std::uint8_t *entry);

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_NAMES_H
