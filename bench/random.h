// A small fixed-seed xorshift generator for the benchmarks' generated
// bodies, so that every run sees the same bytes.
#ifndef MSGFILTER_BENCH_RANDOM_H
#define MSGFILTER_BENCH_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace bench {

struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

// One of `items`, chosen by `rnd`.
template <std::size_t N>
const char *Pick(Random &rnd, const char *const (&items)[N]) {
  return items[rnd.Below(N)];
}

}  // namespace bench

#endif
