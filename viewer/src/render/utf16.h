// Joins the UTF-16 code units of the extended rendering's routine 1 into
// code points: a surrogate pair becomes its character, a lone surrogate
// U+FFFD. Units outside the surrogates pass as they are, so the classic
// rendering's characters (0x20 to 0x7F) are never held.
#ifndef MSGVIEW_RENDER_UTF16_H
#define MSGVIEW_RENDER_UTF16_H

#include <cstdint>

#include "escape.h"

namespace msgview {

class Utf16Joiner {
 public:
  static bool IsSurrogate(uint32_t unit) { return unit - 0xD800 < 0x800; }
  // Whether a unit can pass without the joiner: no high surrogate waits and
  // it is not one.
  bool Passes(uint32_t unit) const { return high_ == 0 && !IsSurrogate(unit); }
  // Whether a high surrogate waits for its other half.
  bool Waits() const { return high_ != 0; }

  // Takes one unit; `emit` gets the code points it completes.
  template <typename Emit>
  void Unit(uint32_t unit, Emit &&emit) {
    if (unit - 0xD800 < 0x400) {  // high
      if (high_ != 0) emit(kReplacement);
      high_ = unit;
      return;
    }
    if (unit - 0xDC00 < 0x400) {  // low
      if (high_ == 0) return emit(kReplacement);
      const uint32_t code = 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00);
      high_ = 0;
      return emit(code);
    }
    Flush(emit);
    emit(unit);
  }
  // A call other than a character: a high surrogate waiting is lone.
  template <typename Emit>
  void Flush(Emit &&emit) {
    if (high_ == 0) return;
    high_ = 0;
    emit(kReplacement);
  }

 private:
  uint32_t high_ = 0;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_UTF16_H
