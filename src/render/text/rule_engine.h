// The character rules of a child's text, over the code units that a unit
// decoder (unit_decoders.h) makes of its bytes:
//
//   a unit the policy emits      routine 1 with the unit
//   CR                           a line break (routine 5, kind 1) that also
//                                consumes what follows it: the rest of its own
//                                sequence, else the next sequence when that
//                                lies whole in the block; past the block's
//                                end the next block starts at its first byte
//   TAB                          routine 2 with 1
//   anything else                dropped
//
// A policy whose kEachLineEnd is true reads line ends instead as text does:
// CR LF, a lone CR and a lone LF are each one line break, and a CR consumes
// nothing but the LF right after it, also when the LF begins the next block.
//
// The policy says which units go out as characters: ClassicUnits (0x20 to
// 0x7F) is the classic rendering. A policy is a type with
//   static constexpr bool Emits(uint32_t unit);
// and must not emit CR, LF or TAB; its kReplacesCutSequence says whether
// bytes still carried when the child ends give one U+FFFD or nothing, and
// its kEachLineEnd (false when it has none) which line-end rule applies.
//
// EmitText reads the open child from the block in the buffer to its end, one
// FileRead of up to 2048 bytes at a time; bufBase stays the stream offset of
// buffer[0], also when a split sequence has been carried to the front. Breaks
// replace `stop` but do not end the loop: a child opened is emitted whole.
// Nothing is allocated; all state is the ReadPosition and locals.
#ifndef MSGFILTER_SRC_RENDER_TEXT_RULE_ENGINE_H
#define MSGFILTER_SRC_RENDER_TEXT_RULE_ENGINE_H

#include <msgfilter/instance.h>
#include <msgfilter/output.h>

#include <cstdint>

#include "../../host/file_ops.h"
#include "../../host/output_calls.h"
#include "unit_decoders.h"

namespace msgfilter::text {

inline constexpr uint32_t kCR = 0x0D;
inline constexpr uint32_t kLF = 0x0A;
inline constexpr uint32_t kTab = 0x09;

// The classic rendering: printable ASCII and 0x7F.
struct ClassicUnits {
  static constexpr bool Emits(uint32_t unit) { return unit >= 0x20 && unit <= 0x7F; }
};

// Whether a policy asks for U+FFFD in place of a sequence cut by the end of
// the text (a policy without kReplacesCutSequence drops it).
template <typename Policy>
constexpr bool ReplacesCutSequence() {
  if constexpr (requires { Policy::kReplacesCutSequence; }) {
    return Policy::kReplacesCutSequence;
  } else {
    return false;
  }
}

// Whether a policy takes CR LF, CR and LF each as one line break (a policy
// without kEachLineEnd has the classic rule).
template <typename Policy>
constexpr bool EachLineEnd() {
  if constexpr (requires { Policy::kEachLineEnd; }) {
    return Policy::kEachLineEnd;
  } else {
    return false;
  }
}

namespace detail {

// The length of the sequence at p when it lies whole before `end`, else 0.
template <typename Decoder>
inline uint32_t WholeSequenceAt(const Decoder &decoder, const uint8_t *p, const uint8_t *end) {
  if (p >= end) return 0;
  const auto left = static_cast<uint32_t>(end - p);
  return decoder.Decode(p, left < Decoder::kMaxSequence ? left : Decoder::kMaxSequence).bytes;
}

// Applies the rules to the units of one decoded sequence; `p` is just past
// it and moves past whatever a CR consumes. `afterCr` (each line end only)
// says whether the unit before was a CR.
template <typename Policy, typename Decoder>
inline void ApplyRules(FilterProc *proc, uint16_t &stop, const Decoder &decoder, const Decoded &d,
                       const uint8_t *&p, const uint8_t *end, bool &afterCr) {
  for (uint32_t k = 0; k < d.count; ++k) {
    const uint32_t unit = d.units[k];
    if constexpr (EachLineEnd<Policy>()) {
      const bool lineFeedOfCr = afterCr && unit == kLF;
      afterCr = unit == kCR;
      if (Policy::Emits(unit)) [[likely]] {
        SoChar(proc, unit);
      } else if (unit == kCR || (unit == kLF && !lineFeedOfCr)) {
        stop = SoBreak(proc, VW_BREAK_LINE);
      } else if (unit == kTab) {
        SoTab(proc);
      }
      continue;
    }
    if (Policy::Emits(unit)) [[likely]] {
      SoChar(proc, unit);
    } else if (unit == kCR) {
      stop = SoBreak(proc, VW_BREAK_LINE);
      if (k + 1 < d.count) return;  // the rest of its sequence is consumed
      p += WholeSequenceAt(decoder, p, end);
    } else if (unit == kTab) {
      SoTab(proc);
    }
  }
}

}  // namespace detail

// Routines and user words are read at every call: docs/performance.md, "Routine loads".
template <typename Policy, typename Decoder>
void EmitText(FilterProc *proc, uint16_t &stop, const Decoder &decoder) {
  constexpr uint32_t kMax = Decoder::kMaxSequence;
  static_assert(kMax >= 1 && kMax <= kMaxCarry + 1);
  static_assert(!Policy::Emits(kCR) && !Policy::Emits(kLF) && !Policy::Emits(kTab));

  ReadPosition &pos = proc->position;
  uint8_t *const buffer = proc->buffer;
  // A child is emitted whole within one call, so a CR before a block's end
  // meets its LF here, never across a saved position.
  bool afterCr = false;
  while (pos.bufFill != 0) {
    const uint32_t fill = pos.bufFill;
    const uint8_t *p = buffer + (pos.bufIndex < fill ? pos.bufIndex : fill);
    const uint8_t *const end = buffer + fill;
    // Up to `whole`, every sequence lies whole in the block.
    const uint8_t *const whole = fill >= kMax - 1 ? end - (kMax - 1) : buffer;
    while (p < whole) {
      const Decoded d = decoder.Decode(p, kMax);
      p += d.bytes;
      detail::ApplyRules<Policy>(proc, stop, decoder, d, p, end, afterCr);
    }
    if constexpr (kMax > 1) {
      while (p < end) {
        const Decoded d = decoder.Decode(p, static_cast<uint32_t>(end - p));
        if (d.bytes == 0) break;  // cut by the block's end: carried
        p += d.bytes;
        detail::ApplyRules<Policy>(proc, stop, decoder, d, p, end, afterCr);
      }
    }
    const auto carry = static_cast<uint32_t>(end - p);
    for (uint32_t k = 0; k < carry; ++k) buffer[k] = p[k];
    pos.bufBase += fill - carry;
    pos.bufIndex = 0;
    uint16_t count = 0;
    FileRead(pos.child, buffer + carry, static_cast<uint16_t>(VW_BUFFER_SIZE - carry), &count);
    if constexpr (ReplacesCutSequence<Policy>()) {
      if (count == 0 && carry != 0) SoChar(proc, 0xFFFD);
    }
    pos.bufFill = count == 0 ? 0 : carry + count;
  }
}

}  // namespace msgfilter::text

#endif
