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
//
// A word comes with its row of the keyword table (keywords.h), found as it
// is read. Next is inline, as the interpreters' loop calls it for every
// token; a word with at least kWordReach bytes after its backslash is read
// eight bytes at a time (ReadWord), the rest byte by byte (Control, with
// the same result: tokenizer_test reads each case both ways).
#ifndef MSGVIEW_RTF_TOKENIZER_H
#define MSGVIEW_RTF_TOKENIZER_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_scan.h"
#include "keywords.h"

namespace msgview::rtf {

inline constexpr std::size_t kMaxWordLength = 32;

enum class TokenKind : std::uint8_t {
  kEnd,
  kGroupOpen,
  kGroupClose,
  kWord,    // name, keyword, param, has_param
  kSymbol,  // symbol: the character after the backslash
  kHex,     // byte
  kBadHex,
  kBin,   // text: the data
  kText,  // text: one run without braces, backslashes or line ends; ascii
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  bool has_param = false;
  bool cut = false;    // kBin: N was more than the bytes left
  bool ascii = false;  // kText: no byte is 0x80 or more (false: not known)
  char symbol = 0;
  std::uint8_t byte = 0;
  std::int32_t param = 0;
  std::string_view name;
  std::string_view text;
  const Keyword *keyword = &kUnknownKeyword;  // kWord: the name's row
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view rtf) : rtf_(rtf) {}
  Token Next();
  // Bytes consumed so far.
  std::size_t position() const { return at_; }

 private:
  // The bytes after a backslash that ReadWord loads.
  static constexpr std::size_t kWordReach = kPackedNameMax;

  // At a backslash: a word with fewer than kWordReach bytes after its
  // backslash or a name of kPackedNameMax letters or more, a symbol, \'hh,
  // the end.
  void Control(Token *token);
  // At a backslash followed by a letter and at least kWordReach bytes:
  // false, having read nothing, for a name of kPackedNameMax letters or
  // more (no byte among those loaded ends it).
  bool ReadWord(Token *token);
  // After a word's name: its number and the space that ends it; \binN's data.
  void ReadParam(Token *token);
  void ReadBin(Token *token);

  std::string_view rtf_;
  std::size_t at_ = 0;
};

namespace tokenizer_detail {

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The high bit of each byte of `word` that is not an ASCII letter. A byte
// with its high bit clear is a letter when, with bit 5 set (A-Z to a-z),
// it lies in 'a'..'z': its low seven bits plus 0x80 - 'a' reach 0x80, plus
// 0x80 - 'z' - 1 do not. No sum passes 0xFF, so bytes do not carry into
// each other.
constexpr std::uint64_t NonLetters(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  const std::uint64_t low7 = (word | kOnes * 0x20) & ~kHigh;
  const std::uint64_t from_a = (low7 + kOnes * (0x80 - 'a')) & kHigh;
  const std::uint64_t past_z = (low7 + kOnes * (0x80 - 'z' - 1)) & kHigh;
  const std::uint64_t letters = from_a & ~past_z & ~(word & kHigh);
  return ~letters & kHigh;
}

// What a token's first byte starts.
enum class ByteClass : std::uint8_t { kText, kLineEnd, kOpen, kClose, kBackslash };
constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  classes['\r'] = classes['\n'] = ByteClass::kLineEnd;
  classes['{'] = ByteClass::kOpen;
  classes['}'] = ByteClass::kClose;
  classes['\\'] = ByteClass::kBackslash;
  return classes;
}
inline constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

