// The control words the RTF readers here act on: one table of rows, name to
// what the word is. A word not in the table is ignored (and, after \*, its
// destination is skipped). A new word is a row here and a case where it is
// acted on; a new skipped destination or a new symbol is a row only.
#ifndef MSGVIEW_RTF_KEYWORDS_H
#define MSGVIEW_RTF_KEYWORDS_H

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

// The row of a control word's name, or a row of kind kUnknown.
const Keyword &LookupKeyword(std::string_view name);

// The code page of an \fcharset value; 0 for "the document's" (\ansicpg):
// 1 (default) and values with no page of their own.
std::uint32_t CodePageOfFontCharset(std::int32_t charset);

// The pseudo code page of the Symbol charset (\fcharset2).
inline constexpr std::uint32_t kSymbolCodePage = 2;

}  // namespace msgview::rtf

#endif
