// UTF-8 for the sanitizer's units: a code point appended, one decoded.
#ifndef MSGVIEW_HTML_UTF8_H
#define MSGVIEW_HTML_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgview::html {

inline void AppendUtf8(std::string *out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The code point at text[*pos] of valid UTF-8 (NormalizeInput's output, or
// text made of it), and *pos moved past it.
inline uint32_t DecodeUtf8(std::string_view text, std::size_t *pos) {
  const auto b = static_cast<unsigned char>(text[*pos]);
  std::size_t length = 1;
  uint32_t code = b;
  if (b >= 0xF0) {
    length = 4;
    code = b & 0x07;
  } else if (b >= 0xE0) {
    length = 3;
    code = b & 0x0F;
  } else if (b >= 0xC0) {
    length = 2;
    code = b & 0x1F;
  }
  for (std::size_t i = 1; i < length && *pos + i < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[*pos + i]) & 0x3F);
  }
  *pos += length;
  return code;
}

}  // namespace msgview::html

#endif
