// Escaping for the formats. Code points come from routine 1 (or from the
// bytes of a name); each escape is a policy of two parts: which code points
// pass as their own byte, and how the others are written.
#ifndef MSGVIEW_RENDER_ESCAPE_H
#define MSGVIEW_RENDER_ESCAPE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "output_buffer.h"

namespace msgview {

inline constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string *out, uint32_t code);
void AppendHtmlEscaped(std::string *out, uint32_t code);
void AppendJsonEscaped(std::string *out, uint32_t code);
// Bytes of `text` as UTF-8 where valid, else Latin-1, escaped for json (in
// quotes) or for html text.
std::string JsonString(std::string_view text);
std::string HtmlText(std::string_view text);

// Plain text: written as it comes; only what would steer a terminal (the C0
// controls) is replaced.
struct TextEscape {
  static bool IsPlain(uint32_t code) { return code - 0x20 < 0x60; }
  static void Append(std::string *out, uint32_t code) {
    AppendUtf8(out, code < 0x20 ? kReplacement : code);
  }
};

struct HtmlEscape {
  static bool IsPlain(uint32_t code) {
    return code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' &&
           code != '"' && code != '\'';
  }
  static void Append(std::string *out, uint32_t code) { AppendHtmlEscaped(out, code); }
};

struct JsonEscape {
  static bool IsPlain(uint32_t code) {
    return code >= 0x20 && code < 0x7F && code != '"' && code != '\\';
  }
  static void Append(std::string *out, uint32_t code) { AppendJsonEscaped(out, code); }
};

template <typename Escape>
[[gnu::noinline]] char WriteEscapedSlow(OutputBuffer &out, std::string &scratch, uint32_t code) {
  scratch.clear();
  Escape::Append(&scratch, code);
  out.Write(scratch);
  return scratch.empty() ? '\0' : scratch.back();
}

// Writes one code point: a plain one as its byte, any other escaped through
// `scratch`. Returns the last byte written.
template <typename Escape>
inline char WriteEscaped(OutputBuffer &out, std::string &scratch, uint32_t code) {
  if (Escape::IsPlain(code)) {
    out.WriteByte(static_cast<char>(code));
    return static_cast<char>(code);
  }
  return WriteEscapedSlow<Escape>(out, scratch, code);
}

}  // namespace msgview

#endif  // MSGVIEW_RENDER_ESCAPE_H
