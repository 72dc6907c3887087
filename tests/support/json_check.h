// A minimal JSON reader for the tests: parses one value strictly (RFC 8259)
// and keeps what the tests look at.
#ifndef MSGFILTER_TESTS_SUPPORT_JSON_CHECK_H
#define MSGFILTER_TESTS_SUPPORT_JSON_CHECK_H

#include <msgunicode/utf8.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jsoncheck {

// Only the members that match kind carry a value; the others keep their defaults. Since kind
// starts as kNull, a default Value already stands for the JSON null.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<Value> array;
  std::vector<std::pair<std::string, Value>> object;  // in order

  // Linear search that returns the first match, so for {"a":1,"a":2} the key "a" gives 1. A Value
  // that is not an object has no members and gives null. The pointer leads into this Value's own
  // vector, so it must not outlive the Value or a change to object.
  const Value *Find(std::string_view key) const {
    for (const auto &[k, v] : object) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// Recursive descent over text_ with pos_ as the only cursor. A failed step may leave pos_ in the
// middle of a token, because a failure anywhere ends the whole parse and nothing backtracks.
class Reader {
 public:
  // Keeps a view, not a copy: the text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // The whole text must be one value, surrounded by whitespace at most.
  std::optional<Value> Parse() {
    Value value;
    Space();
    if (!Read(&value, 0)) return std::nullopt;
    Space();
    // Rejects leftovers such as the second value in "1 2".
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Eat(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Read has checked pos_ against the end before it calls this; substr would throw for a position
  // past the end. A word cut short by the end of the text compares unequal.
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool Read(Value *v, int depth) {
    // The outermost value has depth 0, so 65 nested arrays pass and the 66th fails. The limit
    // bounds the recursion, and the end check makes text_[pos_] valid below.
    if (depth > 64 || pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v->kind = Value::Kind::kString;
      return String(&v->string);
    }
    if (Literal("true")) {
      v->kind = Value::Kind::kBool;
      v->boolean = true;
      return true;
    }
    if (Literal("false")) {
      v->kind = Value::Kind::kBool;
      return true;
    }
    // Nothing to store: the Value passed in is still a fresh kNull.
    if (Literal("null")) return true;
    return Number(v);
  }
  bool Object(Value *v, int depth) {
    v->kind = Value::Kind::kObject;
    ++pos_;
    Space();
    if (Eat('}')) return true;
    for (;;) {
      std::string key;
      // After a comma the loop expects another key, so a trailing comma as in {"a":1,} fails here.
      Space();
      if (!String(&key)) return false;
      Space();
      if (!Eat(':')) return false;
      Space();
      Value item;
      if (!Read(&item, depth + 1)) return false;
      v->object.emplace_back(std::move(key), std::move(item));
      Space();
      if (Eat('}')) return true;
      if (!Eat(',')) return false;
    }
  }
  bool Array(Value *v, int depth) {
    v->kind = Value::Kind::kArray;
    ++pos_;
    Space();
    if (Eat(']')) return true;
    for (;;) {
      Space();
      Value item;
      // After a comma a closing bracket is no value, so [1,] fails in this Read.
      if (!Read(&item, depth + 1)) return false;
      v->array.push_back(std::move(item));
      Space();
      if (Eat(']')) return true;
      if (!Eat(',')) return false;
    }
  }
  bool Number(Value *v) {
    const std::size_t start = pos_;
    Eat('-');
    // A leading zero ends the integer part. In "01" the number is 0 and the 1 is left over, which
    // the caller then rejects.
    if (Eat('0')) {
    } else if (!Digits()) {
      return false;
    }
    // A point needs at least one digit after it, so "1." fails.
    if (Eat('.') && !Digits()) return false;
    if (Eat('e') || Eat('E')) {
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    v->kind = Value::Kind::kNumber;
    // stod gets a copy of just the characters matched above, so its wider syntax, such as
    // hexadecimal or "inf", cannot slip in.
    v->number = std::stod(std::string(text_.substr(start, pos_ - start)));
    return true;
  }
  bool Digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  // Reads exactly four hexadecimal digits in either case, most significant first: "00e9" gives
  // 0xE9.
  bool Hex4(uint32_t *unit) {
    if (pos_ + 4 > text_.size()) return false;
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      *unit <<= 4;
      if (c >= '0' && c <= '9') {
        *unit |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        *unit |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        *unit |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  bool String(std::string *out) {
    if (!Eat('"')) return false;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') {
        // Bytes from 0x80 up are copied as they stand, so UTF-8 text passes through unchanged.
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(&unit)) return false;
          // A high surrogate must be followed at once by an escaped low one. D83D and DE00 give
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (!Eat('\\') || !Eat('u') || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) {
              return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate without a high one before it is no character.
            return false;
          }
          msgunicode::AppendUtf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The returned Value owns its strings, so it may outlive text.
inline std::optional<Value> Parse(std::string_view text) { return Reader(text).Parse(); }

}  // namespace jsoncheck

#endif  // MSGFILTER_TESTS_SUPPORT_JSON_CHECK_H
