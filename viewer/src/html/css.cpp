#include "html/css.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

#include "html/allow_list.h"
#include "html/utf8.h"

namespace msgview::html {

namespace {

enum class CssType : uint8_t {
  kIdent,
  kFunction,
  kAtKeyword,
  kHash,
  kString,
  kBadString,
  kUrl,
  kBadUrl,
  kDelim,
  kNumber,
  kPercentage,
  kDimension,
  kWhitespace,
  kCdo,
  kCdc,
  kColon,
  kSemicolon,
  kComma,
  kOpenSquare,
  kCloseSquare,
  kOpenParen,
  kCloseParen,
  kOpenCurly,
  kCloseCurly,
};

// A token's texts are views: of the style sheet itself where it holds them
// as they are (a name or string without escapes, the usual case), else of
// a string the lexer keeps. Tokens are made by the thousand for a Word
// style block, and a string of their own for each was a quarter of reading
// one.
struct CssToken {
  CssType type = CssType::kDelim;
  char delim = 0;
  std::string_view value;   // a name, a string's text, a dimension's unit; decoded
  std::string_view number;  // a number's digits, sign, point and exponent as written
  // A comment stood between this token and the one before it, neither of
  // them whitespace: written back as "/**/", so that the two are not read
  // as one ("u/**/rl(" is not "url(", nor "0/**/1px" "01px").
  bool after_comment = false;
};

constexpr int kEof = -1;

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsNameStart(int c) { return IsLetter(c) || c == '_' || c >= 0x80; }
// The bytes of a name, as a table: a Word style block is mostly names.
constexpr std::array<bool, 256> NameBytes() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = IsNameStart(c) || IsDigit(c) || c == '-';
  }
  return table;
}
constexpr std::array<bool, 256> kNameBytes = NameBytes();
bool IsName(int c) { return c >= 0 && kNameBytes[static_cast<std::size_t>(c)]; }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// Whitespace and the marks that are tokens of their own end the token
// before them and start none after: no comment is needed to part them from
// a neighbour.
bool EndsEveryToken(CssType type) {
  switch (type) {
    case CssType::kWhitespace:
    case CssType::kColon:
    case CssType::kSemicolon:
    case CssType::kComma:
    case CssType::kOpenSquare:
    case CssType::kCloseSquare:
    case CssType::kOpenParen:
    case CssType::kCloseParen:
    case CssType::kOpenCurly:
    case CssType::kCloseCurly:
      return true;
    default:
      return false;
  }
}
bool StartsOwnToken(int c) {
  return IsSpace(c) || c == ':' || c == ';' || c == ',' || c == '[' || c == ']' || c == '(' ||
         c == ')' || c == '{' || c == '}';
}
bool IsNewline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
bool ValidEscape(int a, int b) { return a == '\\' && !IsNewline(b); }
bool StartsIdent(int a, int b, int c) {
  if (a == '-') return IsNameStart(b) || b == '-' || ValidEscape(b, c);
  if (IsNameStart(a)) return true;
  return a == '\\' && ValidEscape(a, b);
}
bool StartsNumber(int a, int b, int c) {
  if (a == '+' || a == '-') return IsDigit(b) || (b == '.' && IsDigit(c));
  if (a == '.') return IsDigit(b);
  return IsDigit(a);
}
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `lower` (lower case) in any case.
bool IsNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerByte(text[i]) != lower[i]) return false;
  }
  return true;
}

// `text` in lower case, for a lookup in the allow-lists: written into
// `room` when it fits (every name on the lists does), else into `spill`.
class LowerName {
 public:
  explicit LowerName(std::string_view text) {
    if (text.size() <= room_.size()) {
      for (std::size_t i = 0; i < text.size(); ++i) room_[i] = LowerByte(text[i]);
      lower_ = std::string_view(room_.data(), text.size());
      return;
    }
    spill_.assign(text);
    for (char &c : spill_) c = LowerByte(c);
    lower_ = spill_;
  }
  LowerName(const LowerName &) = delete;
  LowerName &operator=(const LowerName &) = delete;
  std::string_view view() const { return lower_; }

 private:
  std::array<char, 32> room_;  // written before it is read
  std::string spill_;
  std::string_view lower_;
};

