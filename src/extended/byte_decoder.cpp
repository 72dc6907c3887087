/*
 * Turns 8-bit text into UTF-16 code units one sequence per call. Step is the entry: it sends code
 * page 65001 to Utf8 and handles single-byte pages itself, and the caller advances by `consumed`.
 */
#include "byte_decoder.h"

namespace msgfilter::extended {

namespace {

constexpr uint16_t kReplacement = 0xFFFD;

// Windows-1252's 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr uint16_t k1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

DecodeResult Utf8(const uint8_t *b, uint32_t n, uint16_t *units) {
  const uint32_t lead = b[0];
  if (lead < 0x80) {
    units[0] = static_cast<uint16_t>(lead);
    return {1, 1};
  }
  uint32_t need = 0;
  uint32_t cp = 0;
  uint32_t low = 0x80;
  uint32_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    // The second byte's range is narrowed so that E0 and F0 admit no overlong forms, ED no
    // surrogates (U+D800 up), and F4 nothing above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    units[0] = kReplacement;
    return {1, 1};
  }
  for (uint32_t k = 1; k <= need; ++k) {
    if (k >= n) return {0, 0};
    const uint32_t c = b[k];
    // `c` is not consumed, so it starts the next sequence: E2 82 41 gives one U+FFFD for two
    // bytes, then 'A'.
    if (c < low || c > high) {
      units[0] = kReplacement;  // the maximal subpart before `c`
      return {k, 1};
    }
    // Only the second byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp >= 0x10000) {
    cp -= 0x10000;
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    units[0] = static_cast<uint16_t>(0xD800 | cp >> 10);
    units[1] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
    return {need + 1, 2};
  }
  units[0] = static_cast<uint16_t>(cp);
  return {need + 1, 1};
}

}  // namespace

ByteDecoder ByteDecoder::For(uint32_t codePage) {
  ByteDecoder d;
  d.codePage_ = codePage;
  return d;
}

DecodeResult ByteDecoder::Step(const uint8_t *bytes, uint32_t available, uint16_t *units) const {
  const uint32_t b = bytes[0];
  if (codePage_ == 65001) return Utf8(bytes, available, units);
  if (b < 0x80) {
    units[0] = static_cast<uint16_t>(b);
  } else if (codePage_ == 20127) {
    units[0] = kReplacement;
  } else if (codePage_ == 28591 || b >= 0xA0) {
    units[0] = static_cast<uint16_t>(b);
  } else {
    // Any other code page lands here and is read as 1252; `b` is 0x80 to 0x9F, so the index stays
    // within 32.
    units[0] = k1252High[b - 0x80];
  }
  return {1, 1};
}

}  // namespace msgfilter::extended
