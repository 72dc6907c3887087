// The reading both RTF walkers share: the token loop, the group stack, the
// font table, \* destinations, \ucN fallback skipping, \uN units, \'hh
// bytes, \binN, the document's page and font, and the notices every reading
// gives. De-encapsulation (encapsulation.cpp) and conversion (rtf_html.cpp)
// are drivers over it: each derives from Interpreter<Driver, State> and
// says what its destinations do with what the core hands it.
//
// State is the driver's group state, saved at "{" and restored at "}"; the
// core reads and writes its `dest` (an enum with kSkip and kFontTable: the
// core reads the font table's words itself), `uc` and `font`. The driver gives (the base's versions
// are the defaults):
//   TextWriter *WriterHere()     where characters go here; null: nowhere
//   std::uint32_t Page() const   the page of bytes here (FontPage())
//   void Text(std::string_view, bool ascii)   a text run, past any
//                                fallback to skip (ascii: no byte of it is
//                                0x80 or more; false: not known)
//   void Symbol(char)            a control symbol other than \*
//   void Word(const Token &, const Keyword &)   outside the font table
//   void Bin(const Token &)      \binN's data
//   static bool KeepsStarred(Kw) a \* destination read, not skipped
//   void GroupClosed()           after a kept group's "}"
//   void Finish()                after the last token, before the notices
//   void MoreNotices()           notices of its own, after the depth's
//   bool EndsPastBound() const   the bound's notice also for an output
//                                that passes it with its last token
// A driver's Word passes what it does not act on itself to CommonWord.
#ifndef MSGVIEW_RTF_INTERPRETER_H
#define MSGVIEW_RTF_INTERPRETER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encapsulation.h"
#include "fonts.h"
#include "group_stack.h"
#include "keywords.h"
#include "text_writer.h"
#include "tokenizer.h"

namespace msgview::rtf {

inline constexpr std::uint16_t kMaxUnicodeSkip = 255;

// The character a control symbol stands for (\\ \{ \} \~ \_), 0 for none.
constexpr char32_t SymbolCharacter(char symbol) {
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      return static_cast<unsigned char>(symbol);
    case '~':
      return 0xA0;
    case '_':
      return 0x2011;
    default:  // \- \: \| and the rest: nothing to show
      return 0;
  }
}

template <class Driver, class State>
class Interpreter {
 public:
  Converted Run();

 protected:
  Interpreter(std::string_view rtf, const Limits &limits, BodyKind kind, Escape escape)
      : tokens_(rtf),
        bound_(OutputBound(rtf.size(), limits)),
        max_depth_(limits.depth),
        groups_(State{}, limits.depth),
        writer_(&out_.text, escape) {
    out_.kind = kind;
  }

  // The defaults of the hooks.
  std::uint32_t Page() const { return FontPage(); }
  void Text(std::string_view text, bool ascii) {
    if (TextWriter *writer = self().WriterHere()) writer->Bytes(text, self().Page(), ascii);
  }
  void Bin(const Token & /*token*/) {}
  void GroupClosed() {}
  void Finish() {}
  void MoreNotices() {}
  bool EndsPastBound() const { return false; }

  // The page of the current font's \fcharset or \cpg (\deffN's when no
  // \fN), the document's (\ansicpg) for a font without one.
  std::uint32_t FontPage() const {
    const State &s = groups_.top();
    return fonts_.PageOf(s.font < 0 ? default_font_ : s.font, document_page_);
  }
  // A character of its own, wherever characters go here.
  void Character(char32_t code) {
    if (TextWriter *writer = self().WriterHere()) writer->Char(code);
  }
  // The group becomes the destination `dest`.
  void Enter(decltype(State::dest) dest) {
    writer_.Flush();
    groups_.top().dest = dest;
  }
  // The words both readers take alike: the document's page and font,
  // \ucN, \uN, symbols as words (\bullet, \emdash, ...), \tab.
  void CommonWord(const Token &token, const Keyword &keyword);

  Tokenizer tokens_;
  std::size_t bound_;
  std::size_t max_depth_;
  GroupStack<State> groups_;
  Converted out_;
  TextWriter writer_;
  FontTable fonts_;
  std::uint32_t document_page_ = 1252;
  std::int32_t default_font_ = 0;

 private:
  Driver &self() { return static_cast<Driver &>(*this); }
  const Driver &self() const { return static_cast<const Driver &>(*this); }

  // A word inside \fonttbl (State's dest kFontTable).
  void FontTableWord(const Keyword &keyword, std::int32_t param) {
    if (keyword.kind == Kw::kFont) fonts_.Select(param);
    if (keyword.kind == Kw::kFontCharset) fonts_.Charset(param);
    if (keyword.kind == Kw::kCodePage) fonts_.CodePage(param);
  }

