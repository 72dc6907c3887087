// 8-bit text to UTF-16 code units, by code page.
#ifndef MSGFILTER_SRC_EXTENDED_BYTE_DECODER_H
#define MSGFILTER_SRC_EXTENDED_BYTE_DECODER_H

#include <cstdint>

namespace msgfilter::extended {

struct DecodeResult {
  uint32_t consumed;  // bytes taken; 0 when the sequence is cut at the end
  uint32_t units;     // code units written: 1 or 2
};

class ByteDecoder {
 public:
  static ByteDecoder For(uint32_t codePage);
  // Whether bytes 0x20 to 0x7E stand for themselves.
  bool AsciiIsAscii() const { return true; }
  // Decodes the sequence at `bytes` (`available` > 0 bytes) into `units`.
  DecodeResult Step(const uint8_t *bytes, uint32_t available, uint16_t *units) const;

 private:
  uint32_t codePage_ = 1252;
};

}  // namespace msgfilter::extended

#endif