// A stack of the closers a block expects, in place up to a depth most
// style sheets never pass, on the heap beyond it.
class CloserStack {
 public:
  bool empty() const { return size_ == 0; }
  CssType back() const { return size_ <= kInPlace ? in_place_[size_ - 1] : beyond_.back(); }
  void push_back(CssType type) {
    if (size_ < kInPlace) {
      in_place_[size_] = type;
    } else {
      beyond_.push_back(type);
    }
    ++size_;
  }
  void pop_back() {
    if (size_ > kInPlace) beyond_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kInPlace = 16;
  std::array<CssType, kInPlace> in_place_{};
  std::vector<CssType> beyond_;
  std::size_t size_ = 0;
};

// The CSS syntax's tokenizer over UTF-8; comments are dropped. The tokens'
// texts are views of the input or of the lexer's own strings: valid while
// the lexer is.
class CssLexer {
 public:
  explicit CssLexer(std::string_view text) : text_(text) {}
  CssLexer(const CssLexer &) = delete;
  CssLexer &operator=(const CssLexer &) = delete;

  std::vector<CssToken> Run() {
    std::vector<CssToken> tokens;
    // Most tokens are a few bytes: room for the usual count at once, and
    // each token made where it stays (moving tokens was a third of this).
    tokens.reserve(std::min<std::size_t>(text_.size() / 4 + 4, kReserveLimit));
    bool after_comment = false;
    while (true) {
      if (At(0) == '/' && At(1) == '*') {
        const std::size_t close = text_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? text_.size() : close + 2;
        after_comment = true;
        continue;
      }
      const int c = At(0);
      if (c == kEof) break;
      const bool after_space = !tokens.empty() && tokens.back().type == CssType::kWhitespace;
      if (after_comment && after_space && IsSpace(c)) {
        // Whitespace on both sides of a comment is one run of it.
        while (IsSpace(At(0))) ++pos_;
        after_comment = false;
        continue;
      }
      CssToken &token = tokens.emplace_back();
      token.type = CssType::kDelim;
      token.after_comment = after_comment && tokens.size() > 1 &&
                            !EndsEveryToken(tokens[tokens.size() - 2].type) && !StartsOwnToken(c);
      after_comment = false;
      // An identifier first: no other kind starts with a name's first byte,
      // and a style block is mostly identifiers and spaces.
      if (IsNameStart(c)) {
        IdentLike(&token);
      } else if (IsSpace(c)) {
        while (IsSpace(At(0))) ++pos_;
        token.type = CssType::kWhitespace;
      } else if (c == '"' || c == '\'') {
        ++pos_;
        String(c, &token);
      } else if (c == '#') {
        ++pos_;
        if (IsName(At(0)) || ValidEscape(At(0), At(1))) {
          token.type = CssType::kHash;
          token.value = Name();
        } else {
          token.delim = '#';
        }
      } else if (c == '+' || c == '.') {
        if (StartsNumber(c, At(1), At(2))) {
          Numeric(&token);
        } else {
          ++pos_;
          token.delim = static_cast<char>(c);
        }
      } else if (c == '-') {
        if (StartsNumber(c, At(1), At(2))) {
          Numeric(&token);
        } else if (At(1) == '-' && At(2) == '>') {
          pos_ += 3;
          token.type = CssType::kCdc;
        } else if (StartsIdent(c, At(1), At(2))) {
          IdentLike(&token);
        } else {
          ++pos_;
          token.delim = '-';
        }
      } else if (c == '<') {
        if (text_.substr(pos_).starts_with("<!--")) {
          pos_ += 4;
          token.type = CssType::kCdo;
        } else {
          ++pos_;
          token.delim = '<';
        }
      } else if (c == '@') {
        ++pos_;
        if (StartsIdent(At(0), At(1), At(2))) {
          token.type = CssType::kAtKeyword;
          token.value = Name();
        } else {
          token.delim = '@';
        }
      } else if (c == '\\') {
        if (ValidEscape(c, At(1))) {
          IdentLike(&token);
        } else {
          ++pos_;
          token.delim = '\\';
        }
      } else if (IsDigit(c)) {
        Numeric(&token);
      } else {
        ++pos_;
        switch (c) {
          case '(':
            token.type = CssType::kOpenParen;
            break;
          case ')':
            token.type = CssType::kCloseParen;
            break;
          case '[':
            token.type = CssType::kOpenSquare;
            break;
          case ']':
            token.type = CssType::kCloseSquare;
            break;
          case '{':
            token.type = CssType::kOpenCurly;
            break;
          case '}':
            token.type = CssType::kCloseCurly;
            break;
          case ',':
            token.type = CssType::kComma;
            break;
          case ':':
            token.type = CssType::kColon;
            break;
          case ';':
            token.type = CssType::kSemicolon;
            break;
          default:
            token.delim = static_cast<char>(c);
            break;
        }
      }
    }
    return tokens;
  }

