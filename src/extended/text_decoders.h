// What the rule engine (../render/text/rule_engine.h) is given for the
// extended rendering's text: the extended policy, and the unit decoders of
// UTF-16LE with its surrogates checked and of an 8-bit code page.
#ifndef MSGFILTER_SRC_EXTENDED_TEXT_DECODERS_H
#define MSGFILTER_SRC_EXTENDED_TEXT_DECODERS_H

#include <cstdint>

#include "../codepages/codepage.h"
#include "../layout.h"
#include "../render/text/unit_decoders.h"

namespace msgfilter::extended {

inline constexpr uint16_t kReplacement = 0xFFFD;

// Every unit from U+0020 on, except DEL and the C1 controls.
struct ExtendedUnits {
  // A sequence cut by the end of the text is one U+FFFD.
  static constexpr bool kReplacesCutSequence = true;
  // CR LF, a lone CR and a lone LF are each one line break.
  static constexpr bool kEachLineEnd = true;
  static constexpr bool Emits(uint32_t unit) {
    return unit >= 0x20 && (unit < 0x7F || unit > 0x9F);
  }
};

// UTF-16LE whose surrogates are checked: a pair passes as its two units, a
// surrogate without its partner becomes U+FFFD.
struct CheckedUtf16LeDecoder {
  static constexpr uint32_t kMaxSequence = 4;

  text::Decoded Decode(const uint8_t *p, uint32_t available) const {
    if (available < 2) return {0, 0, {0, 0}};
    const uint16_t unit = layout::Le16(p);
    if (unit < 0xD800 || unit > 0xDFFF) return {2, 1, {unit, 0}};
    if (unit >= 0xDC00) return {2, 1, {kReplacement, 0}};
    if (available < 4) return {0, 0, {0, 0}};
    const uint16_t next = layout::Le16(p + 2);
    if (next < 0xDC00 || next > 0xDFFF) return {2, 1, {kReplacement, 0}};
    return {4, 2, {unit, next}};
  }
};

// 8-bit text in a code page (../codepages/codepage.h).
struct CodePageDecoder {
  static constexpr uint32_t kMaxSequence = codepages::kMaxSequenceBytes;
  const codepages::CodePage *page;

  // Inlined into the rule engine's loop, as codepages::Decode is.
  [[gnu::always_inline]] text::Decoded Decode(const uint8_t *p, uint32_t available) const {
    const codepages::DecodedChar c = codepages::Decode(*page, p, available, false);
    // One unit, or a surrogate pair.
    const uint32_t count = c.units < 2 ? c.units : 2;
    return {c.consumed, count, {c.unit[0], count == 2 ? c.unit[1] : uint16_t{0}}};
  }
};

}  // namespace msgfilter::extended

#endif
