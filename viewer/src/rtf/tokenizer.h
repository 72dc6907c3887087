// RTF tokens, read one at a time from bytes the caller keeps alive: group
// braces, control words (\name with an optional signed number), control
// symbols (\ and one other character), \'hh bytes, \binN data and runs of
// text. Line ends in the text are not content and are dropped; "\" before
// a line end is \par. Everything is bounded by the bytes there are:
//   - a control word's name is at most kMaxWordLength letters (a longer one
//     is read whole and given as the unknown name "" so no row matches);
//   - its number keeps its sign and saturates at the int32 range (the
//     digits are read whole, as RTF readers do);
//   - \binN takes min(N, the bytes left) bytes (Token::cut when N was
//     more); N < 0 takes none;
//   - \' with no two hex digits after it is a kBadHex token.
#ifndef MSGVIEW_RTF_TOKENIZER_H
#define MSGVIEW_RTF_TOKENIZER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgview::rtf {

inline constexpr std::size_t kMaxWordLength = 32;

enum class TokenKind : std::uint8_t {
  kEnd,
  kGroupOpen,
  kGroupClose,
  kWord,    // name, param, has_param
  kSymbol,  // symbol: the character after the backslash
  kHex,     // byte
  kBadHex,
  kBin,   // text: the data
  kText,  // text: one run without braces, backslashes or line ends
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  bool has_param = false;
  bool cut = false;  // kBin: N was more than the bytes left
  char symbol = 0;
  std::uint8_t byte = 0;
  std::int32_t param = 0;
  std::string_view name;
  std::string_view text;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view rtf) : rtf_(rtf) {}
  Token Next();
  // Bytes consumed so far.
  std::size_t position() const { return at_; }

 private:
  std::string_view rtf_;
  std::size_t at_ = 0;
};

}  // namespace msgview::rtf

#endif
