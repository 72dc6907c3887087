// Scanning bytes eight at a time: the sanitizer's inputs are mostly long
// runs of text and markup that hold none of the few bytes a state stops at,
// and a byte-at-a-time loop over them was the tokenizer's largest cost.
#ifndef MSGVIEW_HTML_BYTE_SCAN_H
#define MSGVIEW_HTML_BYTE_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace msgview::html {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight bytes from `p`, in any order (the tests below look at all eight).
inline std::uint64_t LoadWord(const char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether any of the eight bytes of `word` is zero (exact: no false alarm).
constexpr bool HasZeroByte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; }

// Whether any of the eight bytes of `word` is `byte`.
constexpr bool HasByte(std::uint64_t word, char byte) {
  return HasZeroByte(word ^ (kOnes * static_cast<unsigned char>(byte)));
}

// The first index from `from` whose byte is one of `stops`, else the size:
// eight bytes at a time while none of them is one.
template <std::size_t N>
std::size_t FindStop(std::string_view input, std::size_t from, const char (&stops)[N]) {
  const char *const data = input.data();
  const std::size_t size = input.size();
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = LoadWord(data + i);
    bool hit = false;
    for (const char stop : stops) hit = hit || HasByte(word, stop);
    if (hit) break;
  }
  for (; i < size; ++i) {
    for (const char stop : stops) {
      if (data[i] == stop) return i;
    }
  }
  return size;
}

}  // namespace msgview::html

#endif  // MSGVIEW_HTML_BYTE_SCAN_H
