#include "encapsulation.h"

#include <cstdint>

#include "fonts.h"
#include "keywords.h"
#include "text_writer.h"
#include "tokenizer.h"

namespace msgview::rtf {
namespace {

constexpr std::size_t kClassifyTokens = 10;
constexpr std::uint16_t kMaxUnicodeSkip = 255;

enum class Dest : std::uint8_t { kNormal, kSkip, kFontTable, kTag };

struct State {
  Dest dest = Dest::kNormal;
  bool htmlrtf = false;
  std::uint16_t uc = 1;
  std::int32_t font = -1;
};

class DeEncapsulator {
 public:
  DeEncapsulator(std::string_view rtf, const Limits &limits, BodyKind kind)
      : tokens_(rtf),
        bound_(OutputBound(rtf.size(), limits)),
        groups_(State{}, limits.depth),
        max_depth_(limits.depth),
        writer_(&out_.text, kind == BodyKind::kText ? Escape::kText : Escape::kNone) {
    out_.kind = kind;
  }

  Converted Run();

 private:
  void Word(const Token &token);
  void Symbol(char symbol);
  bool Shown() const {
    const State &s = groups_.top();
    return s.dest == Dest::kTag || (s.dest == Dest::kNormal && !s.htmlrtf);
  }
  std::uint32_t Page() const {
    const State &s = groups_.top();
    if (s.dest == Dest::kTag) return document_page_;
    return fonts_.PageOf(s.font < 0 ? default_font_ : s.font, document_page_);
  }
  void Newline(char c) {
    if (Shown()) writer_.Char(static_cast<unsigned char>(c));
  }

  Tokenizer tokens_;
  std::size_t bound_;
  GroupStack<State> groups_;
  std::size_t max_depth_;
  Converted out_;
  TextWriter writer_;
  FontTable fonts_;
  std::uint32_t document_page_ = 1252;
  std::int32_t default_font_ = 0;
  std::size_t skip_ = 0;  // \uN fallback characters still to skip
  bool group_start_ = false;
  bool star_ = false;
  bool bad_hex_ = false;
  bool bin_cut_ = false;
};

Converted DeEncapsulator::Run() {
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
      if (!groups_.Close() || groups_.depth() == 0) break;  // the document's end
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
        if (!text.empty() && Shown()) writer_.Bytes(text, Page());
        break;
      }
      case TokenKind::kHex:
        if (skip_ > 0) {
          --skip_;
        } else if (Shown()) {
          writer_.Byte(token.byte, Page());
        }
        break;
      case TokenKind::kBadHex:
        bad_hex_ = true;
        break;
      case TokenKind::kBin:
        skip_ = 0;
        bin_cut_ = bin_cut_ || token.cut;  // binary data is never text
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
        Symbol(token.symbol);
        break;
      case TokenKind::kWord:
        if (skip_ > 0 && LookupKeyword(token.name).kind != Kw::kUnicode) {
          --skip_;
          break;
        }
        if (at_start && star_) {
          const Kw kind = LookupKeyword(token.name).kind;
          if (kind != Kw::kHtmlTag && kind != Kw::kFontTable) {
            writer_.Flush();
            groups_.top().dest = Dest::kSkip;
            break;
          }
        }
        Word(token);
        break;
      default:
        break;
    }
  }
  writer_.Flush();
  if (over || out_.text.size() > bound_) {
    out_.notices.push_back("RTF: the text passes the bound of " + std::to_string(bound_) +
                           " bytes and is cut there");
  }
  if (groups_.overflowed()) {
    out_.notices.push_back("RTF: groups nested deeper than " + std::to_string(max_depth_) +
                           " are left out");
  }
  if (bad_hex_) out_.notices.push_back("RTF: a \\' without two hex digits is left out");
  if (bin_cut_) out_.notices.push_back("RTF: a \\bin asks for more bytes than there are");
  return std::move(out_);
}

