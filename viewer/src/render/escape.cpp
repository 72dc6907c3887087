#include "escape.h"

#include <type_traits>

#include "byte_scan.h"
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

namespace {

// "\\u" and the unit's four lowercase hex digits.
void AppendUnitEscape(std::string *out, uint32_t unit) {
  constexpr char kDigits[] = "0123456789abcdef";
  const char escape[6] = {'\\',
                          'u',
                          kDigits[(unit >> 12) & 0xF],
                          kDigits[(unit >> 8) & 0xF],
                          kDigits[(unit >> 4) & 0xF],
                          kDigits[unit & 0xF]};
  out->append(escape, sizeof escape);
}

}  // namespace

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
  if (code > 0xFFFF) {
    const uint32_t v = code - 0x10000;
    AppendUnitEscape(out, 0xD800 + (v >> 10));
    AppendUnitEscape(out, 0xDC00 + (v & 0x3FF));
    return;
  }
  AppendUnitEscape(out, code);
}

namespace {

// Appends the code points of `text` as Escape::Append appends each, the
// plain bytes a run at a time (the bodies and attributes of a message pass
// through here: one call per byte was a tenth of a json batch).
// The end of the run of bytes from `from` that Escape writes as they are.
template <typename Escape>
std::size_t PlainEnd(const char *data, std::size_t from, std::size_t size) {
  if constexpr (std::is_same_v<Escape, JsonEscape>) {
    // Json's plain bytes are the printable ASCII but '"' and '\\': the fast
    // scan (json's html is the body, megabytes).
    return FindControlHighOrAnyOf<'"', '\\', '\x7F'>(data, from, size);
  } else {
    while (from < size && Escape::IsPlain(static_cast<unsigned char>(data[from]))) ++from;
    return from;
  }
}

template <typename Escape>
void AppendEscapedBytes(std::string *out, std::string_view text) {
  const char *const data = text.data();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t plain = PlainEnd<Escape>(data, i, text.size());
    out->append(data + i, plain - i);
    i = plain;
    if (i < text.size()) Escape::Append(out, msgunicode::NextCodePointOrLatin1(text, &i));
  }
}

}  // namespace

void AppendJsonString(std::string *out, std::string_view text) {
  out->push_back('"');
  AppendEscapedBytes<JsonEscape>(out, text);
  out->push_back('"');
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJsonString(&out, text);
  return out;
}

void WriteJsonString(OutputBuffer &out, std::string_view text) {
  std::string scratch;
  const char *const data = text.data();
  out.WriteByte('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t plain = PlainEnd<JsonEscape>(data, i, text.size());
    out.Write(text.substr(i, plain - i));
    i = plain;
    if (i < text.size())
      JsonEscape::WriteOther(out, scratch, msgunicode::NextCodePointOrLatin1(text, &i));
  }
  out.WriteByte('"');
}

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedBytes<HtmlEscape>(&out, text);
  return out;
}

std::string Utf8OfUtf16(std::string_view bytes) {
  // Straight from the bytes, ASCII a byte at once (transport headers of tens
  // of KiB pass through here): msgunicode::AppendUtf16AsUtf8's reading.
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  const std::size_t count = bytes.size() / 2;
  const auto unit_at = [data](std::size_t i) -> uint32_t {
    return data[2 * i] | (static_cast<uint32_t>(data[2 * i + 1]) << 8);
  };
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
#if defined(__SSE2__)
    // Eight units at once while all eight are ASCII (no bit of 0xFF80 set):
    // their low bytes, packed, are what the loop below appends for them.
    while (count - i >= 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
      const __m128i high = _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
      char ascii[8];
      _mm_storel_epi64(reinterpret_cast<__m128i *>(ascii), _mm_packus_epi16(block, block));
      out.append(ascii, sizeof ascii);
      i += 8;
    }
    if (i == count) break;
#endif
    const uint32_t unit = unit_at(i);
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
      const uint32_t low = unit_at(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // EncodeUtf8 writes an unpaired surrogate as U+FFFD.
    AppendUtf8(&out, unit);
  }
  return out;
}

}  // namespace msgview
