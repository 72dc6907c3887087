#include "msgunicode/names.h"

#include <cstdint>
#include <cstring>

namespace msgunicode {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Names are ASCII almost always: then each byte is one unit.
bool IsAscii(std::string_view text) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}

// The length of the byte-for-byte common prefix of the first `n` bytes, 8
// at a time: names of one message share long prefixes ("__substg1.0_").
std::size_t SamePrefix(std::string_view a, std::string_view b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  return i;
}

// Two ASCII names of the same length, by their upper-cased bytes.
int CompareAscii(std::string_view a, std::string_view b) {
  for (std::size_t i = SamePrefix(a, b, a.size()); i < a.size(); ++i) {
    const int d =
        UpperUnit(static_cast<unsigned char>(a[i])) - UpperUnit(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return 0;
}

// The UTF-16 units of a name, one at a time.
class Units {
 public:
  explicit Units(std::string_view text) : text_(text) {}

  bool Next(std::uint16_t *unit) {
    if (low_ != 0) {
      *unit = low_;
      low_ = 0;
      return true;
    }
    if (pos_ >= text_.size()) return false;
    const std::uint32_t code = NextCodePointOrLatin1(text_, &pos_);
    if (code < 0x10000) {
      *unit = static_cast<std::uint16_t>(code);
    } else {
      *unit = static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10));
      low_ = static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint16_t low_ = 0;  // the low surrogate still to come, or 0
};

std::size_t CountUnits(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    count += NextCodePointOrLatin1(text, &pos) < 0x10000 ? 1 : 2;
  }
  return count;
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return CompareAscii(a, b);
  }
  const std::size_t a_units = CountUnits(a);
  const std::size_t b_units = CountUnits(b);
  if (a_units != b_units) return a_units < b_units ? -1 : 1;
  Units in_a(a);
  Units in_b(b);
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  while (in_a.Next(&x) && in_b.Next(&y)) {
    const int d = UpperUnit(x) - UpperUnit(y);
    if (d != 0) return d;
  }
  return 0;
}

bool SameName(std::string_view a, std::string_view b) { return a == b || CompareNames(a, b) == 0; }

}  // namespace msgunicode
