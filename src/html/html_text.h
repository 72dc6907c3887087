// HtmlText: the text of an HTML body, one UTF-16 code unit at a time.
//
// The units are already decoded from the body's charset. Feed(unit) takes one
// unit, Finish() ends the body; the text goes to a sink with three methods:
//
//   void Char(uint16_t unit);  // one code unit of text (a pair as two calls)
//   void Tab();                // between the cells of a table row
//   void LineBreak();
//
// The converter's whole state is an HtmlTextState of 20 bytes: it
// allocates nothing, writes no globals and throws nothing, so it can live on
// the caller's stack for the length of a body.
//
// What comes out:
//   - Tags are dropped with their attributes (a quoted value may hold '>').
//     Comments (`<!-- -->` with the HTML ending rules, `<!-->` ends at once),
//     `<!DOCTYPE>` and other `<!...>`, `<?...>` and `<![CDATA[...]]>` are
//     dropped. Outlook's downlevel-revealed `<![if ...]>` / `<![endif]>` are
//     dropped, the text between them stays.
//   - The contents of script, style and title are dropped up to their end
//     tag (a '>' in a CSS comment does not end them). Text inside head is
//     dropped up to `</head>`, `<body>` or the first start tag of a block,
//     br, td, th or pre.
//   - Whitespace (space, TAB, CR, LF, FF and NBSP) collapses to one space
//     between words; none at the start or end of a line. Inside pre, spaces
//     and NBSP stay spaces, TABs go to Tab(), each line end (CR, LF or CR LF)
//     is a line break, and a line end right after `<pre>` is dropped.
//   - Block elements end the line before them and the line they hold: p and
//     h1-h6 leave one empty line (two breaks), the others (div, li, ul,
//     blockquote, hr, ...) one break. `<br>` is one break of its own, so
//     `a<br><br>b` has an empty line. Never more than two breaks in a row,
//     none before the first text and none after the last.
//   - Table cells: a td or th that starts after text on its row is preceded
//     by one Tab() in place of any breaks owed (so a cell's closing </p> does
//     not split the row); empty cells add nothing. The breaks of blocks at
//     the very start of a cell are dropped, as mail programs wrap every
//     cell's text in a <p>. A table starts and ends on a line of its own; a
//     tr (thead, tbody, tfoot) starts a new row one break below the last, in
//     place of the breaks the last cell's blocks owe.
//   - Character references: `&#233;` and `&#xE9;` (a missing ';' is fine,
//     0, surrogates and values above 0x10FFFF give U+FFFD, 0x80-0x9F map as
//     Windows-1252), and the named ones of HTML 4 plus apos, case-sensitive.
//     The ';' is required except for the legacy names (amp, lt, gt, quot,
//     copy, reg, AMP, LT, GT, QUOT, COPY, REG and the Latin-1 ones): as in
//     HTML, the longest legacy name that starts the reference is taken, so
//     `&copy2026` is "©2026" and `&notin` (no ';') is "¬in". Anything else
//     (unknown, or too long to be a name) is text as written.
//   - Other control characters (C0 except the whitespace above, DEL, C1) and
//     NUL are dropped, whether written or referenced. Other units, lone surrogates included, pass
//     as they are: the converter never splits or makes a surrogate pair except for a reference
//     above U+FFFF, which goes out as a pair.
//   - At the end of the body an unfinished tag or comment is dropped; a '<'
//     or '</' is text, and an unfinished reference ends there (`&amp` is
//     "&", `&#38` is "&", `&am` is "&am").
#ifndef MSGFILTER_SRC_HTML_HTML_TEXT_H
#define MSGFILTER_SRC_HTML_HTML_TEXT_H

#include <cstddef>
#include <cstdint>

