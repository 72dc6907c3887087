/*
 * Recovers the HTML or plain text that was wrapped in RTF. Classify looks for the mark of the
 * wrapping in the first few tokens, and DeEncapsulate then runs a DeEncapsulator over the whole
 * input with the kind found. The interpreter base uses the hooks defined here: Word changes the
 * innermost group's State, from which Shown and Page tell whether content is written and which
 * code page applies.
 */
#include "encapsulation.h"

#include <algorithm>
#include <cstdint>

#include "interpreter.h"
#include "keywords.h"
#include "tokenizer.h"

namespace msgview::rtf {
namespace {

constexpr std::size_t kClassifyTokens = 10;

enum class Dest : std::uint8_t { kNormal, kSkip, kFontTable, kTag };

struct State {
  Dest dest = Dest::kNormal;
  bool htmlrtf = false;
  std::uint16_t uc = 1;
  std::int32_t font = -1;
};

// The HTML or text is what tag groups hold and what \htmlrtf does not hide.
class DeEncapsulator : public Interpreter<DeEncapsulator, State> {
 public:
  DeEncapsulator(std::string_view rtf, const Limits &limits, BodyKind kind)
      : Interpreter(rtf, limits, kind, kind == BodyKind::kText ? Escape::kText : Escape::kNone) {
    // The HTML or text is most of what it is encapsulated in: room for half
    // of it at once, not a dozen doublings.
    out_.text.reserve(std::min(rtf.size() / 2, bound_));
  }

 private:
  friend class Interpreter<DeEncapsulator, State>;

  // Inside a tag group \htmlrtf hides nothing; the font table and skipped groups stay hidden
  // whatever the flag says.
  bool Shown() const {
    const State &s = groups_.top();
    return s.dest == Dest::kTag || (s.dest == Dest::kNormal && !s.htmlrtf);
  }
  TextWriter *WriterHere() { return Shown() ? &writer_ : nullptr; }
  std::uint32_t Page() const {
    return groups_.top().dest == Dest::kTag ? document_page_ : FontPage();
  }
  static bool KeepsStarred(Kw kind) { return kind == Kw::kHtmlTag || kind == Kw::kFontTable; }
  bool EndsPastBound() const { return out_.text.size() > bound_; }
  void Symbol(char symbol) {
    const char32_t code = symbol == '\t' ? U'\t' : SymbolCharacter(symbol);
    if (code != 0) Character(code);
  }
  void Word(const Token &token, const Keyword &keyword);
};

void DeEncapsulator::Word(const Token &token, const Keyword &keyword) {
  State &state = groups_.top();
  const std::int32_t param = token.param;
  switch (keyword.kind) {
    case Kw::kSkipDestination:
    case Kw::kColorTable:
    case Kw::kPicture:
    case Kw::kListText:
    case Kw::kParagraphNumbering:
    case Kw::kObject:
      Enter(Dest::kSkip);
      break;
    case Kw::kFontTable:
      Enter(Dest::kFontTable);
      break;
    case Kw::kHtmlTag:
      // What the writer holds was taken under the old state, so it is flushed before Shown and
      // Page change their answers. A tag inside a skipped group stays skipped.
      writer_.Flush();
      if (state.dest != Dest::kSkip) {
        state.dest = Dest::kTag;
        state.htmlrtf = false;
      }
      break;
    case Kw::kHtmlRtf:
      writer_.Flush();
      // \htmlrtf and \htmlrtf1 start a hidden stretch, \htmlrtf0 ends it.
      state.htmlrtf = !token.has_param || param != 0;
      break;
    case Kw::kFont:
      // Recorded even while \htmlrtf hides the text, so a font chosen there still holds when the
      // group shows text again.
      state.font = param;
      break;
    case Kw::kPar:
    case Kw::kLine:
      Character('\n');
      break;
    default:
      CommonWord(token, keyword);
      break;
  }
}

}  // namespace

std::size_t OutputBound(std::size_t input, const Limits &limits) {
  if (limits.output != 0) return limits.output;
  constexpr std::size_t kSlack = std::size_t{1} << 20;
  const std::size_t max = static_cast<std::size_t>(-1);
  // Comparing with the quotient keeps the product below from wrapping. An input of 1000 bytes
  // gives 16000 + 1048576 = 1064576.
  if (input > (max - kSlack) / 16) return max;
  return input * 16 + kSlack;
}

BodyKind Classify(std::string_view rtf) {
  Tokenizer tokens(rtf);
  // Tokens that are not words use up the ten as well, so a mark in eleventh place is not found.
  // \fromhtml0 is no mark, while \fromtext is one with any parameter.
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
