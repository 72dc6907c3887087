/*
 * Turns a control word's name into the row that says how the readers treat it, and a font's
 * charset number into a code page. The rows are written once, in a plain table; from it the
 * compiler builds a hash index for names that pack into two words and a short list for the longer
 * ones. A lookup by text picks one of the two by the name's length, while a caller that already
 * holds a packed name goes to the index directly. Both give references to rows with static
 * storage, so nothing is allocated or freed. Compile-time checks tie the table, index and hash
 * together, so a bad row stops the build.
 */
#include "keywords.h"

#include <array>

namespace msgview::rtf {
namespace {

// The order of rows carries no meaning, since both lookups go by name, but each name may stand
// only once. Names are written without the backslash and without a number: \fs20 is the row "fs"
// with the parameter 20. Several names may share a kind, as "pntext" and "listtext" do. The last
// column counts only for kSymbol.
constexpr Keyword kKeywords[] = {
    // Destinations whose content is not shown (also without \*).
    {"annotation", Kw::kSkipDestination, 0},
    {"atnauthor", Kw::kSkipDestination, 0},
    {"atnid", Kw::kSkipDestination, 0},
    {"author", Kw::kSkipDestination, 0},
    {"bkmkend", Kw::kSkipDestination, 0},
    {"bkmkstart", Kw::kSkipDestination, 0},
    {"blipuid", Kw::kSkipDestination, 0},
    {"colorschememapping", Kw::kSkipDestination, 0},
    {"comment", Kw::kSkipDestination, 0},
    {"datastore", Kw::kSkipDestination, 0},
    {"docvar", Kw::kSkipDestination, 0},
    {"filetbl", Kw::kSkipDestination, 0},
    {"footer", Kw::kSkipDestination, 0},
    {"footerf", Kw::kSkipDestination, 0},
    {"footerl", Kw::kSkipDestination, 0},
    {"footerr", Kw::kSkipDestination, 0},
    {"footnote", Kw::kSkipDestination, 0},
    {"generator", Kw::kSkipDestination, 0},
    {"header", Kw::kSkipDestination, 0},
    {"headerf", Kw::kSkipDestination, 0},
    {"headerl", Kw::kSkipDestination, 0},
    {"headerr", Kw::kSkipDestination, 0},
    {"info", Kw::kSkipDestination, 0},
    {"latentstyles", Kw::kSkipDestination, 0},
    {"listoverridetable", Kw::kSkipDestination, 0},
    {"listtable", Kw::kSkipDestination, 0},
    {"mhtmltag", Kw::kSkipDestination, 0},
    {"nonshppict", Kw::kSkipDestination, 0},
    {"objdata", Kw::kSkipDestination, 0},
    {"operator", Kw::kSkipDestination, 0},
    {"pgdsctbl", Kw::kSkipDestination, 0},
    {"picprop", Kw::kSkipDestination, 0},
    {"private", Kw::kSkipDestination, 0},
    {"revtbl", Kw::kSkipDestination, 0},
    {"rsidtbl", Kw::kSkipDestination, 0},
    {"shpinst", Kw::kSkipDestination, 0},
    {"stylesheet", Kw::kSkipDestination, 0},
    {"tc", Kw::kSkipDestination, 0},
    {"template", Kw::kSkipDestination, 0},
    {"themedata", Kw::kSkipDestination, 0},
    {"title", Kw::kSkipDestination, 0},
    {"txe", Kw::kSkipDestination, 0},
    {"userprops", Kw::kSkipDestination, 0},
    {"xe", Kw::kSkipDestination, 0},
    {"xmlnstbl", Kw::kSkipDestination, 0},
    // Destinations read for their content.
    {"colortbl", Kw::kColorTable, 0},
    {"field", Kw::kField, 0},
    {"fldinst", Kw::kFieldInstruction, 0},
    {"fldrslt", Kw::kFieldResult, 0},
    {"fonttbl", Kw::kFontTable, 0},
    {"htmltag", Kw::kHtmlTag, 0},
    {"listtext", Kw::kListText, 0},
    {"object", Kw::kObject, 0},
    {"pict", Kw::kPicture, 0},
    {"pn", Kw::kParagraphNumbering, 0},
    {"pntext", Kw::kListText, 0},
    {"result", Kw::kObjectResult, 0},
    {"shppict", Kw::kShapePicture, 0},
    // Characters of their own.
    {"bullet", Kw::kSymbol, 0x2022},
    {"emdash", Kw::kSymbol, 0x2014},
    {"emspace", Kw::kSymbol, 0x2003},
    {"endash", Kw::kSymbol, 0x2013},
    {"enspace", Kw::kSymbol, 0x2002},
    {"ldblquote", Kw::kSymbol, 0x201C},
    {"lquote", Kw::kSymbol, 0x2018},
    {"ltrmark", Kw::kSymbol, 0x200E},
    {"qmspace", Kw::kSymbol, 0x2005},
    {"rdblquote", Kw::kSymbol, 0x201D},
    {"rquote", Kw::kSymbol, 0x2019},
    {"rtlmark", Kw::kSymbol, 0x200F},
    {"zwj", Kw::kSymbol, 0x200D},
    {"zwnj", Kw::kSymbol, 0x200C},
    // Document.
    {"ansi", Kw::kAnsi, 0},
    {"ansicpg", Kw::kAnsiCodePage, 0},
    {"deff", Kw::kDefaultFont, 0},
    {"fromhtml", Kw::kFromHtml, 0},
    {"fromtext", Kw::kFromText, 0},
    {"htmlrtf", Kw::kHtmlRtf, 0},
    {"mac", Kw::kMac, 0},
    {"pc", Kw::kPc, 0},
    {"pca", Kw::kPca, 0},
    // Fonts and colours.
    {"blue", Kw::kBlue, 0},
    {"cpg", Kw::kCodePage, 0},
    {"f", Kw::kFont, 0},
    {"fcharset", Kw::kFontCharset, 0},
    {"green", Kw::kGreen, 0},
    {"red", Kw::kRed, 0},
    // Characters.
    {"b", Kw::kBold, 0},
    {"cf", Kw::kColor, 0},
    {"fs", Kw::kFontSize, 0},
    {"i", Kw::kItalic, 0},
    {"plain", Kw::kPlain, 0},
    {"cb", Kw::kHighlight, 0},
    {"highlight", Kw::kHighlight, 0},
    {"nosupersub", Kw::kNoSuperSub, 0},
    {"strike", Kw::kStrike, 0},
    {"sub", Kw::kSubscript, 0},
    {"super", Kw::kSuperscript, 0},
    {"v", Kw::kHidden, 0},
    {"webhidden", Kw::kHidden, 0},
    {"striked", Kw::kStrike, 0},
    {"u", Kw::kUnicode, 0},
    {"uc", Kw::kUnicodeSkip, 0},
    {"ul", Kw::kUnderline, 0},
    {"uld", Kw::kUnderline, 0},
    {"uldash", Kw::kUnderline, 0},
    {"uldashd", Kw::kUnderline, 0},
    {"uldashdd", Kw::kUnderline, 0},
    {"uldb", Kw::kUnderline, 0},
    {"ulhwave", Kw::kUnderline, 0},
    {"ulnone", Kw::kUnderlineNone, 0},
    {"ulth", Kw::kUnderline, 0},
    {"ulw", Kw::kUnderline, 0},
    {"ulwave", Kw::kUnderline, 0},
    // Breaks.
    {"line", Kw::kLine, 0},
    {"page", Kw::kPage, 0},
    {"par", Kw::kPar, 0},
    {"sect", Kw::kSect, 0},
    {"tab", Kw::kTab, 0},
    // Paragraphs, lists and tables.
    {"cell", Kw::kCell, 0},
    {"intbl", Kw::kInTable, 0},
    {"ls", Kw::kListOverride, 0},
    {"nestcell", Kw::kNestCell, 0},
    {"nestrow", Kw::kNestRow, 0},
    {"pard", Kw::kPard, 0},
    {"pnlvlblt", Kw::kNumberingBullet, 0},
    {"pndec", Kw::kNumberingNumber, 0},
    {"pnlcltr", Kw::kNumberingNumber, 0},
    {"pnlcrm", Kw::kNumberingNumber, 0},
    {"pnucltr", Kw::kNumberingNumber, 0},
    {"pnucrm", Kw::kNumberingNumber, 0},
    {"row", Kw::kRow, 0},
    {"trowd", Kw::kRowDefaults, 0},
    // Pictures.
    {"jpegblip", Kw::kJpeg, 0},
    {"pichgoal", Kw::kPictureHeightGoal, 0},
    {"picwgoal", Kw::kPictureWidthGoal, 0},
    {"pngblip", Kw::kPng, 0},
};

constexpr std::size_t kRows = std::size(kKeywords);

// Names are short: a loop, not a call of memcmp.
constexpr bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A name's bytes from `from` (at most eight) as a little-endian word.
constexpr std::uint64_t Word(std::string_view name, std::size_t from) {
  // Bytes past the name's end stay zero: "par" gives 0x726170, and any name of eight letters or
  // fewer gives 0 from position 8.
  std::uint64_t word = 0;
  for (std::size_t i = from; i < name.size() && i < from + 8; ++i) {
    // The cast to unsigned char comes first because a negative char would be sign-extended and set
    // all the higher bytes.
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * (i - from));
  }
  return word;
}

constexpr PackedName Pack(std::string_view name) {
  // "stylesheet" becomes "styleshe" in low and "et" (0x7465) in high. Bytes from the seventeenth
  // on would be dropped silently, so two long names could pack alike: ask Fits first.
  return PackedName{Word(name, 0), Word(name, 8)};
}

constexpr bool Fits(std::string_view name) {
  // The empty name is refused because it packs to two zero words, which equal an unused slot, and
  // the lookup would then follow that slot's null row.
  return !name.empty() && name.size() <= kPackedNameMax;
}

using Slots = std::array<keyword_index::Slot, keyword_index::kSlots>;
// Free slots are what ends the probing for an unknown word. With 512 slots this allows 170 rows; a
// larger table needs a power of two, for the wrap by mask, and a matching shift in Hash.
static_assert(kRows * 3 <= keyword_index::kSlots);

constexpr Slots MakeSlots() {
  Slots slots{};
  for (std::size_t row = 0; row < kRows; ++row) {
    if (!Fits(kKeywords[row].name)) continue;
    const PackedName name = Pack(kKeywords[row].name);
    // A taken slot sends the row on to the next one, from 511 round to 0. Lookups must walk the
    // same way, or they would miss rows that were moved on.
    std::size_t at = keyword_index::Hash(name);
    while (slots[at].row != nullptr) at = (at + 1) & (keyword_index::kSlots - 1);
    slots[at] = keyword_index::Slot{name.low, name.high, &kKeywords[row]};
  }
  return slots;
}

}  // namespace