 private:
  static constexpr std::size_t kReserveLimit = 1 << 12;

  // A token's text as it is read: the input's bytes [begin, end) while each
  // piece follows the last in it, a string of the lexer's own from the first
  // piece that does not (an escape decoded, a line continuation left out).
  struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string *own = nullptr;
  };
  void AppendInput(Piece *piece, std::size_t begin, std::size_t end) {
    if (piece->own == nullptr && piece->begin == piece->end) {
      piece->begin = begin;
      piece->end = end;
    } else if (piece->own == nullptr && piece->end == begin) {
      piece->end = end;
    } else {
      Own(piece)->append(text_.substr(begin, end - begin));
    }
  }
  void AppendCode(Piece *piece, uint32_t code) { AppendUtf8(Own(piece), code); }
  std::string *Own(Piece *piece) {
    if (piece->own == nullptr) {
      // A list: the strings kept stay where they are as more are added, and
      // an empty one has nothing allocated (a deque has, for every lexer).
      piece->own = &kept_.emplace_front(text_.substr(piece->begin, piece->end - piece->begin));
    }
    return piece->own;
  }
  std::string_view View(const Piece &piece) const {
    if (piece.own != nullptr) return *piece.own;
    return text_.substr(piece.begin, piece.end - piece.begin);
  }

  int At(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : kEof;
  }

  // After the backslash: the code point it stands for.
  uint32_t Escape() {
    const int c = At(0);
    if (c == kEof) return 0xFFFD;
    if (IsHex(c)) {
      uint32_t value = 0;
      for (int i = 0; i < 6 && IsHex(At(0)); ++i) {
        value = value * 16 + static_cast<uint32_t>(HexValue(At(0)));
        ++pos_;
      }
      if (IsSpace(At(0))) ++pos_;
      if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
      return value;
    }
    // One code point, all its bytes.
    return DecodeUtf8(text_, &pos_);
  }

  std::string_view Name() {
    // Most names are one run of plain bytes with no escape after it: that
    // run, as the loop below would find it.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && kNameBytes[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    if (pos_ == text_.size() || text_[pos_] != '\\') return text_.substr(start, pos_ - start);
    Piece name;
    AppendInput(&name, start, pos_);
    while (true) {
      const int c = At(0);
      if (IsName(c)) {
        // The name's plain bytes, a run at a time.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && kNameBytes[static_cast<unsigned char>(text_[pos_])]) ++pos_;
        AppendInput(&name, start, pos_);
      } else if (ValidEscape(c, At(1))) {
        ++pos_;
        AppendCode(&name, Escape());
      } else {
        return View(name);
      }
    }
  }

  void String(int quote, CssToken *token) {
    token->type = CssType::kString;
    Piece text;
    while (true) {
      const int c = At(0);
      if (c == kEof || c == quote) {
        if (c == quote) ++pos_;
        token->value = View(text);
        return;
      }
      if (IsNewline(c)) {
        token->type = CssType::kBadString;
        token->value = View(text);
        return;
      }
      if (c == '\\') {
        if (At(1) == kEof) {
          ++pos_;
        } else if (IsNewline(At(1))) {
          pos_ += 2;
        } else {
          ++pos_;
          AppendCode(&text, Escape());
        }
        continue;
      }
      // The string's plain bytes, a run at a time.
      const std::size_t start = pos_;
      while (pos_ < text_.size()) {
        const int b = static_cast<unsigned char>(text_[pos_]);
        if (b == quote || b == '\\' || IsNewline(b)) break;
        ++pos_;
      }
      AppendInput(&text, start, pos_);
    }
  }

