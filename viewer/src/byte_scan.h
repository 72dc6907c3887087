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

// Whether `c` is one of `Stops`, or has its high bit set where `kHigh`.
template <bool kHigh, char... Stops>
constexpr bool IsStop(char c) {
  return (kHigh && (static_cast<unsigned char>(c) & 0x80) != 0) || ((c == Stops) || ...);
}

template <bool kHigh, char... Stops>
std::size_t FindFrom(const char *data, std::size_t i, std::size_t size) {
  for (; i < size; ++i) {
    if (IsStop<kHigh, Stops...>(data[i])) return i;
  }
  return size;
}

// Eight bytes at a time in a 64-bit word.
template <bool kHigh, char... Stops>
std::size_t FindByWords(const char *data, std::size_t from, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  // Whether a byte of `word` is zero (exactly: no false alarm).
  const auto has_zero = [](std::uint64_t word) {
    return ((word - kOnes) & ~word & kHighBits) != 0;
  };
  std::size_t i = from;
  for (; size - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    bool hit = kHigh && (word & kHighBits) != 0;
    ((hit = hit || has_zero(word ^ (kOnes * static_cast<unsigned char>(Stops)))), ...);
    if (hit) break;  // found among these eight, below
  }
  return FindFrom<kHigh, Stops...>(data, i, size);
}

#if defined(__SSE2__)
// Sixteen bytes at a time.
template <bool kHigh, char... Stops>
std::size_t FindByBlocks(const char *data, std::size_t from, std::size_t size) {
  std::size_t i = from;
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if constexpr (kHigh) mask |= static_cast<unsigned>(_mm_movemask_epi8(block));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return FindFrom<kHigh, Stops...>(data, i, size);
}
#endif

// The index of the first byte in [from, size) that is one of `Stops`, or
// has its high bit set where `kHigh`; `size` when there is none.
template <bool kHigh, char... Stops>
std::size_t Find(const char *data, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
  return FindByBlocks<kHigh, Stops...>(data, from, size);
#else
  return FindByWords<kHigh, Stops...>(data, from, size);
#endif
}

}  // namespace byte_scan

// The first of `Stops` at or after `from`, else `size`.
template <char... Stops>
std::size_t FindAnyOf(const char *data, std::size_t from, std::size_t size) {
  return byte_scan::Find<false, Stops...>(data, from, size);
}

// The first byte at or after `from` that is not ASCII or is one of
// `Stops`, else `size`.
template <char... Stops>
std::size_t FindHighOrAnyOf(const char *data, std::size_t from, std::size_t size) {
  return byte_scan::Find<true, Stops...>(data, from, size);
}

}  // namespace msgview

#endif  // MSGVIEW_BYTE_SCAN_H
