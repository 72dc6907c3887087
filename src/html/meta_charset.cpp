/*
 * Walks a pointer once through a bounded prefix of HTML bytes and turns the first usable charset
 * declaration into a code page number. DeclaredCodePage caps the size and starts a Scanner, whose
 * Run picks a branch at each '<'. Meta tags and skipped tags both go through NextAttribute, so
 * quoting is handled alike in both. Names, values and labels are spans into the caller's buffer,
 * which must outlive the scan. Running out of bytes inside markup sets a flag that ends the whole
 * scan.
 */
#include "meta_charset.h"

#include "../codepages/codepage.h"

namespace msgfilter::html {

namespace {

constexpr std::uint32_t kUtf8 = 65001;

constexpr bool IsSpace(std::uint8_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
// Setting bit 0x20 folds upper case onto lower; the neighbours '@' (0x40 to 0x60) and '[' (0x5B to
// 0x7B) still land outside 'a' to 'z'.
constexpr bool IsLetter(std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr std::uint8_t Lower(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c | 0x20) : c;
}

// A run of the prefix; `size` 0 is empty.
struct Span {
  const std::uint8_t *data = nullptr;
  std::size_t size = 0;
};

// Whether `span` is `word` (lower case ASCII), ASCII case-insensitive.
bool Is(Span span, const char *word) {
  std::size_t i = 0;
  for (; i < span.size; ++i) {
    // The terminator is tested first, so a span longer than the word fails before the index can
    // run past it, even if the span holds a zero byte.
    if (word[i] == '\0' || Lower(span.data[i]) != static_cast<std::uint8_t>(word[i])) return false;
  }
  // A span that is only a beginning fails here: "utf-1" stops at the '6' of "utf-16".
  return word[i] == '\0';
}

// The known code page of a label, a UTF-16 label read as UTF-8; 0 unknown.
std::uint32_t CodePageOf(Span label) {
  if (Is(label, "utf-16") || Is(label, "utf-16le") || Is(label, "utf-16be")) return kUtf8;
  return codepages::CodePageOfCharset(reinterpret_cast<const char *>(label.data), label.size);
}

// The charset a meta tag's `content` names, as in "text/html; charset=utf-8".
Span CharsetOfContent(Span content) {
  const std::uint8_t *p = content.data;
  const std::uint8_t *const end = content.data + content.size;
  for (;;) {
    // The next "charset".
    while (end - p >= 7 && !Is(Span{p, 7}, "charset")) ++p;
    if (end - p < 7) return {};
    p += 7;
    while (p < end && IsSpace(*p)) ++p;
    // A "charset" with no '=' is passed over and the search resumes behind it, so "charset
    // charset=x" gives "x". At the end of the content, the length check above returns empty.
    if (p == end || *p != '=') continue;
    ++p;
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return {};
    if (*p == '"' || *p == '\'') {
      const std::uint8_t quote = *p++;
      const std::uint8_t *const start = p;
      while (p < end && *p != quote) ++p;
      // An unclosed quote yields no label rather than the remaining text.
      if (p == end) return {};
      return Span{start, static_cast<std::size_t>(p - start)};
    }
    const std::uint8_t *const start = p;
    while (p < end && !IsSpace(*p) && *p != ';') ++p;
    return Span{start, static_cast<std::size_t>(p - start)};
  }
}

class Scanner {
 public:
  Scanner(const std::uint8_t *bytes, std::size_t size) : p_(bytes), end_(bytes + size) {}

  std::uint32_t Run() {
    // The order of the tests matters: the "<!--" case must precede the general '!' case, which
    // would stop at a '>' inside the comment.
    while (p_ < end_ && !cut_) {
      if (*p_ != '<') {
        ++p_;
      } else if (Starts("<!--")) {
        SkipComment();
      } else if (Starts("<meta") && Left() > 5 && (IsSpace(p_[5]) || p_[5] == '/')) {
        // Leaves the pointer on the space or slash, which NextAttribute skips. The test above
        // needs a sixth byte, so "<metadata" is handled as an ordinary tag.
        p_ += 5;
        const std::uint32_t page = Meta();
        if (page != 0) return page;
      } else if (Left() >= 2 && IsLetter(p_[1])) {
        ++p_;
        SkipTag();
      } else if (Left() >= 3 && p_[1] == '/' && IsLetter(p_[2])) {
        p_ += 2;
        SkipTag();
      } else if (Left() >= 2 && (p_[1] == '!' || p_[1] == '/' || p_[1] == '?')) {
        SkipTo('>');
      } else {
        ++p_;
      }
    }
    return 0;
  }

 private:
  struct Attribute {
    Span name;
    Span value;
  };

  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  bool Starts(const char *word) const {
    std::size_t n = 0;
    while (word[n] != '\0') ++n;
    return Left() >= n && Is(Span{p_, n}, word);
  }
  void SkipTo(std::uint8_t c) {
    while (p_ < end_ && *p_ != c) ++p_;
    if (p_ == end_) {
      cut_ = true;
    } else {
      ++p_;
    }
  }
  // From "<!--": to the first "-->", whose dashes may be the opening's own.
  void SkipComment() {
    // Starting at the opening's own dashes lets "<!-->" close at once, passing five bytes.
    const std::uint8_t *q = p_ + 2;
    while (end_ - q >= 3 && !(q[0] == '-' && q[1] == '-' && q[2] == '>')) ++q;
    if (end_ - q < 3) {
      cut_ = true;
      return;
    }
    p_ = q + 3;
  }
  // A tag's name, then its attributes, to its end.
  void SkipTag() {
    while (p_ < end_ && !IsSpace(*p_) && *p_ != '>') ++p_;
    Attribute attribute;
    // Attributes are read and dropped, because a plain search for '>' would stop inside a quoted
    // value.
    while (NextAttribute(&attribute)) {
    }
  }

  // The next attribute of the tag, as the prescan reads one; false at the
  // tag's '>' (passed) or the prefix's end.
  bool NextAttribute(Attribute *out) {
    while (p_ < end_ && (IsSpace(*p_) || *p_ == '/')) ++p_;
    if (p_ == end_) return Cut();
    if (*p_ == '>') {
      ++p_;
      return false;
    }
    // The first byte is taken whatever it is, so "=x=1" gives the name "=x" and the value "1".
    const std::uint8_t *const name = p_;
    // A name may begin with '='.
    ++p_;
    while (p_ < end_ && !IsSpace(*p_) && *p_ != '/' && *p_ != '>' && *p_ != '=') ++p_;
    if (p_ == end_) return Cut();
    out->name = Span{name, static_cast<std::size_t>(p_ - name)};
    // Callers reuse one Attribute, so without this reset an attribute with no value would keep the
    // previous one's.
    out->value = Span{};
    while (p_ < end_ && IsSpace(*p_)) ++p_;
    if (p_ == end_) return Cut();
    if (*p_ != '=') return true;
    ++p_;
    while (p_ < end_ && IsSpace(*p_)) ++p_;
    if (p_ == end_) return Cut();
    if (*p_ == '"' || *p_ == '\'') {
      const std::uint8_t quote = *p_++;
      const std::uint8_t *const value = p_;
      while (p_ < end_ && *p_ != quote) ++p_;
      if (p_ == end_) return Cut();
      out->value = Span{value, static_cast<std::size_t>(p_ - value)};
      ++p_;
      return true;
    }
    // For "a=>" the value stays empty and the '>' is left for the next call, which ends the tag
    // there.
    if (*p_ == '>') return true;
    // A slash does not end an unquoted value: "charset=utf-8/>" gives "utf-8/".
    const std::uint8_t *const value = p_;
    while (p_ < end_ && !IsSpace(*p_) && *p_ != '>') ++p_;
    if (p_ == end_) return Cut();
    out->value = Span{value, static_cast<std::size_t>(p_ - value)};
    return true;
  }
  // Returns false just as the tag's end does; only the flag tells the two apart.
  bool Cut() {
    cut_ = true;
    return false;
  }

  // A meta tag's attributes, after its name: the page it declares, or 0.
  std::uint32_t Meta() {
    bool seenHttpEquiv = false;
    bool seenContent = false;
    bool seenCharset = false;
    bool pragma = false;       // http-equiv="content-type"
    bool needsPragma = false;  // the charset came from `content`
    Span charset;
    Attribute attribute;
    while (NextAttribute(&attribute)) {
      if (Is(attribute.name, "http-equiv") && !seenHttpEquiv) {
        seenHttpEquiv = true;
        pragma = Is(attribute.value, "content-type");
      } else if (Is(attribute.name, "content") && !seenContent) {
        seenContent = true;
        // An empty `charset` seen earlier still lets `content` supply the label; a nonempty one
        // does not.
        if (charset.size == 0) {
          charset = CharsetOfContent(attribute.value);
          needsPragma = charset.size != 0;
        }
      } else if (Is(attribute.name, "charset") && !seenCharset) {
        seenCharset = true;
        charset = attribute.value;
        needsPragma = false;
      }
    }
    // Judged only after the last attribute, since `http-equiv` may follow `content`. A label
    // already found is dropped if the tag was cut.
    if (cut_ || charset.size == 0 || (needsPragma && !pragma)) return 0;
    return CodePageOf(charset);
  }

  const std::uint8_t *p_;
  const std::uint8_t *const end_;
  bool cut_ = false;
};

}  // namespace

std::uint32_t DeclaredCodePage(const std::uint8_t *bytes, std::size_t size) {
  if (bytes == nullptr) return 0;
  return Scanner(bytes, size < kPrescanBytes ? size : kPrescanBytes).Run();
}

}  // namespace msgfilter::html