  // The number is its bytes as written but for an exponent's 'E', which is
  // written 'e'.
  void Numeric(CssToken *token) {
    const std::size_t start = pos_;
    std::size_t capital = std::string_view::npos;  // where an 'E' is
    if (At(0) == '+' || At(0) == '-') ++pos_;
    while (IsDigit(At(0))) ++pos_;
    if (At(0) == '.' && IsDigit(At(1))) {
      ++pos_;
      while (IsDigit(At(0))) ++pos_;
    }
    if ((At(0) == 'e' || At(0) == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
      if (At(0) == 'E') capital = pos_ - start;
      ++pos_;
      if (!IsDigit(At(0))) ++pos_;
      while (IsDigit(At(0))) ++pos_;
    }
    token->number = text_.substr(start, pos_ - start);
    if (capital != std::string_view::npos) {
      std::string &number = kept_.emplace_front(token->number);
      number[capital] = 'e';
      token->number = number;
    }
    if (StartsIdent(At(0), At(1), At(2))) {
      token->type = CssType::kDimension;
      token->value = Name();
    } else if (At(0) == '%') {
      ++pos_;
      token->type = CssType::kPercentage;
    } else {
      token->type = CssType::kNumber;
    }
  }

  void IdentLike(CssToken *token) {
    token->value = Name();
    if (At(0) != '(') {
      token->type = CssType::kIdent;
      return;
    }
    ++pos_;
    if (!IsNoCase(token->value, "url")) {
      token->type = CssType::kFunction;
      return;
    }
    while (IsSpace(At(0))) ++pos_;
    if (At(0) == '"' || At(0) == '\'') {
      token->type = CssType::kFunction;
      return;
    }
    token->type = CssType::kUrl;
    Piece url;
    while (true) {
      token->value = View(url);
      const int c = At(0);
      if (c == kEof) return;
      ++pos_;
      if (c == ')') return;
      if (IsSpace(c)) {
        while (IsSpace(At(0))) ++pos_;
        if (At(0) == ')' || At(0) == kEof) {
          if (At(0) == ')') ++pos_;
          return;
        }
        BadUrl(token);
        return;
      }
      if (c == '"' || c == '\'' || c == '(' || c < 0x09 || c == 0x0B || (c >= 0x0E && c < 0x20) ||
          c == 0x7F) {
        BadUrl(token);
        return;
      }
      if (c == '\\') {
        if (!ValidEscape(c, At(0))) {
          BadUrl(token);
          return;
        }
        AppendCode(&url, Escape());
        continue;
      }
      AppendInput(&url, pos_ - 1, pos_);
    }
  }

  void BadUrl(CssToken *token) {
    token->type = CssType::kBadUrl;
    while (true) {
      const int c = At(0);
      if (c == kEof) return;
      if (c == ')') {
        ++pos_;
        return;
      }
      if (ValidEscape(c, At(1))) {
        ++pos_;
        Escape();
      } else {
        ++pos_;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::forward_list<std::string> kept_;  // the tokens' texts not in text_ as they are
};

void AppendHexEscape(std::string *out, uint32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->push_back('\\');
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const uint32_t digit = (code >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out->push_back(kHex[digit]);
      started = true;
    }
  }
  out->push_back(' ');
}

bool IsPlainNameByte(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-'; }

// An identifier (or a hash's name: `ident` false) written so that it reads
// back as the same one token: letters, digits, '_', '-' and non-ASCII as
// they are, everything else as a hexadecimal escape.
void SerializeName(std::string *out, std::string_view name, bool ident) {
  if (ident && name == "-") {
    out->append("\\-");
    return;
  }
  std::size_t pos = 0;
  std::size_t index = 0;
  while (pos < name.size()) {
    if (index >= 2) {
      // Past where a digit may lead: letters, digits, '_' and '-' as they
      // are, a run at a time.
      const std::size_t start = pos;
      while (pos < name.size() && IsPlainNameByte(name[pos])) ++pos;
      out->append(name.substr(start, pos - start));
      index += pos - start;
      if (pos == name.size()) break;
    }
    const uint32_t code = DecodeUtf8(name, &pos);
    const bool digit = code >= '0' && code <= '9';
    const bool plain = (code < 0x80 && (IsLetter(static_cast<int>(code)) || digit || code == '_' ||
                                        code == '-')) ||
                       code >= 0x80;
    const bool leading_digit = ident && digit && (index == 0 || (index == 1 && name[0] == '-'));
    if (plain && !leading_digit) {
      AppendUtf8(out, code);
    } else {
      AppendHexEscape(out, code);
    }
    ++index;
  }
}

void SerializeString(std::string *out, std::string_view text) {
  out->push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const uint32_t code = DecodeUtf8(text, &pos);
    if (code == '"' || code == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(code));
    } else if (code < 0x20 || code == 0x7F || code == '<' || code == '>' || code == '&') {
      AppendHexEscape(out, code);
    } else {
      AppendUtf8(out, code);
    }
  }
  out->push_back('"');
}

bool ReadsAsExponent(std::string_view unit) {
  if (unit.size() < 2 || (unit[0] != 'e' && unit[0] != 'E')) return false;
  if (IsDigit(unit[1])) return true;
  return (unit[1] == '+' || unit[1] == '-') && unit.size() > 2 && IsDigit(unit[2]);
}

void Serialize(std::string *out, const CssToken &token) {
  if (token.after_comment) out->append("/**/");
  switch (token.type) {
    case CssType::kIdent:
      SerializeName(out, token.value, true);
      break;
    case CssType::kFunction:
      SerializeName(out, token.value, true);
      out->push_back('(');
      break;
    case CssType::kAtKeyword:
      out->push_back('@');
      SerializeName(out, token.value, true);
      break;
    case CssType::kHash:
      out->push_back('#');
      SerializeName(out, token.value, false);
      break;
    case CssType::kString:
      SerializeString(out, token.value);
      break;
    case CssType::kNumber:
      out->append(token.number);
      break;
    case CssType::kPercentage:
      out->append(token.number);
      out->push_back('%');
      break;
    case CssType::kDimension:
      out->append(token.number);
      // A unit "e3" (or "e-3") after a number would read as its exponent.
      if (ReadsAsExponent(token.value)) {
        AppendHexEscape(out, static_cast<unsigned char>(token.value[0]));
        SerializeName(out, std::string_view(token.value).substr(1), false);
      } else {
        SerializeName(out, token.value, true);
      }
      break;
    case CssType::kWhitespace:
      out->push_back(' ');
      break;
    case CssType::kDelim:
      out->push_back(token.delim);
      break;
    case CssType::kColon:
      out->push_back(':');
      break;
    case CssType::kSemicolon:
      out->push_back(';');
      break;
    case CssType::kComma:
      out->push_back(',');
      break;
    case CssType::kOpenSquare:
      out->push_back('[');
      break;
    case CssType::kCloseSquare:
      out->push_back(']');
      break;
    case CssType::kOpenParen:
      out->push_back('(');
      break;
    case CssType::kCloseParen:
      out->push_back(')');
      break;
    case CssType::kOpenCurly:
      out->push_back('{');
      break;
    case CssType::kCloseCurly:
      out->push_back('}');
      break;
    default:
      break;  // never kept
  }
}

bool Opens(CssType type) {
  return type == CssType::kOpenParen || type == CssType::kOpenSquare ||
         type == CssType::kOpenCurly || type == CssType::kFunction;
}

CssType CloserOf(CssType type) {
  switch (type) {
    case CssType::kOpenSquare:
      return CssType::kCloseSquare;
    case CssType::kOpenCurly:
      return CssType::kCloseCurly;
    default:
      return CssType::kCloseParen;
  }
}

using Tokens = std::vector<CssToken>;

// The index after the block that opens at tokens[i] (its closer, or the
// end). A stack of the closers expected, not recursion.
std::size_t SkipBlock(const Tokens &tokens, std::size_t i, std::size_t end) {
  CloserStack expected;
  expected.push_back(CloserOf(tokens[i].type));
  for (++i; i < end; ++i) {
    const CssType type = tokens[i].type;
    if (type == expected.back()) {
      expected.pop_back();
      if (expected.empty()) return i + 1;
    } else if (Opens(type)) {
      expected.push_back(CloserOf(type));
    }
  }
  return end;
}

// The first index from i on, outside any block, whose token is `a` or `b`;
// `end` when there is none.
std::size_t FindTopLevel(const Tokens &tokens, std::size_t i, std::size_t end, CssType a,
                         CssType b) {
  while (i < end) {
    const CssType type = tokens[i].type;
    if (type == a || type == b) return i;
    i = Opens(type) ? SkipBlock(tokens, i, end) : i + 1;
  }
  return end;
}

bool HasUrl(const Tokens &tokens, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const CssToken &token = tokens[i];
    if (token.type == CssType::kUrl || token.type == CssType::kBadUrl) return true;
    if (token.type == CssType::kFunction && IsNoCase(token.value, "url")) return true;
  }
  return false;
}

// Whether every token in [begin, end) is one a `kind` of text may hold,
// with its parentheses and brackets matched.
enum class Context : uint8_t { kValue, kSelector, kMedia };

bool Allowed(const Tokens &tokens, std::size_t begin, std::size_t end, Context context) {
  CloserStack expected;
  for (std::size_t i = begin; i < end; ++i) {
    const CssToken &token = tokens[i];
    switch (token.type) {
      case CssType::kIdent:
      case CssType::kNumber:
      case CssType::kPercentage:
      case CssType::kDimension:
      case CssType::kWhitespace:
      case CssType::kComma:
        break;
      case CssType::kHash:
      case CssType::kString:
        if (context == Context::kMedia) return false;
        break;
      case CssType::kColon:
        if (context == Context::kValue) return false;
        break;
      case CssType::kDelim: {
        const std::string_view delims = context == Context::kValue      ? "/+-*.%!"
                                        : context == Context::kSelector ? ".*>+~|^$=-"
                                                                        : "/";
        if (delims.find(token.delim) == std::string_view::npos) return false;
        break;
      }
      case CssType::kFunction: {
        const LowerName name(token.value);
        if (!(context == Context::kValue
                  ? IsValueFunction(name.view())
                  : context == Context::kSelector && IsSelectorFunction(name.view()))) {
          return false;
        }
        expected.push_back(CssType::kCloseParen);
        break;
      }
      case CssType::kOpenParen:
        expected.push_back(CssType::kCloseParen);
        break;
      case CssType::kOpenSquare:
        if (context != Context::kSelector) return false;
        expected.push_back(CssType::kCloseSquare);
        break;
      case CssType::kCloseParen:
      case CssType::kCloseSquare:
        if (expected.empty() || expected.back() != token.type) return false;
        expected.pop_back();
        break;
      default:
        return false;
    }
  }
  return expected.empty();
}

void Trim(const Tokens &tokens, std::size_t *begin, std::size_t *end) {
  while (*begin < *end && tokens[*begin].type == CssType::kWhitespace) ++*begin;
  while (*end > *begin && tokens[*end - 1].type == CssType::kWhitespace) --*end;
}

void SerializeRange(std::string *out, const Tokens &tokens, std::size_t begin, std::size_t end) {
  Trim(tokens, &begin, &end);
  for (std::size_t i = begin; i < end; ++i) Serialize(out, tokens[i]);
}

// The declarations in [begin, end), the kept ones written "name:value"
// and joined by ';'.
void CleanDeclarations(const Tokens &tokens, std::size_t begin, std::size_t end, std::string *out,
                       CssCounts *counts) {
  bool first = true;
  std::size_t i = begin;
  while (i < end) {
    const CssType type = tokens[i].type;
    if (type == CssType::kWhitespace || type == CssType::kSemicolon) {
      ++i;
      continue;
    }
    const std::size_t stop = FindTopLevel(tokens, i, end, CssType::kSemicolon, CssType::kSemicolon);
    std::size_t colon = i + 1;
    while (colon < stop && tokens[colon].type == CssType::kWhitespace) ++colon;
    const CssProperty *property =
        type == CssType::kIdent ? FindCssProperty(LowerName(tokens[i].value).view()) : nullptr;
    std::size_t value_begin = colon + 1;
    std::size_t value_end = stop;
    if (colon < stop && tokens[colon].type == CssType::kColon)
      Trim(tokens, &value_begin, &value_end);
    const bool kept = property != nullptr && colon < stop &&
                      tokens[colon].type == CssType::kColon && value_begin < value_end &&
                      Allowed(tokens, value_begin, value_end, Context::kValue);
    if (kept) {
      if (!first) out->push_back(';');
      first = false;
      out->append(property->name);
      out->push_back(':');
      SerializeRange(out, tokens, value_begin, value_end);
    } else {
      ++counts->declarations_dropped;
      if (HasUrl(tokens, i, stop)) ++counts->urls_dropped;
    }
    i = stop + 1;
  }
}

}  // namespace

