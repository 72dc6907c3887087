// The control words the RTF readers here act on: one table of rows, name to
// what the word is. A word not in the table is ignored (and, after \*, its
// destination is skipped). A new word is a row here and a case where it is
// acted on; a new skipped destination or a new symbol is a row only.
#ifndef MSGVIEW_RTF_KEYWORDS_H
#define MSGVIEW_RTF_KEYWORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgview::rtf {

enum class Kw : std::uint8_t {
  kUnknown,
  kSkipDestination,  // a destination whose content is never shown
  kSymbol,           // a character of its own (Keyword::code)
  // Destinations read for their content.
  kFontTable,
  kColorTable,
  kField,
  kFieldInstruction,
  kFieldResult,
  kPicture,
  kShapePicture,
  kObject,
  kObjectResult,
  kListText,
  kParagraphNumbering,
  kHtmlTag,
  // Document.
  kAnsi,
  kMac,
  kPc,
  kPca,
  kAnsiCodePage,
  kDefaultFont,
  kFromHtml,
  kFromText,
  kHtmlRtf,
  // Fonts and colours.
  kFont,
  kFontCharset,
  kCodePage,
  kRed,
  kGreen,
  kBlue,
  // Characters.
  kPlain,
  kBold,
  kItalic,
  kUnderline,
  kUnderlineNone,
  kStrike,
  kFontSize,
  kColor,
  kUnicode,
  kUnicodeSkip,
  kHidden,
  kHighlight,
  kSuperscript,
  kSubscript,
  kNoSuperSub,
  // Breaks.
  kPar,
  kLine,
  kTab,
  kPage,
  kSect,
  // Paragraphs, lists and tables.
  kPard,
  kInTable,
  kRowDefaults,
  kCell,
  kRow,
  kNestCell,
  kNestRow,
  kListOverride,
  kNumberingBullet,
  kNumberingNumber,
  // Pictures.
  kPng,
  kJpeg,
  kPictureWidthGoal,
  kPictureHeightGoal,
  kCount,  // not a kind: how many there are, for tables indexed by kind
};

inline constexpr std::size_t kKwCount = static_cast<std::size_t>(Kw::kCount);

struct Keyword {
  std::string_view name;
  Kw kind;
  char32_t code;  // kSymbol: the character (0: none)
};

// The row of words not in the table.
inline constexpr Keyword kUnknownKeyword{"", Kw::kUnknown, 0};

// The row of a control word's name, or kUnknownKeyword.
const Keyword &LookupKeyword(std::string_view name);

// A name of 1 to kPackedNameMax letters as the tokenizer reads it: its bytes
// in two little-endian words, zero past its end (a name holds no zero byte,
// so the two words are the name). The lookup of a control word compares
// two words with a row's, not its letters one by one.
inline constexpr std::size_t kPackedNameMax = 16;
struct PackedName {
  std::uint64_t low = 0;   // bytes 0 to 7
  std::uint64_t high = 0;  // bytes 8 to 15
};

namespace keyword_index {

// The rows whose names fit a PackedName, in an open-addressed hash table
// (linear probing, at most a third full; keywords.cpp builds it at compile
// time and checks that every such row is found). An empty slot has a null
// row and zero words, which no name has.
struct Slot {
  std::uint64_t low;
  std::uint64_t high;
  const Keyword *row;
};
inline constexpr std::size_t kSlots = 512;
extern const std::array<Slot, kSlots> kSlotsByName;

constexpr std::size_t Hash(const PackedName &name) {
  const std::uint64_t mixed = (name.low ^ (name.high * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::size_t>(mixed >> 55);  // the top 9 bits: 0 to kSlots - 1
}

}  // namespace keyword_index

// The row of a packed name, or kUnknownKeyword: what LookupKeyword gives
// for the same letters.
inline const Keyword &LookupKeyword(const PackedName &name) {
  using keyword_index::kSlots;
  for (std::size_t at = keyword_index::Hash(name);; at = (at + 1) & (kSlots - 1)) {
    const keyword_index::Slot &slot = keyword_index::kSlotsByName[at];
    if (slot.low == name.low && slot.high == name.high) return *slot.row;
    if (slot.row == nullptr) return kUnknownKeyword;
  }
}

// The code page of an \fcharset value; 0 for "the document's" (\ansicpg):
// 1 (default) and values with no page of their own.
std::uint32_t CodePageOfFontCharset(std::int32_t charset);

// The pseudo code page of the Symbol charset (\fcharset2).
inline constexpr std::uint32_t kSymbolCodePage = 2;

}  // namespace msgview::rtf

#endif
