// ISO-2022-JP (code pages 50220, 50221, 50222): 7-bit Japanese mail text,
// switched between ASCII, JIS X 0201 and JIS X 0208 by escape sequences.
// A two-byte JIS X 0208 character is decoded through the 932 table, which
// holds the same characters under their Shift_JIS bytes.
#ifndef MSGFILTER_SRC_CODEPAGES_ISO2022JP_H
#define MSGFILTER_SRC_CODEPAGES_ISO2022JP_H

#include <cstddef>
#include <cstdint>

#include "codepage.h"

namespace msgfilter::codepages {

inline constexpr bool IsIso2022JpCodePage(uint32_t id) { return id >= 50220 && id <= 50222; }

// The decoder's state: the character set in use. Starts in ASCII.
struct Iso2022JpState {
  uint8_t set = 0;  // 0 ASCII, 1 JIS X 0201 Roman, 2 JIS X 0201 katakana, 3 JIS X 0208
};

// Decodes the sequence at `bytes` as Decode does (codepage.h): an escape
// sequence switches the set and gives no unit (units 0, consumed > 0); a
// sequence cut by the end of the block asks for more (consumed 0), or with
// `endOfStream` gives U+FFFD.
DecodedChar DecodeIso2022Jp(Iso2022JpState &state, const uint8_t *bytes, std::size_t available,
                            bool endOfStream);

}  // namespace msgfilter::codepages

#endif