std::string SanitizeDeclarations(std::string_view css, CssCounts *counts) {
  CssLexer lexer(css);
  const Tokens tokens = lexer.Run();
  std::string out;
  out.reserve(css.size());  // what is kept is most often shorter
  CleanDeclarations(tokens, 0, tokens.size(), &out, counts);
  return out;
}

// The selectors of a rule, each scoped to the elements inside `.SCOPE`: a
// leading html or body (the document's, which a fragment does not have)
// is the scope itself.
void SerializeSelectors(std::string *out, const Tokens &tokens, std::size_t begin, std::size_t end,
                        std::string_view scope) {
  if (scope.empty()) {
    SerializeRange(out, tokens, begin, end);
    return;
  }
  bool first = true;
  while (begin < end) {
    std::size_t stop = FindTopLevel(tokens, begin, end, CssType::kComma, CssType::kComma);
    std::size_t from = begin;
    std::size_t to = stop;
    Trim(tokens, &from, &to);
    // "html", "body", "html > body": the scope.
    while (from < to && tokens[from].type == CssType::kIdent &&
           (IsNoCase(tokens[from].value, "html") || IsNoCase(tokens[from].value, "body")) &&
           (from + 1 == to || tokens[from + 1].type == CssType::kWhitespace ||
            (tokens[from + 1].type == CssType::kDelim && tokens[from + 1].delim == '>'))) {
      ++from;
      while (from < to && (tokens[from].type == CssType::kWhitespace ||
                           (tokens[from].type == CssType::kDelim && tokens[from].delim == '>'))) {
        ++from;
      }
    }
    if (!first) out->append(", ");
    first = false;
    out->push_back('.');
    SerializeName(out, scope, true);
    if (from < to) {
      out->push_back(' ');
      SerializeRange(out, tokens, from, to);
    }
    begin = stop + 1;
  }
}