namespace msgfilter::html {

// The element kinds the converter acts on; any other tag is kInline.
enum class HtmlTag : uint8_t {
  kInline,
  kBlock,      // one break at start and end
  kParagraph,  // p, h1-h6: two breaks at start and end
  kBreak,      // br
  kCell,       // td, th
  kRow,        // tr, thead, tbody, tfoot: one break in place of any owed
  kTable,      // one break at start and end, and a new row
  kPre,
  kHead,
  kBody,
  kScript,  // raw text: contents dropped up to the end tag
  kStyle,
  kTitle,
};

// `name` is lowercase ASCII, `len` at most kHtmlTagNameMax.
inline constexpr std::size_t kHtmlTagNameMax = 10;  // "blockquote"
HtmlTag ClassifyHtmlTag(const char *name, std::size_t len);

// A named reference of `len` (at most kHtmlRefNameMax) letters and digits,
// followed by ';' when `semicolon`. `consumed` is how many of the letters
// make the reference (0: none, the whole thing is text); `used_semicolon`
// whether the ';' belongs to it.
inline constexpr std::size_t kHtmlRefNameMax = 10;
struct HtmlRefMatch {
  uint16_t code_point;
  uint8_t consumed;
  bool used_semicolon;
};
HtmlRefMatch MatchHtmlRef(const char *name, std::size_t len, bool semicolon);

// The code point a numeric reference of `value` stands for (value saturated
// at 0x110000 by the caller).
constexpr uint32_t NumericHtmlRef(uint32_t value) {
  constexpr uint16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kCp1252[value - 0x80];
  return value;
}

struct HtmlTextState {
  uint8_t mode = 0;
  uint8_t sub = 0;    // per mode: comment dashes, CDATA brackets, match position
  uint8_t len = 0;    // of buf
  uint8_t flags = 0;  // of the tag or reference being read
  char buf[kHtmlRefNameMax > kHtmlTagNameMax ? kHtmlRefNameMax : kHtmlTagNameMax] = {};
  uint8_t raw = 0;        // the HtmlTag whose raw text is being skipped
  uint8_t pre_depth = 0;  // open pre elements (saturating)
  uint8_t breaks = 0;     // line breaks owed before the next text, 0..2
  uint8_t out = 0;        // output flags
  uint32_t value = 0;     // of a numeric reference
};
static_assert(sizeof(HtmlTextState) <= 32);

template <class Sink>
class HtmlText {
 public:
  explicit HtmlText(Sink &sink) : sink_(sink) {}

  void Feed(uint16_t unit);
  void Feed(const uint16_t *units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Feed(units[i]);
  }
  // Ends the body; the converter is then ready for another.
  void Finish();

 private:
  enum Mode : uint8_t {
    kText,
    kTagOpen,     // after '<'
    kEndTagOpen,  // after '</'
    kTagName,
    kAttrs,     // between attributes
    kAttrEq,    // after '='
    kAttrUnq,   // in an unquoted value
    kAttrDq,    // in a "value"
    kAttrSq,    // in a 'value'
    kDeclOpen,  // after '<!'
    kDeclDash,  // after '<!-'
    kCdataOpen,
    kComment,
    kCdata,
    kBogus,  // up to the next '>'
    kRaw,    // contents of script, style, title
    kRef,    // after '&'
    kRefName,
    kNumStart,  // after '&#'
    kHexStart,  // after '&#x'
    kDec,
    kHex,
    kPreStart,  // right after <pre>: a line end is dropped
    kAfterCr,   // in pre after CR: an LF is part of it
  };
  // flags
  static constexpr uint8_t kEndTag = 1;
  static constexpr uint8_t kUnknownTag = 2;
  static constexpr uint8_t kUpperX = 4;
  // out
  static constexpr uint8_t kStarted = 1;  // some text went out
  static constexpr uint8_t kSpace = 2;    // a space is owed before the next text
  static constexpr uint8_t kTab = 4;      // a Tab() is owed
  static constexpr uint8_t kInHead = 8;
  static constexpr uint8_t kRowEmpty = 16;   // no text since the row started
  static constexpr uint8_t kCellStart = 32;  // no text since the cell started