  std::size_t skip_ = 0;  // \uN fallback characters still to skip
  bool group_start_ = false;
  bool star_ = false;
  bool bad_hex_ = false;
  bool bin_cut_ = false;
};

template <class Driver, class State>
Converted Interpreter<Driver, State>::Run() {
  bool started = false;
  bool over = false;
  for (;;) {
    const Token token = tokens_.Next();
    if (token.kind == TokenKind::kEnd) break;
    if (out_.text.size() >= bound_) {
      over = true;
      break;
    }
    if (token.kind == TokenKind::kGroupOpen) {
      writer_.Flush();
      skip_ = 0;
      started = true;
      groups_.Open();
      group_start_ = true;
      star_ = false;
      continue;
    }
    if (token.kind == TokenKind::kGroupClose) {
      writer_.Flush();
      skip_ = 0;
      group_start_ = false;
      const bool closed = groups_.Close();
      if (closed && !groups_.hidden()) self().GroupClosed();
      if (!closed || groups_.depth() == 0) break;  // the document's end
      continue;
    }
    if (!started || groups_.hidden()) continue;
    const bool at_start = group_start_;
    group_start_ = false;
    switch (token.kind) {
      case TokenKind::kText: {
        std::string_view text = token.text;
        if (skip_ > 0) {
          const std::size_t n = skip_ < text.size() ? skip_ : text.size();
          text.remove_prefix(n);
          skip_ -= n;
        }
        if (!text.empty()) self().Text(text, token.ascii);
        break;
      }
      case TokenKind::kHex:
        if (skip_ > 0) {
          --skip_;
        } else if (TextWriter *writer = self().WriterHere()) {
          writer->Byte(token.byte, self().Page());
        }
        break;
      case TokenKind::kBadHex:
        bad_hex_ = true;
        break;
      case TokenKind::kBin:
        skip_ = 0;
        bin_cut_ = bin_cut_ || token.cut;
        self().Bin(token);
        break;
      case TokenKind::kSymbol:
        if (token.symbol == '*' && at_start) {
          star_ = true;
          group_start_ = true;
          break;
        }
        if (skip_ > 0) {
          --skip_;
          break;
        }
        self().Symbol(token.symbol);
        break;
      case TokenKind::kWord: {
        const Keyword &keyword = *token.keyword;
        if (skip_ > 0 && keyword.kind != Kw::kUnicode) {
          --skip_;
          break;
        }
        if (at_start && star_ && !Driver::KeepsStarred(keyword.kind)) {
          Enter(decltype(State::dest)::kSkip);
          break;
        }
        if (groups_.top().dest == decltype(State::dest)::kFontTable) {
          FontTableWord(keyword, token.param);
        } else {
          self().Word(token, keyword);
        }
        break;
      }
      default:
        break;
    }
  }
  writer_.Flush();
  self().Finish();
  if (over || self().EndsPastBound()) {
    out_.notices.push_back("RTF: the text passes the bound of " + std::to_string(bound_) +
                           " bytes and is cut there");
  }
  if (groups_.overflowed()) {
    out_.notices.push_back("RTF: groups nested deeper than " + std::to_string(max_depth_) +
                           " are left out");
  }
  self().MoreNotices();
  if (bad_hex_) out_.notices.push_back("RTF: a \\' without two hex digits is left out");
  if (bin_cut_) out_.notices.push_back("RTF: a \\bin asks for more bytes than there are");
  return std::move(out_);
}

template <class Driver, class State>
void Interpreter<Driver, State>::CommonWord(const Token &token, const Keyword &keyword) {
  const std::int32_t param = token.param;
  switch (keyword.kind) {
    case Kw::kAnsiCodePage:
      if (param > 0) document_page_ = static_cast<std::uint32_t>(param);
      break;
    case Kw::kDefaultFont:
      default_font_ = param;
      break;
    case Kw::kUnicodeSkip:
      groups_.top().uc = param < 0                 ? 0
                         : param > kMaxUnicodeSkip ? kMaxUnicodeSkip
                                                   : static_cast<std::uint16_t>(param);
      break;
    case Kw::kUnicode: {
      if (!token.has_param) break;
      const std::int32_t unit = param < 0 ? param + 65536 : param;
      if (TextWriter *writer = self().WriterHere()) {
        writer->Unit(unit >= 0 && unit <= 0xFFFF ? static_cast<std::uint16_t>(unit)
                                                 : static_cast<std::uint16_t>(text::kReplacement));
      }
      skip_ = groups_.top().uc;
      break;
    }
    case Kw::kSymbol:
      if (keyword.code != 0) Character(keyword.code);
      break;
    case Kw::kTab:
      Character('\t');
      break;
    default:
      break;
  }
}

}  // namespace msgview::rtf

#endif
