#include "escape.h"

#include <cstdio>

#include "msgunicode/utf8.h"

namespace msgview {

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

template <typename Escape>
std::string EscapeBytes(std::string_view text, Escape escape) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    escape(&out, msgunicode::NextCodePointOrLatin1(text, &i));
  }
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
  return "\"" + EscapeBytes(text, AppendJsonEscaped) + "\"";
}

std::string HtmlText(std::string_view text) { return EscapeBytes(text, AppendHtmlEscaped); }

std::string Utf8OfUtf16(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return msgunicode::Utf16ToUtf8(units);
}

}  // namespace msgview
