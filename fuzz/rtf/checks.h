// What every output of the RTF units promises, checked by the RTF fuzz
// targets: well-formed UTF-8 (no surrogates, nothing above U+10FFFF).
#ifndef MSGFILTER_FUZZ_RTF_CHECKS_H
#define MSGFILTER_FUZZ_RTF_CHECKS_H

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace rtf_fuzz {

inline void CheckUtf8(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned b = p[i];
    std::size_t len;
    unsigned code;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b < 0xE0) {
      len = 2;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
      len = 3;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b < 0xF5) {
      len = 4;
      code = b & 0x07;
    } else {
      std::abort();
    }
    if (i + len > n) std::abort();
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) std::abort();
      code = code << 6 | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (len == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      std::abort();
    }
    i += len;
  }
}

}  // namespace rtf_fuzz

#endif
