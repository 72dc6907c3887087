// The one set of numbers the reader keeps: sectors of a chain, mini sectors,
// directory entries of a tree, and the sectors that a stream or the file's
// own structure has claimed. A bitmap, sized once for the largest number it
// can hold; a walk that marks numbers clears them again when it is done
// (Clear), or starts from an empty set (Reset).
#ifndef MSGFILTER_CFB_VISIT_SET_H
#define MSGFILTER_CFB_VISIT_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cfb::detail {

class VisitSet {
 public:
  // Makes room for numbers below count; keeps what is marked.
  void Reserve(std::uint64_t count) {
    std::size_t words = static_cast<std::size_t>((count + 63) / 64);
    if (bits_.size() < words) bits_.resize(words, 0);
  }
  // Room for numbers below count, none marked.
  void Reset(std::uint64_t count) { bits_.assign(static_cast<std::size_t>((count + 63) / 64), 0); }
  // Marks n; returns true if it was marked already.
  bool TestAndSet(std::uint32_t n) {
    std::uint64_t &word = bits_[n >> 6];
    std::uint64_t bit = std::uint64_t{1} << (n & 63);
    bool seen = (word & bit) != 0;
    word |= bit;
    return seen;
  }
  bool Test(std::uint32_t n) const { return (bits_[n >> 6] >> (n & 63)) & 1u; }
  void Clear(std::uint32_t n) { bits_[n >> 6] &= ~(std::uint64_t{1} << (n & 63)); }

 private:
  std::vector<std::uint64_t> bits_;
};

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_VISIT_SET_H