  // Comment sub-states beyond the dash count 0..2.
  static constexpr uint8_t kCommentBang = 3;  // "--!"
  static constexpr uint8_t kCommentStart = 4;
  static constexpr uint8_t kCommentStartDash = 5;

  // Unsigned distances: one compare per range.
  static constexpr unsigned From(uint16_t u, char c) {
    return static_cast<unsigned>(u) - static_cast<unsigned char>(c);
  }
  static constexpr bool IsUpper(uint16_t u) { return From(u, 'A') < 26u; }
  static constexpr bool IsAlpha(uint16_t u) { return From(u | 0x20, 'a') < 26u; }
  static constexpr bool IsDigit(uint16_t u) { return From(u, '0') < 10u; }
  static constexpr bool IsHex(uint16_t u) { return IsDigit(u) || From(u | 0x20, 'a') < 6u; }
  static constexpr bool IsSpace(uint16_t u) {
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
  }

  bool LineHasText() const { return (s_.out & kStarted) != 0 && s_.breaks == 0; }

  // Pays what is owed before a unit of text.
  void Settle() {
    if (s_.breaks != 0) {
      for (uint8_t i = 0; i < s_.breaks; ++i) sink_.LineBreak();
      s_.breaks = 0;
    } else if ((s_.out & kTab) != 0) {
      sink_.Tab();
    } else if ((s_.out & kSpace) != 0) {
      sink_.Char(' ');
    }
    s_.out = static_cast<uint8_t>((s_.out & ~(kSpace | kTab | kRowEmpty | kCellStart)) | kStarted);
  }
  void Put(uint16_t unit) {
    if ((s_.out & (kSpace | kTab)) != 0 || s_.breaks != 0 || (s_.out & kStarted) == 0) {
      // Breaks owed before the first text are dropped.
      if ((s_.out & kStarted) == 0) s_.breaks = 0;
      Settle();
    }
    sink_.Char(unit);
  }
  void Block(uint8_t breaks) {
    if ((s_.out & kCellStart) != 0) return;  // leading blocks of a cell
    if (s_.breaks < breaks) s_.breaks = breaks;
    s_.out = static_cast<uint8_t>(s_.out & ~(kSpace | kTab));
  }
  void Break() {
    if (s_.breaks < 2) ++s_.breaks;
    s_.out = static_cast<uint8_t>(s_.out & ~(kSpace | kTab));
  }

