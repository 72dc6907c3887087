// Output routines 1, 2 and 5 that only count, for the benchmarks: what a
// host that does nothing with the text costs. They reach their Counts
// through the first user word.
#ifndef MSGFILTER_BENCH_COUNTING_H
#define MSGFILTER_BENCH_COUNTING_H

#include <msgfilter/entry.h>
#include <msgfilter/output.h>

#include <cstdint>

namespace bench {

struct Counts {
  std::uint64_t chars = 0;
  std::uint64_t tabs = 0;
  std::uint64_t breaks = 0;
  std::uint64_t sum = 0;  // of the characters, so that no call is dead
};

int32_t CountChar(uint32_t ch, VwWord user1, VwWord user2);
int32_t CountTab(uint32_t count, VwWord user1, VwWord user2);
// Line breaks go on; the closing break ends the read.
int32_t CountBreak(uint32_t kind, uint32_t zero, VwWord user1, VwWord user2);

// Registers the three on `proc` and makes `counts` their user word; the other
// routines keep what was registered before.
void RegisterCounting(const FilterRtns &rtns, FilterProc *proc, Counts *counts);

}  // namespace bench

#endif