// Defined outside the unnamed namespace because the inline lookup in the header reads it from
// other sources. Being constexpr, it is ready before any code runs.
constexpr Slots keyword_index::kSlotsByName = MakeSlots();

namespace {

// The rows whose names are too long to pack, few and looked for only by a
// word as long.
constexpr std::size_t kLongRows = [] {
  // Counted first because the array below needs its size as a constant. "listoverridetable", with
  // 17 letters, is one such name.
  std::size_t n = 0;
  for (const Keyword &row : kKeywords) n += Fits(row.name) ? 0 : 1;
  return n;
}();
constexpr std::array<const Keyword *, kLongRows> MakeLongRows() {
  std::array<const Keyword *, kLongRows> rows{};
  std::size_t n = 0;
  for (const Keyword &row : kKeywords) {
    // The same test as in the count, so n ends exactly at kLongRows and no entry stays null.
    if (!Fits(row.name)) rows[n++] = &row;
  }
  return rows;
}
constexpr std::array<const Keyword *, kLongRows> kLongRowsOfNames = MakeLongRows();

// The lookup as LookupKeyword(PackedName) does it, on the table above.
constexpr const Keyword *Probe(const PackedName &name) {
  // The header's lookup is not constexpr, so its walk is repeated here for the checks. Change both
  // together, or the checks prove nothing about the real lookup.
  for (std::size_t at = keyword_index::Hash(name);; at = (at + 1) & (keyword_index::kSlots - 1)) {
    const keyword_index::Slot &slot = keyword_index::kSlotsByName[at];
    if (slot.low == name.low && slot.high == name.high) return slot.row;
    if (slot.row == nullptr) return nullptr;
  }
}

// Every row is found by its name (the names are distinct), within a few
// probes.
constexpr bool EveryRowFound() {
  for (const Keyword &row : kKeywords) {
    if (!Fits(row.name)) continue;
    // Compares addresses, not names: a second row of the same name would find the first one and
    // fail.
    if (Probe(Pack(row.name)) != &row) return false;
    std::size_t probes = 1;
    for (std::size_t at = keyword_index::Hash(Pack(row.name));
         keyword_index::kSlotsByName[at].row != &row; at = (at + 1) & (keyword_index::kSlots - 1)) {
      ++probes;
    }
    // Counts the slots looked at, the home slot included. A new row that lands in a crowded
    // stretch can fail here although it would be found.
    if (probes > 4) return false;
  }
  for (std::size_t a = 0; a < kRows; ++a) {
    for (std::size_t b = a + 1; b < kRows; ++b) {
      // Covers the long names too, which the loop above passes over.
      if (Same(kKeywords[a].name, kKeywords[b].name)) return false;
    }
  }
  return true;
}
static_assert(EveryRowFound());

}  // namespace

const Keyword &LookupKeyword(std::string_view name) {
  // Pack's result selects the overload for packed names, so this is no recursion.
  if (Fits(name)) return LookupKeyword(Pack(name));
  // An empty name also comes here, matches nothing and ends as unknown. The match is exact, upper
  // and lower case included.
  for (const Keyword *row : kLongRowsOfNames) {
    if (Same(row->name, name)) return *row;
  }
  return kUnknownKeyword;
}

// FontTable stores the result under the current font: after \fcharset204 that font's \'hh bytes
// are read in page 1251.
std::uint32_t CodePageOfFontCharset(std::int32_t charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 2:
      return kSymbolCodePage;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      // FontTable::PageOf takes 0 as no page of the font's own and answers with the document's.
      // Negative and unlisted values end here as well.
      return 0;
  }
}

}  // namespace msgview::rtf