std::string SanitizeStylesheet(std::string_view css, CssCounts *counts, std::string_view scope) {
  CssLexer lexer(css);
  const Tokens tokens = lexer.Run();
  const std::size_t n = tokens.size();
  std::string out;
  std::string declarations;  // a rule's, kept for its room
  std::size_t open = 0;      // @media blocks written and not yet closed
  std::size_t i = 0;
  while (i < n) {
    const CssToken &token = tokens[i];
    switch (token.type) {
      case CssType::kWhitespace:
      case CssType::kCdo:
      case CssType::kCdc:
      case CssType::kSemicolon:
        ++i;
        continue;
      case CssType::kCloseCurly:
        if (open > 0) {
          out.push_back('}');
          --open;
        }
        ++i;
        continue;
      default:
        break;
    }
    if (token.type == CssType::kAtKeyword) {
      const std::size_t stop =
          FindTopLevel(tokens, i + 1, n, CssType::kSemicolon, CssType::kOpenCurly);
      const bool block = stop < n && tokens[stop].type == CssType::kOpenCurly;
      if (block && IsNoCase(token.value, "media") && open < kCssBlockDepth &&
          Allowed(tokens, i + 1, stop, Context::kMedia)) {
        out.append("@media ");
        SerializeRange(&out, tokens, i + 1, stop);
        out.push_back('{');
        ++open;
        i = stop + 1;
        continue;
      }
      // @import, @charset, @font-face, @namespace and the rest: dropped
      // whole, the block with them.
      ++counts->rules_dropped;
      const std::size_t after = block ? SkipBlock(tokens, stop, n) : stop + 1;
      if (HasUrl(tokens, i, std::min(after, n)) || IsNoCase(token.value, "import")) {
        ++counts->urls_dropped;
      }
      i = after;
      continue;
    }
    // A style rule: its selector up to the block. Inside an @media block, a
    // '}' before the rule's own block ends the @media block, not the rule.
    std::size_t stop = FindTopLevel(tokens, i, n, CssType::kOpenCurly, CssType::kCloseCurly);
    if (stop < n && tokens[stop].type == CssType::kCloseCurly) {
      ++counts->rules_dropped;
      i = stop;
      continue;
    }
    if (stop >= n) {
      ++counts->rules_dropped;
      break;
    }
    const std::size_t after = SkipBlock(tokens, stop, n);
    const std::size_t body_end =
        after <= n && tokens[after - 1].type == CssType::kCloseCurly && after - 1 > stop ? after - 1
                                                                                         : after;
    if (Allowed(tokens, i, stop, Context::kSelector)) {
      declarations.clear();
      CleanDeclarations(tokens, stop + 1, body_end, &declarations, counts);
      if (!declarations.empty()) {
        SerializeSelectors(&out, tokens, i, stop, scope);
        out.push_back('{');
        out.append(declarations);
        out.push_back('}');
      }
    } else {
      ++counts->rules_dropped;
      if (HasUrl(tokens, i, after)) ++counts->urls_dropped;
    }
    i = after;
  }
  out.append(open, '}');
  return out;
}

}  // namespace msgview::html
