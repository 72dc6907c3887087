// Names of directory entries: the key the directory's trees are ordered by
// (upper-cased UTF-16 code units; a shorter name sorts first, names of equal
// length by their units) and the UTF-8 text of a name. The rule is
// msgunicode's (unicode/include/msgunicode/names.h); the keys here are its
// form for the index, each name upper-cased once.
#ifndef MSGFILTER_CFB_NAMES_H
#define MSGFILTER_CFB_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout.h"

namespace cfb::detail {

// A name as the tree orders it: upper-cased code units.
struct Key {
  std::uint16_t units[layout::kMaxNameUnits];
  std::size_t length = 0;
};

// Shorter names sort first; names of equal length by their code units.
int CompareKeys(const Key &a, const Key &b);

// A hash of the key, for a storage's table of names: of its length and its
// last units (never of the units past its length). Keys that compare equal
// hash equal.
std::uint32_t HashKey(const Key &key);

// The key of a name asked for, in UTF-8 (a byte that is not part of a
// well-formed sequence is a Latin-1 character). False when the name cannot
// be an entry's (empty, or more units than a name field holds).
bool QueryKey(std::string_view name, Key *key);

// The entry's name as a key.
void EntryKey(const std::uint8_t *entry, Key *key);

// The entry's name in UTF-8 (unpaired surrogates become U+FFFD).
std::string EntryNameUtf8(const std::uint8_t *entry);

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_NAMES_H