  // A unit of text, from the body or from a reference.
  void Text(uint16_t unit) {
    if (unit > 0x20 && (unit < 0x7F || unit > 0xA0)) {
      if ((s_.out & kInHead) == 0) Put(unit);
      return;
    }
    if (unit != 0xA0 && !IsSpace(unit)) return;  // controls
    if ((s_.out & kInHead) != 0) return;
    if (s_.pre_depth == 0) {
      if (LineHasText()) s_.out |= kSpace;
      return;
    }
    switch (unit) {
      case '\t':
        if ((s_.out & kStarted) == 0) s_.breaks = 0;
        Settle();
        sink_.Tab();
        break;
      case '\r':
        Break();
        s_.mode = kAfterCr;
        break;
      case '\n':
        Break();
        break;
      default:
        Put(' ');
        break;
    }
  }
  void CodePoint(uint32_t cp) {
    if (cp > 0xFFFF) {
      if ((s_.out & kInHead) != 0) return;
      cp -= 0x10000;
      Put(static_cast<uint16_t>(0xD800 | (cp >> 10)));
      sink_.Char(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
      return;
    }
    Text(static_cast<uint16_t>(cp));
  }

  void StartTag(uint8_t flags) {
    s_.flags = flags;
    s_.len = 0;
  }
  void TagNameUnit(uint16_t unit) {
    if (unit >= 0x80 || s_.len == kHtmlTagNameMax) {
      s_.flags |= kUnknownTag;
      return;
    }
    if (IsUpper(unit)) unit = static_cast<uint16_t>(unit | 0x20);
    s_.buf[s_.len++] = static_cast<char>(unit);
  }
  void EndOfTag();

  void ResolveNamed(bool semicolon);
  void LiteralRefStart() {
    Text('&');
    Text('#');
    if (s_.mode == kHexStart) Text((s_.flags & kUpperX) != 0 ? 'X' : 'x');
  }

  Sink &sink_;
  HtmlTextState s_;
};

template <class Sink>
void HtmlText<Sink>::EndOfTag() {
  s_.mode = kText;
  if ((s_.flags & kUnknownTag) != 0) return;
  const bool end = (s_.flags & kEndTag) != 0;
  const HtmlTag tag = ClassifyHtmlTag(s_.buf, s_.len);
  if (!end && tag != HtmlTag::kInline && tag != HtmlTag::kHead && tag < HtmlTag::kScript) {
    s_.out = static_cast<uint8_t>(s_.out & ~kInHead);
  }
  switch (tag) {
    case HtmlTag::kInline:
      break;
    case HtmlTag::kBlock:
      Block(1);
      break;
    case HtmlTag::kParagraph:
      Block(2);
      break;
    case HtmlTag::kBreak:
      Break();
      break;
    case HtmlTag::kCell:
      if (!end) {
        if ((s_.out & (kStarted | kRowEmpty)) == kStarted) {
          s_.breaks = 0;
          s_.out = static_cast<uint8_t>((s_.out & ~kSpace) | kTab);
        }
        s_.out |= kCellStart;
      }
      break;
    case HtmlTag::kRow:
    case HtmlTag::kTable:
      // A row that ends after text owes one break, whatever its cells owe.
      if (tag == HtmlTag::kRow && (s_.out & kRowEmpty) == 0) s_.breaks = 0;
      s_.out = static_cast<uint8_t>((s_.out & ~(kCellStart | kSpace | kTab)) | kRowEmpty);
      if (s_.breaks == 0) s_.breaks = 1;
      break;
    case HtmlTag::kPre:
      Block(1);
      if (!end) {
        if (s_.pre_depth < 255) ++s_.pre_depth;
        s_.mode = kPreStart;
      } else if (s_.pre_depth > 0) {
        --s_.pre_depth;
      }
      break;
    case HtmlTag::kHead:
      s_.out = static_cast<uint8_t>(end ? (s_.out & ~kInHead) : (s_.out | kInHead));
      break;
    case HtmlTag::kBody:
      break;
    case HtmlTag::kScript:
    case HtmlTag::kStyle:
    case HtmlTag::kTitle:
      if (!end) {
        s_.mode = kRaw;
        s_.raw = static_cast<uint8_t>(tag);
        s_.sub = 0;
      }
      break;
  }
}

template <class Sink>
void HtmlText<Sink>::ResolveNamed(bool semicolon) {
  const HtmlRefMatch match = MatchHtmlRef(s_.buf, s_.len, semicolon);
  s_.mode = kText;
  if (match.consumed == 0) Text('&');
  if (match.consumed != 0) CodePoint(match.code_point);
  for (uint8_t i = match.consumed; i < s_.len; ++i) Text(static_cast<uint8_t>(s_.buf[i]));
  if (semicolon && !match.used_semicolon) Text(';');
}

template <class Sink>
inline void HtmlText<Sink>::Feed(uint16_t unit) {
  for (;;) {
    switch (static_cast<Mode>(s_.mode)) {
      case kText:
        if (unit == '<') {
          s_.mode = kTagOpen;
        } else if (unit == '&') {
          s_.mode = kRef;
        } else if (unit > 0x20 && (unit < 0x7F || unit > 0xA0) && (s_.out & kInHead) == 0) {
          Put(unit);  // the common case, inline
        } else {
          Text(unit);
        }
        return;

      case kTagOpen:
        if (IsAlpha(unit)) {
          StartTag(0);
          TagNameUnit(unit);
          s_.mode = kTagName;
        } else if (unit == '/') {
          s_.mode = kEndTagOpen;
        } else if (unit == '!') {
          s_.mode = kDeclOpen;
        } else if (unit == '?') {
          s_.mode = kBogus;
        } else {
          s_.mode = kText;
          Text('<');
          continue;
        }
        return;

      case kEndTagOpen:
        if (IsAlpha(unit)) {
          StartTag(kEndTag);
          TagNameUnit(unit);
          s_.mode = kTagName;
        } else {
          s_.mode = unit == '>' ? kText : kBogus;
        }
        return;

      case kTagName:
        if (unit == '>') {
          EndOfTag();
        } else if (IsSpace(unit) || unit == '/') {
          s_.mode = kAttrs;
        } else {
          TagNameUnit(unit);
        }
        return;

      case kAttrs:
        if (unit == '>') {
          EndOfTag();
        } else if (unit == '=') {
          s_.mode = kAttrEq;
        }
        return;

      case kAttrEq:
        if (unit == '>') {
          EndOfTag();
        } else if (unit == '"') {
          s_.mode = kAttrDq;
        } else if (unit == '\'') {
          s_.mode = kAttrSq;
        } else if (!IsSpace(unit)) {
          s_.mode = kAttrUnq;
        }
        return;

      case kAttrUnq:
        if (unit == '>') {
          EndOfTag();
        } else if (IsSpace(unit)) {
          s_.mode = kAttrs;
        }
        return;

      case kAttrDq:
        if (unit == '"') s_.mode = kAttrs;
        return;

      case kAttrSq:
        if (unit == '\'') s_.mode = kAttrs;
        return;

      case kDeclOpen:
        if (unit == '-') {
          s_.mode = kDeclDash;
        } else if (unit == '[') {
          s_.mode = kCdataOpen;
          s_.sub = 0;
        } else {
          s_.mode = unit == '>' ? kText : kBogus;
        }
        return;

      case kDeclDash:
        if (unit == '-') {
          s_.mode = kComment;
          s_.sub = kCommentStart;
        } else {
          s_.mode = unit == '>' ? kText : kBogus;
        }
        return;

      case kCdataOpen: {
        constexpr char kCdataWord[] = "CDATA[";
        if (unit == static_cast<uint8_t>(kCdataWord[s_.sub])) {
          if (++s_.sub == sizeof kCdataWord - 1) {
            s_.mode = kCdata;
            s_.sub = 0;
          }
          return;
        }
        s_.mode = kBogus;
        continue;
      }

      case kComment:
        switch (s_.sub) {
          case kCommentStart:
          case kCommentStartDash:
            if (unit == '>') {
              s_.mode = kText;
            } else if (unit == '-') {
              s_.sub = s_.sub == kCommentStart ? kCommentStartDash : 2;
            } else {
              s_.sub = 0;
            }
            break;
          case 2:
          case kCommentBang:
            if (unit == '>') {
              s_.mode = kText;
            } else if (unit == '-') {
              s_.sub = s_.sub == 2 ? 2 : 1;
            } else {
              s_.sub = unit == '!' && s_.sub == 2 ? kCommentBang : 0;
            }
            break;
          default:  // 0 or 1 dash
            s_.sub = unit == '-' ? static_cast<uint8_t>(s_.sub + 1) : 0;
            break;
        }
        return;

      case kCdata:
        if (unit == ']') {
          if (s_.sub < 2) ++s_.sub;
        } else if (unit == '>' && s_.sub == 2) {
          s_.mode = kText;
        } else {
          s_.sub = 0;
        }
        return;

      case kBogus:
        if (unit == '>') s_.mode = kText;
        return;

      case kRaw: {
        // sub: 0 waiting for '<', 1 after '<', 2 + k after "</" and k letters.
        static constexpr const char *kRawNames[3] = {"script", "style", "title"};
        static constexpr uint8_t kRawLengths[3] = {6, 5, 5};
        const auto which =
            static_cast<std::size_t>(s_.raw - static_cast<uint8_t>(HtmlTag::kScript));
        if (s_.sub == 0) {
          if (unit == '<') s_.sub = 1;
        } else if (s_.sub == 1) {
          s_.sub = unit == '/' ? 2 : unit == '<' ? 1 : 0;
        } else if (s_.sub - 2u < static_cast<unsigned>(kRawLengths[which])) {
          const auto lower = static_cast<uint16_t>(IsUpper(unit) ? unit | 0x20 : unit);
          if (lower == static_cast<uint8_t>(kRawNames[which][s_.sub - 2])) {
            ++s_.sub;
          } else {
            s_.sub = unit == '<' ? 1 : 0;
          }
        } else if (unit == '>') {
          s_.mode = kText;
        } else if (IsSpace(unit) || unit == '/') {
          // The end tag's attributes, if any, change nothing.
          StartTag(kEndTag | kUnknownTag);
          s_.mode = kAttrs;
        } else {
          s_.sub = unit == '<' ? 1 : 0;
        }
        return;
      }

      case kRef:
        if (unit == '#') {
          s_.mode = kNumStart;
          s_.value = 0;
          return;
        }
        if (IsAlpha(unit) || IsDigit(unit)) {
          s_.mode = kRefName;
          s_.len = 1;
          s_.buf[0] = static_cast<char>(unit);
          return;
        }
        s_.mode = kText;
        Text('&');
        continue;

      case kRefName:
        if (IsAlpha(unit) || IsDigit(unit)) {
          if (s_.len < kHtmlRefNameMax) {
            s_.buf[s_.len++] = static_cast<char>(unit);
            return;
          }
          ResolveNamed(false);
          continue;
        }
        if (unit == ';') {
          ResolveNamed(true);
          return;
        }
        ResolveNamed(false);
        continue;

      case kNumStart:
        if (unit == 'x' || unit == 'X') {
          s_.mode = kHexStart;
          s_.flags = unit == 'X' ? kUpperX : 0;
          return;
        }
        if (IsDigit(unit)) {
          s_.mode = kDec;
          continue;
        }
        LiteralRefStart();
        s_.mode = kText;
        continue;

      case kHexStart:
        if (IsHex(unit)) {
          s_.mode = kHex;
          continue;
        }
        LiteralRefStart();
        s_.mode = kText;
        continue;

      case kDec:
      case kHex: {
        const bool hex = s_.mode == kHex;
        if (hex ? IsHex(unit) : IsDigit(unit)) {
          const uint32_t digit = IsDigit(unit) ? From(unit, '0') : From(unit | 0x20, 'a') + 10u;
          const uint32_t next = s_.value * (hex ? 16u : 10u) + digit;
          s_.value = next > 0x110000 ? 0x110000 : next;
          return;
        }
        s_.mode = kText;
        CodePoint(NumericHtmlRef(s_.value));
        if (unit == ';') return;
        continue;
      }

      case kPreStart:
        s_.mode = kText;
        if (unit == '\n') return;
        if (unit == '\r') {
          s_.mode = kAfterCr;
          return;
        }
        continue;

      case kAfterCr:
        s_.mode = kText;
        if (unit == '\n') return;
        continue;
    }
    return;
  }
}

template <class Sink>
void HtmlText<Sink>::Finish() {
  switch (static_cast<Mode>(s_.mode)) {
    case kTagOpen:
      Text('<');
      break;
    case kEndTagOpen:
      Text('<');
      Text('/');
      break;
    case kRef:
      Text('&');
      break;
    case kRefName:
      ResolveNamed(false);
      break;
    case kNumStart:
    case kHexStart:
      LiteralRefStart();
      break;
    case kDec:
    case kHex:
      CodePoint(NumericHtmlRef(s_.value));
      break;
    default:
      break;
  }
  s_ = HtmlTextState{};
}

}  // namespace msgfilter::html

#endif  // MSGFILTER_SRC_HTML_HTML_TEXT_H
