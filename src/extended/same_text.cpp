/*
 * Compares two texts unit by unit whatever their widths, so an 8-bit name can match a UTF-16LE
 * address; Units first cuts each at its zero unit.
 */
#include "same_text.h"

#include "../layout.h"

namespace msgfilter::extended {

namespace {

// The units of a text, up to its first zero unit.
class Units {
 public:
  explicit Units(const TextBytes &text) : text_(text) {
    const uint32_t width = text.wide ? 2 : 1;
    // An odd last byte of wide text is dropped: 7 bytes give 3 units.
    count_ = text.bytes / width;
    for (uint32_t i = 0; i < count_; ++i) {
      if (At(i) == 0) {
        count_ = i;
        break;
      }
    }
  }
  uint32_t count() const { return count_; }
  uint32_t At(uint32_t i) const {
    return text_.wide ? layout::Le16(text_.data + 2 * i) : text_.data[i];
  }

 private:
  TextBytes text_;
  uint32_t count_ = 0;
};

}  // namespace

bool NameIsAddress(const TextBytes &name, const TextBytes &address) {
  const Units n(name);
  const Units a(address);
  if (a.count() == 0 || n.count() != a.count()) return false;
  for (uint32_t i = 0; i < a.count(); ++i) {
    const uint32_t x = n.At(i);
    // Testing x alone is enough, as the address's unit must equal it.
    if (x >= 0x80 || x != a.At(i)) return false;
  }
  return true;
}

}  // namespace msgfilter::extended
