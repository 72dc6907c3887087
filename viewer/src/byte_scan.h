// Finding the next of a few bytes in a long run: the RTF tokenizer's text,
// the HTML tokenizer's text and attribute values. Most of a body is runs
// that hold none of the bytes a state stops at, and a loop of a byte at a
// time over them was the largest cost of both tokenizers; with SSE2 (every
// x86-64) sixteen bytes are tested at once, elsewhere eight (in a 64-bit
// word).
#ifndef MSGVIEW_BYTE_SCAN_H
#define MSGVIEW_BYTE_SCAN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace msgview {
namespace byte_scan {

// Classes of bytes a scan also stops at, beside its `Stops`: a set of bits.
inline constexpr unsigned kNoClass = 0;
inline constexpr unsigned kHighBytes = 1;     // 0x80 to 0xFF
inline constexpr unsigned kControlBytes = 2;  // 0x00 to 0x1F

// Whether `c` is one of `Stops` or of `kClasses`.
template <unsigned kClasses, char... Stops>
constexpr bool IsStop(char c) {
  const auto b = static_cast<unsigned char>(c);
  return ((kClasses & kHighBytes) != 0 && b >= 0x80) ||
         ((kClasses & kControlBytes) != 0 && b < 0x20) || ((c == Stops) || ...);
}

template <unsigned kClasses, char... Stops>
std::size_t FindFrom(const char *data, std::size_t i, std::size_t size) {
  for (; i < size; ++i) {
    if (IsStop<kClasses, Stops...>(data[i])) return i;
  }
  return size;
}

// Eight bytes at a time in a 64-bit word.
template <unsigned kClasses, char... Stops>
std::size_t FindByWords(const char *data, std::size_t from, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  // Whether a byte of `word` is less than `n` (n at most 0x80; exactly: no
  // false alarm).
  const auto has_less = [](std::uint64_t word, std::uint64_t n) {
    return ((word - kOnes * n) & ~word & kHighBits) != 0;
  };
  std::size_t i = from;
  for (; size - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    bool hit = ((kClasses & kHighBytes) != 0 && (word & kHighBits) != 0) ||
               ((kClasses & kControlBytes) != 0 && has_less(word, 0x20));
    ((hit = hit || has_less(word ^ (kOnes * static_cast<unsigned char>(Stops)), 1)), ...);
    if (hit) break;  // found among these eight, below
  }
  return FindFrom<kClasses, Stops...>(data, i, size);
}

#if defined(__SSE2__)
// Sixteen bytes at a time.
template <unsigned kClasses, char... Stops>
std::size_t FindByBlocks(const char *data, std::size_t from, std::size_t size) {
  std::size_t i = from;
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
    if constexpr ((kClasses & kControlBytes) != 0) {
      // min(b, 0x1F) == b: b at most 0x1F, unsigned.
      const __m128i low = _mm_set1_epi8(0x1F);
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(block, low), block));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if constexpr ((kClasses & kHighBytes) != 0) {
      mask |= static_cast<unsigned>(_mm_movemask_epi8(block));
    }
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return FindFrom<kClasses, Stops...>(data, i, size);
}
#endif

// The index of the first byte in [from, size) that is one of `Stops` or
// of `kClasses`; `size` when there is none.
template <unsigned kClasses, char... Stops>
std::size_t Find(const char *data, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
  return FindByBlocks<kClasses, Stops...>(data, from, size);
#else
  return FindByWords<kClasses, Stops...>(data, from, size);
#endif
}

}  // namespace byte_scan

// The first of `Stops` at or after `from`, else `size`.
template <char... Stops>
std::size_t FindAnyOf(const char *data, std::size_t from, std::size_t size) {
  return byte_scan::Find<byte_scan::kNoClass, Stops...>(data, from, size);
}

// The first byte at or after `from` that is not ASCII or is one of
// `Stops`, else `size`.
template <char... Stops>
std::size_t FindHighOrAnyOf(const char *data, std::size_t from, std::size_t size) {
  return byte_scan::Find<byte_scan::kHighBytes, Stops...>(data, from, size);
}

// The first byte at or after `from` that is a C0 control, not ASCII, or
// one of `Stops`, else `size`: the end of a run of printable ASCII.
template <char... Stops>
std::size_t FindControlHighOrAnyOf(const char *data, std::size_t from, std::size_t size) {
  return byte_scan::Find<byte_scan::kHighBytes | byte_scan::kControlBytes, Stops...>(data, from,
                                                                                     size);
}

}  // namespace msgview

#endif  // MSGVIEW_BYTE_SCAN_H
