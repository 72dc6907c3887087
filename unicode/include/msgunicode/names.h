// Names of compound files, in the order the format gives them: the name's
// UTF-16 code units, each upper-cased (UpperUnit); a name of fewer units
// sorts first, names of as many units by their upper-cased units in turn.
// Names arrive as UTF-8 (NextCodePointOrLatin1: a byte that is not part of
// a well-formed sequence is a Latin-1 character), so a name that a storage
// lists opens by that same text, in any case.
//
// Every reader of names keeps to this rule: our compound-file reader (cfb/,
// which orders its own upper-cased keys the same way), the host's storages
// (viewer/src/storage_path.cpp), the in-memory test host (testing/hostcore).
#ifndef MSGUNICODE_NAMES_H
#define MSGUNICODE_NAMES_H

#include <string_view>

#include "msgunicode/upper.h"
#include "msgunicode/utf8.h"

namespace msgunicode {

// Below zero when `a` sorts before `b`, zero for the same name, above zero
// when it sorts after.
int CompareNames(std::string_view a, std::string_view b);

bool SameName(std::string_view a, std::string_view b);

// CompareNames as an ordering of containers' keys.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }
};

}  // namespace msgunicode

#endif  // MSGUNICODE_NAMES_H
