#include "escape.h"

#include <cstdio>

namespace msgview {

void AppendUtf8(std::string *out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
    return;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  char bytes[4];
  std::size_t n = 0;
  if (code < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  out->append(bytes, n);
}

void AppendHtmlEscaped(std::string *out, uint32_t code) {
  switch (code) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\'':
      *out += "&#39;";
      return;
    case '\n':
    case '\t':
      *out += static_cast<char>(code);
      return;
    default:
      break;
  }
  // Control characters are not allowed in HTML text, not even as references:
  // show the C0 ones and DEL as their control pictures, the rest as U+FFFD.
  if (code < 0x20) return AppendUtf8(out, 0x2400 + code);
  if (code == 0x7F) return AppendUtf8(out, 0x2421);
  if ((code >= 0x80 && code <= 0x9F) || (code & 0xFFFE) == 0xFFFE ||
      (code >= 0xFDD0 && code <= 0xFDEF)) {
    return AppendUtf8(out, kReplacement);
  }
  AppendUtf8(out, code);
}

void AppendJsonEscaped(std::string *out, uint32_t code) {
  switch (code) {
    case '"':
      *out += "\\\"";
      return;
    case '\\':
      *out += "\\\\";
      return;
    case '\n':
      *out += "\\n";
      return;
    case '\t':
      *out += "\\t";
      return;
    case '\r':
      *out += "\\r";
      return;
    default:
      break;
  }
  if (code >= 0x20 && code < 0x7F) {
    *out += static_cast<char>(code);
    return;
  }
  // Everything else as \u escapes, so that the output is plain ASCII.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  char unit[8];
  if (code > 0xFFFF) {
    const uint32_t v = code - 0x10000;
    std::snprintf(unit, sizeof unit, "\\u%04x", 0xD800 + (v >> 10));
    *out += unit;
    std::snprintf(unit, sizeof unit, "\\u%04x", 0xDC00 + (v & 0x3FF));
    *out += unit;
    return;
  }
  std::snprintf(unit, sizeof unit, "\\u%04x", code);
  *out += unit;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to
// 4) with its code point in *code, or 0 when it is not one: a stray or
// missing continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF, or a sequence cut short by the end of the text.
std::size_t DecodeUtf8(std::string_view text, uint32_t *code) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t length = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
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

template <typename Escape>
std::string EscapeBytes(std::string_view text, Escape escape) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const std::size_t length = DecodeUtf8(text.substr(i), &code);
    if (length == 0) {
      escape(&out, static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      escape(&out, code);
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
  return "\"" + EscapeBytes(text, AppendJsonEscaped) + "\"";
}

std::string HtmlText(std::string_view text) { return EscapeBytes(text, AppendHtmlEscaped); }

std::string Utf8OfUtf16(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  uint32_t high = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (high != 0) AppendUtf8(&out, 0xFFFD);
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      AppendUtf8(&out, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
      high = 0;
      continue;
    }
    if (high != 0) AppendUtf8(&out, 0xFFFD);
    high = 0;
    AppendUtf8(&out, unit);
  }
  if (high != 0) AppendUtf8(&out, 0xFFFD);
  return out;
}

}  // namespace msgview