// The end of a text run from `from` (the first of { } \\ CR LF, or `size`),
// and whether every byte before it is below 0x80: with SSE2, found in the
// same blocks of sixteen bytes (a writer's own look for them, over the run
// alone, ended a byte at a time); elsewhere not known.
inline std::size_t TextRunEnd(const char *data, std::size_t from, std::size_t size, bool *ascii) {
#if defined(__SSE2__)
  unsigned high = 0;
  std::size_t i = from;
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
    __m128i hits = _mm_cmpeq_epi8(block, _mm_set1_epi8('{'));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('}')));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(hits));
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (stops != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(stops));
      *ascii = (high | (highs & ((1u << at) - 1))) == 0;
      return i + at;
    }
    high |= highs;
  }
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n') break;
    high |= static_cast<unsigned char>(c) >> 7;
  }
  *ascii = high == 0;
  return i;
#else
  *ascii = false;
  return FindAnyOf<'{', '}', '\\', '\r', '\n'>(data, from, size);
#endif
}

inline std::uint64_t Load64(const char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The bytes of `word` below byte `n` (0 to 7).
constexpr std::uint64_t Below(std::uint64_t word, std::size_t n) {
  return word & ((std::uint64_t{1} << (8 * n)) - 1);
}

}  // namespace tokenizer_detail

[[gnu::always_inline]] inline bool Tokenizer::ReadWord(Token *token) {
  using namespace tokenizer_detail;
  const char *const name = rtf_.data() + at_ + 1;
  const std::uint64_t first = Load64(name);
  const std::uint64_t first_stops = NonLetters(first);
  PackedName packed;
  std::size_t length;
  if (first_stops != 0) {
    length = static_cast<std::size_t>(std::countr_zero(first_stops)) / 8;
    packed.low = Below(first, length);
  } else {
    const std::uint64_t second = Load64(name + 8);
    const std::uint64_t second_stops = NonLetters(second);
    if (second_stops == 0) return false;  // 16 letters or more
    const std::size_t more = static_cast<std::size_t>(std::countr_zero(second_stops)) / 8;
    length = 8 + more;
    packed.low = first;
    packed.high = Below(second, more);
  }
  at_ += 1 + length;
  token->kind = TokenKind::kWord;
  token->name = std::string_view(name, length);
  token->keyword = &LookupKeyword(packed);
  ReadParam(token);
  // "bin", little-endian.
  if (packed.low == 0x6E6962u && packed.high == 0) ReadBin(token);
  return true;
}

inline void Tokenizer::ReadParam(Token *token) {
  using namespace tokenizer_detail;
  const std::size_t size = rtf_.size();
  const char *const data = rtf_.data();
  bool negative = false;
  if (at_ < size && data[at_] == '-' && at_ + 1 < size && IsDigit(data[at_ + 1])) {
    negative = true;
    ++at_;
  }
  if (at_ < size && IsDigit(data[at_])) {
    token->has_param = true;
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
    token->param = static_cast<std::int32_t>(value);
  }
  if (at_ < size && data[at_] == ' ') ++at_;
}

[[gnu::always_inline]] inline Token Tokenizer::Next() {
  using tokenizer_detail::ByteClass;
  const std::size_t size = rtf_.size();
  const char *const data = rtf_.data();
  Token token;
  for (;; ++at_) {  // past line ends
    if (at_ >= size) return token;
    switch (tokenizer_detail::kByteClasses[static_cast<unsigned char>(data[at_])]) {
      case ByteClass::kLineEnd:
        continue;
      case ByteClass::kOpen:
        ++at_;
        token.kind = TokenKind::kGroupOpen;
        return token;
      case ByteClass::kClose:
        ++at_;
        token.kind = TokenKind::kGroupClose;
        return token;
      case ByteClass::kText: {
        const std::size_t start = at_;
        at_ = tokenizer_detail::TextRunEnd(data, at_, size, &token.ascii);
        token.kind = TokenKind::kText;
        token.text = rtf_.substr(start, at_ - start);
        return token;
      }
      case ByteClass::kBackslash:
        break;
    }
    break;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (size - at_ > kWordReach && tokenizer_detail::IsLetter(data[at_ + 1]) && ReadWord(&token)) {
      return token;
    }
  }
  Control(&token);
  return token;
}

}  // namespace msgview::rtf

#endif
