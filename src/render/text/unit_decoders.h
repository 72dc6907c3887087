// Unit decoders: how the bytes of a child's text become UTF-16 code units for
// the rule engine (rule_engine.h). A decoder is a small value type, stateless
// across blocks, with
//
//   static constexpr uint32_t kMaxSequence;
//       bytes of its longest sequence, 1 to kMaxCarry + 1;
//   Decoded Decode(const uint8_t *p, uint32_t available) const;
//       decodes the sequence at p; `available` is how many bytes from p lie
//       in the block, counted up to kMaxSequence (1 to kMaxSequence).
//
// Decoded.bytes is the length of the sequence taken (at least 1), or 0 when
// the sequence needs bytes beyond `available`: the engine then carries the
// bytes from p to the front of the buffer and the next read lands behind
// them, so a sequence split between two reads is decoded whole. Bytes still
// carried when the child ends are dropped. Decoded.count is the number of
// code units the sequence gives, 0 to 2 (two for a surrogate pair; 0 drops
// the sequence). With `available` equal to kMaxSequence a decoder never
// answers 0; the engine passes that constant wherever a whole sequence is
// sure to fit, so that the check folds away.
//
// The byte decoder and the UTF-16LE decoder are the ones in use; a code-page
// decoder (a single-byte table, a double-byte page's lead and trail bytes,
// UTF-8) is one more type of the same shape, with its tables const.
#ifndef MSGFILTER_SRC_RENDER_TEXT_UNIT_DECODERS_H
#define MSGFILTER_SRC_RENDER_TEXT_UNIT_DECODERS_H

#include <cstdint>

namespace msgfilter::text {

// The most bytes a decoder may leave for the next read: enough for the four
// bytes of the longest UTF-8 sequence.
inline constexpr uint32_t kMaxCarry = 3;

struct Decoded {
  uint32_t bytes;
  uint32_t count;
  uint16_t units[2];
};

// 8-bit text: each byte is the code unit of the same value.
struct ByteDecoder {
  static constexpr uint32_t kMaxSequence = 1;

  Decoded Decode(const uint8_t *p, uint32_t /*available*/) const { return {1, 1, {p[0], 0}}; }
};

// UTF-16LE text: two bytes, the low one first, make one code unit. A single
// byte at the end of a block waits for the next read.
struct Utf16LeDecoder {
  static constexpr uint32_t kMaxSequence = 2;

  Decoded Decode(const uint8_t *p, uint32_t available) const {
    if (available < 2) return {0, 0, {0, 0}};
    return {2, 1, {static_cast<uint16_t>(p[0] | (p[1] << 8)), 0}};
  }
};

}  // namespace msgfilter::text

#endif