void DeEncapsulator::Symbol(char symbol) {
  if (!Shown()) return;
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      writer_.Char(static_cast<unsigned char>(symbol));
      break;
    case '~':
      writer_.Char(0xA0);
      break;
    case '_':
      writer_.Char(0x2011);
      break;
    case '\t':
      writer_.Char('\t');
      break;
    default:  // \- \: \| and the rest: nothing to show
      break;
  }
}

void DeEncapsulator::Word(const Token &token) {
  const Keyword &keyword = LookupKeyword(token.name);
  State &state = groups_.top();
  const std::int32_t param = token.param;
  if (state.dest == Dest::kFontTable) {
    if (keyword.kind == Kw::kFont) fonts_.Select(param);
    if (keyword.kind == Kw::kFontCharset) fonts_.Charset(param);
    if (keyword.kind == Kw::kCodePage) fonts_.CodePage(param);
    return;
  }
  switch (keyword.kind) {
    case Kw::kSkipDestination:
    case Kw::kColorTable:
    case Kw::kPicture:
    case Kw::kListText:
    case Kw::kParagraphNumbering:
    case Kw::kObject:
      writer_.Flush();
      state.dest = Dest::kSkip;
      break;
    case Kw::kFontTable:
      writer_.Flush();
      state.dest = Dest::kFontTable;
      break;
    case Kw::kHtmlTag:
      writer_.Flush();
      if (state.dest != Dest::kSkip) {
        state.dest = Dest::kTag;
        state.htmlrtf = false;
      }
      break;
    case Kw::kHtmlRtf:
      writer_.Flush();
      state.htmlrtf = !token.has_param || param != 0;
      break;
    case Kw::kAnsiCodePage:
      if (param > 0) document_page_ = static_cast<std::uint32_t>(param);
      break;
    case Kw::kDefaultFont:
      default_font_ = param;
      break;
    case Kw::kFont:
      state.font = param;
      break;
    case Kw::kUnicodeSkip:
      state.uc = param < 0                 ? 0
                 : param > kMaxUnicodeSkip ? kMaxUnicodeSkip
                                           : static_cast<std::uint16_t>(param);
      break;
    case Kw::kUnicode: {
      if (!token.has_param) break;
      std::int32_t unit = param;
      if (unit < 0) unit += 65536;
      if (Shown()) {
        writer_.Unit(unit >= 0 && unit <= 0xFFFF ? static_cast<std::uint16_t>(unit)
                                                 : static_cast<std::uint16_t>(text::kReplacement));
      }
      skip_ = state.uc;
      break;
    }
    case Kw::kPar:
    case Kw::kLine:
      Newline('\n');
      break;
    case Kw::kTab:
      Newline('\t');
      break;
    case Kw::kSymbol:
      if (Shown() && keyword.code != 0) writer_.Char(keyword.code);
      break;
    default:
      break;
  }
}

}  // namespace

std::size_t OutputBound(std::size_t input, const Limits &limits) {
  if (limits.output != 0) return limits.output;
  constexpr std::size_t kSlack = std::size_t{1} << 20;
  const std::size_t max = static_cast<std::size_t>(-1);
  if (input > (max - kSlack) / 16) return max;
  return input * 16 + kSlack;
}

BodyKind Classify(std::string_view rtf) {
  Tokenizer tokens(rtf);
  for (std::size_t n = 0; n < kClassifyTokens; ++n) {
    const Token token = tokens.Next();
    if (token.kind == TokenKind::kEnd) break;
    if (token.kind != TokenKind::kWord) continue;
    if (token.name == "fromhtml" && (!token.has_param || token.param != 0)) return BodyKind::kHtml;
    if (token.name == "fromtext") return BodyKind::kText;
  }
  return BodyKind::kRtf;
}

Converted DeEncapsulate(std::string_view rtf, const Limits &limits) {
  return DeEncapsulator(rtf, limits, Classify(rtf)).Run();
}

}  // namespace msgview::rtf
