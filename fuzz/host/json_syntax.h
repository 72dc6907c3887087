// A strict JSON syntax check (RFC 8259) for the host fuzz target: whether a
// text is exactly one value, and the keys of its top-level object.
#ifndef MSGFILTER_FUZZ_HOST_JSON_SYNTAX_H
#define MSGFILTER_FUZZ_HOST_JSON_SYNTAX_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jsonsyntax {

// Recursive-descent check over a borrowed view: Check skips whitespace, lets Value parse one value
// and requires the cursor i_ to end at the text's end. The helpers share i_ and never rewind it on
// failure, so a false must go straight up to Check. Nothing resets i_, so one Checker serves one
// Check call.
class Checker {
 public:
  explicit Checker(std::string_view text) : t_(text) {}

  // True when the text is one value with at most whitespace around it;
  // `keys` gets the keys of a top-level object.
  bool Check(std::vector<std::string> *keys) {
    keys_ = keys;
    Space();
    if (!Value(0)) return false;
    Space();
    return i_ == t_.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool More() const { return i_ < t_.size(); }
  // The '\0' at the end matches no character the grammar asks for, so callers need no separate
  // bounds test.
  char Peek() const { return More() ? t_[i_] : '\0'; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++i_;
  }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  bool Word(std::string_view w) {
    // substr clamps near the end, so a cut word such as "tru" compares unequal.
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  static bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  bool String(std::string *out) {
    if (!Eat('"')) return false;
    while (More()) {
      const unsigned char c = static_cast<unsigned char>(t_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        // Only unescaped bytes reach out; an escape is checked but adds nothing.
        if (out != nullptr) out->push_back(static_cast<char>(c));
        continue;
      }
      const char e = Peek();
      // After a final backslash this steps past the end, but e is then '\0' and the test below
      // fails.
      ++i_;
      if (e == 'u') {
        for (int k = 0; k < 4; ++k) {
          if (!Hex(Peek())) return false;
          ++i_;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos || e == '\0') {
        return false;
      }
    }
    return false;
  }
  bool Digits() {
    const size_t start = i_;
    while (Peek() >= '0' && Peek() <= '9') ++i_;
    return i_ > start;
  }
  bool Number() {
    Eat('-');
    // A leading 0 stands alone: "01" leaves the 1 unread, and the caller rejects it.
    if (!Eat('0') && !Digits()) return false;
    if (Eat('.') && !Digits()) return false;
    if (Eat('e') || Eat('E')) {
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool Value(int depth) {
    // Bounds the recursion: 65 nested arrays pass (depths 0 to 64), a 66th fails.
    if (depth > kMaxDepth) return false;
    const char c = Peek();
    if (c == '{') {
      ++i_;
      Space();
      if (Eat('}')) return true;
      do {
        Space();
        std::string key;
        if (!String(&key)) return false;
        // Keys are added as they are met, so duplicates stay and a text that fails later leaves
        // its earlier keys.
        if (depth == 0 && keys_ != nullptr) keys_->push_back(key);
        Space();
        if (!Eat(':')) return false;
        Space();
        if (!Value(depth + 1)) return false;
        Space();
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i_;
      Space();
      if (Eat(']')) return true;
      do {
        Space();
        // In "[1,]" Value meets the ']' and falls through to Number, which refuses it.
        if (!Value(depth + 1)) return false;
        Space();
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return String(nullptr);
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }

  std::string_view t_;
  size_t i_ = 0;
  std::vector<std::string> *keys_ = nullptr;
};

}  // namespace jsonsyntax

#endif
