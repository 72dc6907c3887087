// Code-page lookup, the multi-byte decoding paths, and the locale and
// charset-label mappings. The tables are in codepage_tables.cpp.
#include "codepage.h"

namespace msgfilter::codepages {

extern const CodePage kCodePages[];
extern const std::size_t kCodePageCount;

const CodePage *FindCodePage(std::uint32_t id) {
  std::size_t low = 0;
  std::size_t high = kCodePageCount;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (kCodePages[middle].id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < kCodePageCount && kCodePages[low].id == id ? &kCodePages[low] : nullptr;
}

namespace {

constexpr DecodedChar Replacement(std::size_t consumed) {
  return DecodedChar{{kReplacement, 0}, 1, static_cast<std::uint8_t>(consumed)};
}

constexpr DecodedChar NeedsMore() { return DecodedChar{{0, 0}, 0, 0}; }

}  // namespace

DecodedChar DecodeUtf8Sequence(const std::uint8_t *bytes, std::size_t available, bool endOfStream) {
  const std::uint8_t lead = bytes[0];
  std::size_t length;
  std::uint32_t code;
  // The range of the second byte: narrower after E0, ED, F0 and F4, so that
  // overlong forms, surrogates and code points above U+10FFFF fail there.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Replacement(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= available) return endOfStream ? Replacement(i) : NeedsMore();
    const std::uint8_t byte = bytes[i];
    if (byte < low || byte > high) return Replacement(i);
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (byte & 0x3Fu);
  }
  const auto consumed = static_cast<std::uint8_t>(length);
  if (code < 0x10000) return DecodedChar{{static_cast<std::uint16_t>(code), 0}, 1, consumed};
  code -= 0x10000;
  return DecodedChar{{static_cast<std::uint16_t>(0xD800 | (code >> 10)),
                      static_cast<std::uint16_t>(0xDC00 | (code & 0x3FF))},
                     2,
                     consumed};
}

DecodedChar DecodeUndefinedPair(const CodePage &page, const std::uint8_t *bytes,
                                std::size_t available, bool endOfStream) {
  if (available < 2) return endOfStream ? Replacement(1) : NeedsMore();
  const std::uint8_t trail = bytes[1];
  const LeadRange range = page.leads[bytes[0] - 0x80];
  const unsigned index = static_cast<unsigned>(trail) - range.first;
  if (index < range.count) {
    const std::uint16_t pair = page.pairs[range.offset + index];
    if (pair != kReplacement) return DecodedChar{{pair, 0}, 1, 2};
  }
  // The trail byte starts afresh when it is a character by itself.
  if (trail < 0x80) return Replacement(1);
  const std::uint16_t alone = page.high[trail - 0x80];
  return Replacement(alone != kLeadByte && alone != kReplacement ? 1 : 2);
}

// --- Locale ids ---

namespace {

struct LanguagePage {
  std::uint16_t language;  // primary language, or the full id
  std::uint16_t codePage;
};

// Full locale ids whose script or region sets the page apart from their
// primary language's.
constexpr LanguagePage kLocalePages[] = {
    {0x0404, 950},   // Chinese (Taiwan)
    {0x0804, 936},   // Chinese (PRC)
    {0x0C04, 950},   // Chinese (Hong Kong SAR)
    {0x1004, 936},   // Chinese (Singapore)
    {0x1404, 950},   // Chinese (Macao SAR)
    {0x7C04, 950},   // Chinese (Traditional)
    {0x0004, 936},   // Chinese (Simplified)
    {0x0C1A, 1251},  // Serbian (Cyrillic, Serbia and Montenegro)
    {0x1C1A, 1251},  // Serbian (Cyrillic, Bosnia and Herzegovina)
    {0x201A, 1251},  // Bosnian (Cyrillic)
    {0x281A, 1251},  // Serbian (Cyrillic, Serbia)
    {0x301A, 1251},  // Serbian (Cyrillic, Montenegro)
    {0x082C, 1251},  // Azeri (Cyrillic)
    {0x0843, 1251},  // Uzbek (Cyrillic)
    {0x0859, 1256},  // Sindhi (Arabic)
};

// Primary languages (the low ten bits of the id).
constexpr LanguagePage kLanguagePages[] = {
    {0x01, 1256},  // Arabic
    {0x02, 1251},  // Bulgarian
    {0x04, 936},   // Chinese
    {0x05, 1250},  // Czech
    {0x08, 1253},  // Greek
    {0x0D, 1255},  // Hebrew
    {0x0E, 1250},  // Hungarian
    {0x11, 932},   // Japanese
    {0x12, 949},   // Korean
    {0x15, 1250},  // Polish
    {0x18, 1250},  // Romanian
    {0x19, 1251},  // Russian
    {0x1A, 1250},  // Croatian, Serbian (Latin), Bosnian (Latin)
    {0x1B, 1250},  // Slovak
    {0x1C, 1250},  // Albanian
    {0x1E, 874},   // Thai
    {0x1F, 1254},  // Turkish
    {0x20, 1256},  // Urdu
    {0x22, 1251},  // Ukrainian
    {0x23, 1251},  // Belarusian
    {0x24, 1250},  // Slovenian
    {0x25, 1257},  // Estonian
    {0x26, 1257},  // Latvian
    {0x27, 1257},  // Lithuanian
    {0x28, 1251},  // Tajik
    {0x29, 1256},  // Persian
    {0x2A, 1258},  // Vietnamese
    {0x2C, 1254},  // Azeri (Latin)
    {0x2F, 1251},  // Macedonian
    {0x3D, 1255},  // Yiddish
    {0x3F, 1251},  // Kazakh
    {0x40, 1251},  // Kyrgyz
    {0x42, 1250},  // Turkmen
    {0x43, 1254},  // Uzbek (Latin)
    {0x44, 1251},  // Tatar
    {0x50, 1251},  // Mongolian (Cyrillic)
    {0x6D, 1251},  // Bashkir
    {0x80, 1256},  // Uyghur
    {0x85, 1251},  // Sakha
    {0x8C, 1256},  // Dari
    {0x92, 1256},  // Central Kurdish
};

}  // namespace

std::uint32_t AnsiCodePageOfLcid(std::uint32_t lcid) {
  const std::uint32_t locale = lcid & 0xFFFF;
  for (const LanguagePage &entry : kLocalePages) {
    if (entry.language == locale) return entry.codePage;
  }
  const std::uint32_t language = lcid & 0x3FF;
  for (const LanguagePage &entry : kLanguagePages) {
    if (entry.language == language) return entry.codePage;
  }
  return 1252;
}

// --- Charset labels ---

namespace {

struct Label {
  const char *name;
  std::uint16_t codePage;
};

// Lower case. The legacy labels name the Windows page that browsers decode
// them with.
constexpr Label kLabels[] = {
    {"utf-8", 65001},
    {"utf8", 65001},
    {"unicode-1-1-utf-8", 65001},
    {"x-unicode20utf8", 65001},
    {"us-ascii", 1252},
    {"ascii", 1252},
    {"ansi_x3.4-1968", 1252},
    {"iso-8859-1", 1252},
    {"iso8859-1", 1252},
    {"iso88591", 1252},
    {"iso_8859-1", 1252},
    {"iso_8859-1:1987", 1252},
    {"latin1", 1252},
    {"l1", 1252},
    {"cp819", 1252},
    {"ibm819", 1252},
    {"cp1252", 1252},
    {"x-cp1252", 1252},
    {"windows-1250", 1250},
    {"cp1250", 1250},
    {"x-cp1250", 1250},
    {"windows-1251", 1251},
    {"cp1251", 1251},
    {"x-cp1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"cp1253", 1253},
    {"x-cp1253", 1253},
    {"windows-1254", 1254},
    {"cp1254", 1254},
    {"x-cp1254", 1254},
    {"iso-8859-9", 1254},
    {"iso8859-9", 1254},
    {"iso88599", 1254},
    {"iso_8859-9", 1254},
    {"latin5", 1254},
    {"l5", 1254},
    {"windows-1255", 1255},
    {"cp1255", 1255},
    {"x-cp1255", 1255},
    {"windows-1256", 1256},
    {"cp1256", 1256},
    {"x-cp1256", 1256},
    {"windows-1257", 1257},
    {"cp1257", 1257},
    {"x-cp1257", 1257},
    {"windows-1258", 1258},
    {"cp1258", 1258},
    {"x-cp1258", 1258},
    {"windows-874", 874},
    {"dos-874", 874},
    {"tis-620", 874},
    {"iso-8859-11", 874},
    {"iso8859-11", 874},
    {"iso885911", 874},
    {"iso-8859-2", 28592},
    {"iso8859-2", 28592},
    {"iso88592", 28592},
    {"iso_8859-2", 28592},
    {"latin2", 28592},
    {"l2", 28592},
    {"iso-8859-3", 28593},
    {"iso8859-3", 28593},
    {"iso88593", 28593},
    {"latin3", 28593},
    {"iso-8859-4", 28594},
    {"iso8859-4", 28594},
    {"iso88594", 28594},
    {"latin4", 28594},
    {"iso-8859-5", 28595},
    {"iso8859-5", 28595},
    {"iso88595", 28595},
    {"cyrillic", 28595},
    {"iso-8859-6", 28596},
    {"iso8859-6", 28596},
    {"iso88596", 28596},
    {"arabic", 28596},
    {"iso-8859-7", 28597},
    {"iso8859-7", 28597},
    {"iso88597", 28597},
    {"greek", 28597},
    {"iso-8859-8", 28598},
    {"iso8859-8", 28598},
    {"iso88598", 28598},
    {"iso-8859-8-i", 28598},
    {"hebrew", 28598},
    {"iso-8859-10", 28600},
    {"iso8859-10", 28600},
    {"latin6", 28600},
    {"iso-8859-13", 28603},
    {"iso8859-13", 28603},
    {"iso-8859-14", 28604},
    {"iso8859-14", 28604},
    {"iso-8859-15", 28605},
    {"iso8859-15", 28605},
    {"iso885915", 28605},
    {"latin-9", 28605},
    {"latin9", 28605},
    {"shift_jis", 932},
    {"shift-jis", 932},
    {"sjis", 932},
    {"ms_kanji", 932},
    {"csshiftjis", 932},
    {"windows-31j", 932},
    {"x-sjis", 932},
    {"cp932", 932},
    {"gbk", 936},
    {"gb2312", 936},
    {"csgb2312", 936},
    {"chinese", 936},
    {"gb_2312-80", 936},
    {"x-gbk", 936},
    {"cp936", 936},
    {"windows-936", 936},
    {"euc-kr", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"korean", 949},
    {"cp949", 949},
    {"windows-949", 949},
    {"big5", 950},
    {"csbig5", 950},
    {"x-x-big5", 950},
    {"cn-big5", 950},
    {"cp950", 950},
    {"windows-950", 950},
    {"iso-2022-jp", 50220},
    {"csiso2022jp", 50220},
};

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool SameLabel(const char *name, const char *label, std::size_t length) {
  std::size_t i = 0;
  for (; i < length; ++i) {
    if (name[i] == '\0' || name[i] != Lower(label[i])) return false;
  }
  return name[i] == '\0';
}

}  // namespace

std::uint32_t CodePageOfCharset(const char *label, std::size_t length) {
  if (label == nullptr) return 0;
  while (length > 0 && IsSpace(label[0])) {
    ++label;
    --length;
  }
  while (length > 0 && IsSpace(label[length - 1])) --length;
  if (length == 0) return 0;
  for (const Label &entry : kLabels) {
    if (SameLabel(entry.name, label, length)) return entry.codePage;
  }
  return 0;
}

}  // namespace msgfilter::codepages
