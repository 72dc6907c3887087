#include "tokenizer.h"

#include <limits>

#include "byte_scan.h"

namespace msgview::rtf {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Token Tokenizer::Next() {
  const std::size_t size = rtf_.size();
  const char *const data = rtf_.data();
  Token token;
  while (at_ < size && (data[at_] == '\r' || data[at_] == '\n')) ++at_;
  if (at_ >= size) return token;
  const char c = data[at_];
  if (c == '{') {
    ++at_;
    token.kind = TokenKind::kGroupOpen;
    return token;
  }
  if (c == '}') {
    ++at_;
    token.kind = TokenKind::kGroupClose;
    return token;
  }
  if (c != '\\') {
    const std::size_t start = at_;
    at_ = FindAnyOf<'{', '}', '\\', '\r', '\n'>(data, at_, size);
    token.kind = TokenKind::kText;
    token.text = rtf_.substr(start, at_ - start);
    return token;
  }
  ++at_;  // the backslash
  if (at_ >= size) return token;
  const char next = data[at_];
  if (!IsLetter(next)) {
    ++at_;
    if (next == '\r' || next == '\n') {
      token.kind = TokenKind::kWord;
      token.name = "par";
      return token;
    }
    if (next == '\'') {
      const int high = at_ < size ? HexValue(data[at_]) : -1;
      const int low = at_ + 1 < size ? HexValue(data[at_ + 1]) : -1;
      if (high < 0 || low < 0) {
        token.kind = TokenKind::kBadHex;
        return token;
      }
      at_ += 2;
      token.kind = TokenKind::kHex;
      token.byte = static_cast<std::uint8_t>(high << 4 | low);
      return token;
    }
    token.kind = TokenKind::kSymbol;
    token.symbol = next;
    return token;
  }
  const std::size_t start = at_;
  while (at_ < size && IsLetter(data[at_])) ++at_;
  token.kind = TokenKind::kWord;
  if (at_ - start <= kMaxWordLength) token.name = rtf_.substr(start, at_ - start);
  bool negative = false;
  if (at_ < size && data[at_] == '-' && at_ + 1 < size && IsDigit(data[at_ + 1])) {
    negative = true;
    ++at_;
  }
  if (at_ < size && IsDigit(data[at_])) {
    token.has_param = true;
    std::int64_t value = 0;
    constexpr std::int64_t kCap =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    while (at_ < size && IsDigit(data[at_])) {
      if (value < kCap) value = value * 10 + (data[at_] - '0');
      ++at_;
    }
    if (value > kCap) value = kCap;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
      value = std::numeric_limits<std::int32_t>::max();
    token.param = static_cast<std::int32_t>(value);
  }
  if (at_ < size && data[at_] == ' ') ++at_;
  if (token.name == "bin") {
    std::size_t count = 0;
    if (token.has_param && token.param > 0) count = static_cast<std::size_t>(token.param);
    if (count > size - at_) {
      count = size - at_;
      token.cut = true;
    }
    token.kind = TokenKind::kBin;
    token.text = rtf_.substr(at_, count);
    at_ += count;
  }
  return token;
}

}  // namespace msgview::rtf
