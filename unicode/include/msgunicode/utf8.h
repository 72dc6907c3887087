// UTF-8, the one codec of the host, the reader and their tests: code points
// to bytes, bytes to code points (well-formed sequences only: no overlong
// form, no surrogate, nothing past U+10FFFF), and UTF-16 units either way.
#ifndef MSGUNICODE_UTF8_H
#define MSGUNICODE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgunicode {

inline constexpr std::uint32_t kReplacement = 0xFFFD;

// Writes the UTF-8 bytes of `code` to `bytes` (room for 4) and returns how
// many: a surrogate or a value past U+10FFFF is written as U+FFFD.
constexpr std::size_t EncodeUtf8(std::uint32_t code, char *bytes) {
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (code >> 18));
  bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Appends the UTF-8 bytes of `code`, as EncodeUtf8 writes them.
void AppendUtf8(std::string *out, std::uint32_t code);

// The length (1 to 4) of the well-formed UTF-8 sequence at the start of
// `text`, with its code point in *code; 0 when there is none: an empty text,
// a stray or missing continuation byte, an overlong form, a surrogate, a
// value past U+10FFFF, or a sequence cut short by the end of the text.
constexpr std::size_t DecodeUtf8(std::string_view text, std::uint32_t *code) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value & 0xFFFFF800u) == 0xD800) return 0;
  *code = value;
  return length;
}

// The next code point of `text` at *pos (below text.size()), which moves
// past it: UTF-8 where the bytes there are well formed, otherwise the one
// byte as Latin-1. Names and texts of unknown origin read this way, so that
// a stray byte stands for a character of its own.
constexpr std::uint32_t NextCodePointOrLatin1(std::string_view text, std::size_t *pos) {
  const auto lead = static_cast<std::uint8_t>(text[*pos]);
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  std::uint32_t code = 0;
  const std::size_t length =
      DecodeUtf8(std::string_view(text.data() + *pos, text.size() - *pos), &code);
  if (length == 0) {
    ++*pos;
    return lead;
  }
  *pos += length;
  return code;
}

// Appends UTF-16 `units` as UTF-8: a surrogate pair as its code point, an
// unpaired surrogate as U+FFFD.
void AppendUtf16AsUtf8(std::string *out, std::u16string_view units);
std::string Utf16ToUtf8(std::u16string_view units);

// UTF-8 `text` as UTF-16 units, read as NextCodePointOrLatin1 reads it; a
// code point past U+FFFF as a surrogate pair.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace msgunicode

#endif  // MSGUNICODE_UTF8_H
