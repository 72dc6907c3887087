/*
 * Escapes unsafe bytes as \xHH for a terminal. Printable leaves backslashes alone, so its output
 * can be ambiguous; ShownName doubles them, so its output can be read back.
 */
#include "printable.h"

#include <cstdint>
#include <cstdio>

#include "utf8.h"

namespace msgview::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string *out, unsigned char byte) {
  *out += "\\x";
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0xF];
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, 0xC3 would be negative without the cast and wrongly count as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      AppendHexByte(&out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t start = pos;
    const int32_t code = NextCodePoint(name, &pos);
    // U+009B, stored as C2 9B, comes out as \xc2\x9b.
    if (code == '\\') {
      out += "\\\\";
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      // Not UTF-8 (-1), or a control character: its bytes.
      for (size_t at = start; at < pos; ++at)
        AppendHexByte(&out, static_cast<unsigned char>(name[at]));
    } else {
      out.append(name.substr(start, pos - start));
    }
  }
  return out;
}

void PrintError(const std::string &line) {
  // Names already passed through ShownName are unchanged here, as no control byte is left in them.
  const std::string text = Printable(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace msgview::cli
