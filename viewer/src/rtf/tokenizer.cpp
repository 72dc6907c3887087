/*
 * Finishes the backslash tokens that Next does not read through ReadWord: Control picks the kind
 * from the byte after the backslash and passes a word to ReadParam and then, for bin, ReadBin,
 * each moving at_ on.
 */
#include "tokenizer.h"

namespace msgview::rtf {
namespace {

using tokenizer_detail::IsLetter;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Tokenizer::Control(Token *out) {
  const std::size_t size = rtf_.size();
  const char *const data = rtf_.data();
  Token &token = *out;
  ++at_;  // the backslash
  if (at_ >= size) return;
  const char next = data[at_];
  if (!IsLetter(next)) {
    ++at_;
    // Of CR LF only the CR is taken here; Next drops the LF, so the pair gives one par.
    if (next == '\r' || next == '\n') {
      token.kind = TokenKind::kWord;
      token.name = "par";
      token.keyword = &LookupKeyword(token.name);
      return;
    }
    if (next == '\'') {
      const int high = at_ < size ? HexValue(data[at_]) : -1;
      const int low = at_ + 1 < size ? HexValue(data[at_ + 1]) : -1;
      // at_ stays just after the quote, so in \'4g the 4g is read next as text.
      if (high < 0 || low < 0) {
        token.kind = TokenKind::kBadHex;
        return;
      }
      at_ += 2;
      token.kind = TokenKind::kHex;
      token.byte = static_cast<std::uint8_t>(high << 4 | low);
      return;
    }
    token.kind = TokenKind::kSymbol;
    token.symbol = next;
    return;
  }
  const std::size_t start = at_;
  while (at_ < size && IsLetter(data[at_])) ++at_;
  token.kind = TokenKind::kWord;
  if (at_ - start <= kMaxWordLength) token.name = rtf_.substr(start, at_ - start);
  token.keyword = &LookupKeyword(token.name);
  ReadParam(&token);
  // Must follow ReadParam, which sets the count and skips the one space that would otherwise be
  // taken as data.
  if (token.name == "bin") ReadBin(&token);
}

void Tokenizer::ReadBin(Token *token) {
  const std::size_t size = rtf_.size();
  std::size_t count = 0;
  if (token->has_param && token->param > 0) count = static_cast<std::size_t>(token->param);
  // Comparing with the bytes left, instead of adding count to at_, cannot overflow.
  if (count > size - at_) {
    count = size - at_;
    token->cut = true;
  }
  token->kind = TokenKind::kBin;
  token->text = rtf_.substr(at_, count);
  at_ += count;
}

}  // namespace msgview::rtf
