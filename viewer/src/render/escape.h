// Escaping for the formats. Code points come from routine 1 (or from the
// bytes of a name); each escape is a policy of two parts: which code points
// pass as their own byte, and how the others are written.
#ifndef MSGVIEW_RENDER_ESCAPE_H
#define MSGVIEW_RENDER_ESCAPE_H

#include <msgunicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "msgview/json_text.h"
#include "output_buffer.h"

namespace msgview {

using msgunicode::AppendUtf8;
using msgunicode::kReplacement;

void AppendHtmlEscaped(std::string *out, uint32_t code);
void AppendJsonEscaped(std::string *out, uint32_t code);
// Bytes of `text` as UTF-8 where valid, else Latin-1, escaped for json (in
// quotes: msgview/json_text.h) or for html text.
std::string HtmlText(std::string_view text);
// `text` as JsonString gives it, appended to `out` (no string of its own).
void AppendJsonString(std::string *out, std::string_view text);
// `text` as JsonString gives it, written into `out` as it is escaped (a
// body of megabytes is not built twice).
void WriteJsonString(OutputBuffer &out, std::string_view text);
// UTF-16LE bytes (a stream the filter marks VW_PART_WIDE) as UTF-8: a lone
// surrogate as U+FFFD, an odd last byte dropped.
std::string Utf8OfUtf16(std::string_view bytes);

// Which of the 128 ASCII code points a rule lets pass as their own byte.
constexpr std::array<bool, 128> PlainBytes(bool (*rule)(uint32_t)) {
  std::array<bool, 128> plain{};
  for (uint32_t code = 0; code < 128; ++code) plain[code] = rule(code);
  return plain;
}

// Plain text: written as it comes; only what would steer a terminal (the C0
// controls) is replaced.
struct TextEscape {
  static bool IsPlain(uint32_t code) { return code - 0x20 < 0x60; }
  static void Append(std::string *out, uint32_t code) {
    AppendUtf8(out, code < 0x20 ? kReplacement : code);
  }
};

template <typename Escape>
[[gnu::noinline]] char WriteEscapedSlow(OutputBuffer &out, std::string &scratch, uint32_t code) {
  scratch.clear();
  Escape::Append(&scratch, code);
  out.Write(scratch);
  return scratch.empty() ? '\0' : scratch.back();
}

// Html text: the printable ASCII but the five markup characters, and the
// line break and tab, pass as they are (AppendHtmlEscaped writes those two
// as themselves too).
constexpr bool HtmlPlainByte(uint32_t code) {
  if (code == '\n' || code == '\t') return true;
  return code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"' &&
         code != '\'';
}

struct HtmlEscape {
  static constexpr std::array<bool, 128> kPlain = PlainBytes(HtmlPlainByte);
  static bool IsPlain(uint32_t code) { return code < 0x80 && kPlain[code]; }
  static void Append(std::string *out, uint32_t code) { AppendHtmlEscaped(out, code); }
  // A code point that is not plain, as AppendHtmlEscaped writes it: the five
  // markup characters' references and most letters beyond ASCII (U+00A0 up
  // to the surrogates) as their UTF-8 bytes at once, the rest through
  // `scratch`.
  static void WriteOther(OutputBuffer &out, std::string &scratch, uint32_t code) {
    switch (code) {
      case '&':
        return out.WriteShort("&amp;", 5);
      case '<':
        return out.WriteShort("&lt;", 4);
      case '>':
        return out.WriteShort("&gt;", 4);
      case '"':
        return out.WriteShort("&quot;", 6);
      case '\'':
        return out.WriteShort("&#39;", 5);
      default:
        break;
    }
    if (code - 0xA0 < 0xD800 - 0xA0) {
      char bytes[4];
      return out.WriteShort(bytes, msgunicode::EncodeUtf8(code, bytes));
    }
    WriteEscapedSlow<HtmlEscape>(out, scratch, code);
  }
};

constexpr bool JsonPlainByte(uint32_t code) {
  return code >= 0x20 && code < 0x7F && code != '"' && code != '\\';
}

struct JsonEscape {
  static constexpr std::array<bool, 128> kPlain = PlainBytes(JsonPlainByte);
  static bool IsPlain(uint32_t code) { return code < 0x80 && kPlain[code]; }
  static void Append(std::string *out, uint32_t code) { AppendJsonEscaped(out, code); }
  // A code point that is not plain, as AppendJsonEscaped writes it: the
  // short escapes, and one \u escape of four lowercase digits (the other
  // controls, and DEL up to U+FFFF but the surrogates), at once; the rest
  // through `scratch`.
  static void WriteOther(OutputBuffer &out, std::string &scratch, uint32_t code) {
    switch (code) {
      case '"':
        return out.WriteShort("\\\"", 2);
      case '\\':
        return out.WriteShort("\\\\", 2);
      case '\n':
        return out.WriteShort("\\n", 2);
      case '\t':
        return out.WriteShort("\\t", 2);
      case '\r':
        return out.WriteShort("\\r", 2);
      default:
        break;
    }
    if (code < 0x20 || (code >= 0x7F && code <= 0xFFFF && code - 0xD800 >= 0x800)) {
      constexpr char kDigits[] = "0123456789abcdef";
      const char unit[6] = {'\\',
                            'u',
                            kDigits[code >> 12],
                            kDigits[(code >> 8) & 0xF],
                            kDigits[(code >> 4) & 0xF],
                            kDigits[code & 0xF]};
      return out.WriteShort(unit, sizeof unit);
    }
    WriteEscapedSlow<JsonEscape>(out, scratch, code);
  }
};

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

// Copies the plain code points at the start of `codes` (at most `count`) to
// `to` as bytes; returns how many.
template <typename Escape>
inline std::size_t CopyPlain(const uint32_t *codes, std::size_t count, char *to) {
  const uint32_t *const end = codes + count;
  const uint32_t *from = codes;
  while (from != end && Escape::IsPlain(*from)) *to++ = static_cast<char>(*from++);
  return static_cast<std::size_t>(from - codes);
}

// Writes a run of code points as WriteEscaped writes each in turn: the plain
// ones straight into the buffer's room, the others one at a time.
template <typename Escape>
void WriteEscapedRun(OutputBuffer &out, std::string &scratch, const uint32_t *codes,
                     std::size_t count) {
  while (count != 0) {
    std::size_t room = 0;
    char *const to = out.Room(&room);
    const std::size_t chunk = count < room ? count : room;
    const std::size_t plain = CopyPlain<Escape>(codes, chunk, to);
    out.Commit(plain);
    codes += plain;
    count -= plain;
    if (plain < chunk) {
      Escape::WriteOther(out, scratch, *codes++);
      --count;
    }
  }
}

// Appends a run of code points as Escape::Append appends each in turn.
template <typename Escape>
void AppendEscapedRun(std::string *out, const uint32_t *codes, std::size_t count) {
  char plain[256];
  std::size_t i = 0;
  while (i < count) {
    std::size_t used = 0;
    while (i < count && used < sizeof plain && Escape::IsPlain(codes[i])) {
      plain[used++] = static_cast<char>(codes[i++]);
    }
    out->append(plain, used);
    if (i < count && used < sizeof plain) Escape::Append(out, codes[i++]);
  }
}

}  // namespace msgview

#endif  // MSGVIEW_RENDER_ESCAPE_H
