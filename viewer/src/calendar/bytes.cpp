/*
 * Holds the cursor's read of UTF-16LE text and the fixed-width hexadecimal numbers for the
 * notices.
 */
#include "calendar/bytes.h"

#include <msgunicode/utf8.h>

namespace msgview::calendar {
namespace {

std::string Hex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text += kDigits[(value >> shift) & 0xF];
  return text;
}

}  // namespace

bool Cursor::Utf16(std::size_t count, std::string *value) {
  // Halving what is left, where doubling `count` could overflow; a single odd byte does not make a
  // unit.
  if (left() / 2 < count) return false;
  std::u16string units;
  units.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    units.push_back(static_cast<char16_t>(Byte(2 * k) | Byte(2 * k + 1) << 8));
  }
  at_ += 2 * count;
  *value = msgunicode::Utf16ToUtf8(units);
  return true;
}

std::string Hex16(std::uint32_t value) { return Hex(value, 4); }
std::string Hex32(std::uint32_t value) { return Hex(value, 8); }

}  // namespace msgview::calendar
