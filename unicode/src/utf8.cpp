/*
 * Converts text between UTF-16 and UTF-8, joining surrogate pairs in one direction and splitting
 * them in the other.
 */
#include "msgunicode/utf8.h"

namespace msgunicode {

void AppendUtf8(std::string *out, std::uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
    return;
  }
  char bytes[4];
  out->append(bytes, EncodeUtf8(code, bytes));
}

void AppendUtf16AsUtf8(std::string *out, std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t unit = units[i];
    // A high surrogate in last place has no partner to read, so it falls through as unpaired.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
      const std::uint32_t low = units[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // EncodeUtf8 writes an unpaired surrogate as U+FFFD.
    AppendUtf8(out, unit);
  }
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  AppendUtf16AsUtf8(&out, units);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // The loop header has no step: this call must advance pos, or the loop would not end.
    const std::uint32_t code = NextCodePointOrLatin1(text, &pos);
    if (code >= 0x10000) {
      // 0x1F600 less 0x10000 is 0xF600: its top bits give 0xD83D, its low ten 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

}  // namespace msgunicode
