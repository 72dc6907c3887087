// The simple upper case of a UTF-16 code unit: ASCII by arithmetic, every
// other unit by a generated table (unicode/src/upper_table.cpp, from
// tools/unicode/gen_upper.py): a unit of the Basic Multilingual Plane whose
// upper case is one unit of that plane maps to it; every other unit,
// surrogates included, is its own upper case.
#ifndef MSGUNICODE_UPPER_H
#define MSGUNICODE_UPPER_H

#include <cstdint>

namespace msgunicode {
namespace detail {

// Units come in blocks of 64; each block has a row of deltas (shared with
// the blocks whose deltas are the same): a unit plus its delta, modulo
// 2^16, is its upper case.
inline constexpr unsigned kUpperBlockBits = 6;
extern const std::uint8_t kUpperRowOfBlock[0x10000 >> kUpperBlockBits];
extern const std::uint16_t kUpperDeltas[][1u << kUpperBlockBits];

}  // namespace detail

inline std::uint16_t UpperUnit(std::uint16_t unit) {
  if (unit < 0x80) {
    return static_cast<std::uint16_t>(unit - (static_cast<unsigned>(unit - 'a') < 26u ? 0x20 : 0));
  }
  const unsigned row = detail::kUpperRowOfBlock[unit >> detail::kUpperBlockBits];
  const unsigned delta = detail::kUpperDeltas[row][unit & ((1u << detail::kUpperBlockBits) - 1)];
  return static_cast<std::uint16_t>(unit + delta);
}

}  // namespace msgunicode

#endif  // MSGUNICODE_UPPER_H
