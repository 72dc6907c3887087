/*
 * Decodes ISO-2022-JP text one step at a time, with the current character set kept in the caller's
 * state between calls. An escape or shift byte changes that set and yields no character; later
 * bytes are read according to it. Two-byte characters are converted to Shift_JIS and looked up
 * through code page 932. At least one byte must be available on each call.
 */
#include "iso2022jp.h"

namespace msgfilter::codepages {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kShiftOut = 0x0E;  // 50222: katakana
constexpr uint8_t kShiftIn = 0x0F;   // 50222: back

enum Set : uint8_t { kAscii, kRoman, kKatakana, kJis0208 };

DecodedChar One(uint16_t unit, uint8_t consumed) { return DecodedChar{{unit, 0}, 1, consumed}; }
DecodedChar Switch(uint8_t consumed) { return DecodedChar{{0, 0}, 0, consumed}; }
// Nothing consumed asks for more input, whereas Switch also yields no units but does consume
// bytes.
constexpr DecodedChar kMore{{0, 0}, 0, 0};

// The Shift_JIS bytes of the JIS X 0208 row and cell j1, j2 (0x21 to 0x7E).
void ToShiftJis(uint8_t j1, uint8_t j2, uint8_t *out) {
  // Two rows share one lead byte: 0x24 0x22 gives 0x82 0xA0. Rows above 0x5E continue at 0xE0.
  out[0] = static_cast<uint8_t>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
  if ((j1 & 1) != 0) {
    // The extra step from 0x60 on keeps the trail byte from being 0x7F.
    out[1] = static_cast<uint8_t>(j2 + (j2 >= 0x60 ? 0x20 : 0x1F));
  } else {
    out[1] = static_cast<uint8_t>(j2 + 0x7E);
  }
}

}  // namespace

DecodedChar DecodeIso2022Jp(Iso2022JpState &state, const uint8_t *bytes, std::size_t available,
                            bool endOfStream) {
  const uint8_t b = bytes[0];
  if (b == kEscape) {
    if (available < 3)
      return endOfStream ? One(kReplacement, static_cast<uint8_t>(available)) : kMore;
    const uint8_t b1 = bytes[1];
    const uint8_t b2 = bytes[2];
    if (b1 == '(' && (b2 == 'B' || b2 == 'J' || b2 == 'I')) {
      state.set = b2 == 'B' ? kAscii : b2 == 'J' ? kRoman : kKatakana;
      return Switch(3);
    }
    if (b1 == '$' && (b2 == '@' || b2 == 'B')) {
      state.set = kJis0208;
      return Switch(3);
    }
    if (b1 == '$' && b2 == '(') {  // ESC $ ( D and the like: a set this page lacks
      if (available < 4)
        return endOfStream ? One(kReplacement, static_cast<uint8_t>(available)) : kMore;
      state.set = kJis0208;
      return Switch(4);
    }
    return One(kReplacement, 1);
  }
  if (b == kShiftOut) {
    state.set = kKatakana;
    return Switch(1);
  }
  if (b == kShiftIn) {
    state.set = kAscii;
    return Switch(1);
  }
  if (b >= 0x80) return One(kReplacement, 1);
  if (b < 0x21 || b == 0x7F) {
    // Controls and space stand for themselves; a line end returns to ASCII.
    if (b == 0x0A || b == 0x0D) state.set = kAscii;
    return One(b, 1);
  }
  switch (state.set) {
    case kRoman:
      if (b == 0x5C) return One(0x00A5, 1);
      if (b == 0x7E) return One(0x203E, 1);
      return One(b, 1);
    case kKatakana:
      // Maps 0x21 to 0x5F onto U+FF61 to U+FF9F.
      return b <= 0x5F ? One(static_cast<uint16_t>(0xFF40 + b), 1) : One(kReplacement, 1);
    case kJis0208: {
      if (available < 2) return endOfStream ? One(kReplacement, 1) : kMore;
      const uint8_t b1 = bytes[1];
      // Only the first byte is consumed, so an escape or line end after it still takes effect.
      if (b1 < 0x21 || b1 > 0x7E) return One(kReplacement, 1);
      uint8_t sjis[2];
      ToShiftJis(b, b1, sjis);
      const DecodedChar c = Decode(*FindCodePage(932), sjis, 2, true);
      // Reports the two input bytes, whatever count Decode gives for the converted pair.
      return DecodedChar{{c.unit[0], c.unit[1]}, c.units, 2};
    }
    default:
      return One(b, 1);
  }
}

}  // namespace msgfilter::codepages
