/*
 * Turns the raw bytes of a message's strings into code points, then into the UTF-8 text the tests
 * expect. FromUtf16 or FromCodePage decodes first, and its result goes through OneLine for a short
 * value or BodyText for a body. Bytes that do not decode become U+FFFD instead of failing the
 * call, so the only nullopt from decoding means that iconv refused the code page. No state is kept
 * between calls.
 */
#include "text.h"

#include <iconv.h>
#include <msgunicode/utf8.h>

#include <cerrno>
#include <vector>

namespace corpusjson {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// CR and LF count as dropped here, so BodyText has to test for them before it asks. U+00A0 lies
// just past the second range and stays.
bool IsDropped(char32_t c) { return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F); }

// True for an empty string too, since nothing is found in it. Only U+0020 counts as a space: a
// body of " \n " is kept for its line break.
bool OnlySpaces(const std::u32string &text) {
  return text.find_first_not_of(U' ') == std::u32string::npos;
}

// iconv's name for a Windows code page.
std::string IconvName(uint32_t codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 51932:
    case 20932:
      return "EUC-JP";
    case 51936:
      return "EUC-CN";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    default:
      break;
  }
  if (codePage >= 28591 && codePage <= 28606) {
    return "ISO-8859-" + std::to_string(codePage - 28590);
  }
  return "CP" + std::to_string(codePage);
}

}  // namespace

std::u32string FromUtf16(const std::string &bytes) {
  std::vector<char16_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  while (!units.empty() && units.back() == 0) units.pop_back();
  std::u32string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000 is U+1F600.
      out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      out += static_cast<char32_t>(u);
    }
  }
  return out;
}

std::optional<std::u32string> FromCodePage(const std::string &bytes, uint32_t codePage) {
  iconv_t cd = iconv_open("UTF-32LE", IconvName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = bytes;
  while (!in.empty() && in.back() == '\0') in.pop_back();
  std::u32string out;
  std::size_t pos = 0;
  char buffer[4096];
  while (pos < in.size()) {
    char *src = in.data() + pos;
    std::size_t left = in.size() - pos;
    char *dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    // iconv lowers `left` by what it consumed even when it fails, so `pos` is now the first byte
    // not converted, and the output written before the error is still collected below.
    pos = in.size() - left;
    for (const char *p = buffer; p + 4 <= dst; p += 4) {
      out += static_cast<char32_t>(static_cast<unsigned char>(p[0]) |
                                   static_cast<unsigned char>(p[1]) << 8 |
                                   static_cast<unsigned char>(p[2]) << 16 |
                                   static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24);
    }
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) continue;
    // EILSEQ, or EINVAL: a sequence cut short at the end.
    out += kReplacement;
    // Stepping over one byte keeps the loop moving: "a\x82" in page 932 gives "a", then one U+FFFD
    // for the cut lead byte.
    ++pos;
    // Puts the converter back in its initial state, which matters for encodings with shift states
    // such as ISO-2022-JP.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

uint32_t AnsiCodePageOf(uint32_t lcid) {
  switch (lcid) {
    case 1041:
      return 932;
    case 2052:
    case 4100:
      return 936;
    case 1042:
      return 949;
    case 1028:
    case 3076:
    case 5124:
      return 950;
    case 1049:
      return 1251;
    case 1032:
      return 1253;
    case 1055:
      return 1254;
    case 1037:
      return 1255;
    case 1025:
      return 1256;
    case 1054:
      return 874;
    default:
      return 1252;
  }
}

std::optional<std::string> OneLine(const std::u32string &text) {
  std::u32string kept;
  for (char32_t c : text) {
    if (!IsDropped(c)) kept += c;
  }
  if (OnlySpaces(kept)) return std::nullopt;
  return Utf8(kept);
}

std::optional<std::string> BodyText(const std::u32string &text) {
  std::u32string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      kept += U'\n';
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (!IsDropped(c)) {
      kept += c;
    }
  }
  if (OnlySpaces(kept)) return std::nullopt;
  return Utf8(kept);
}

std::string Utf8(const std::u32string &text) {
  std::string out;
  for (char32_t c : text) msgunicode::AppendUtf8(&out, c);
  return out;
}

}  // namespace corpusjson
