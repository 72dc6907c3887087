// Counts the calls of malloc, calloc, realloc, the aligned allocators and
// free that this program makes (its libraries included) between Arm and
// Disarm. operator new and delete of the C++ runtime go through malloc and
// free, so they are counted too.
#ifndef MSGFILTER_TESTS_ALLOC_COUNTING_MALLOC_H
#define MSGFILTER_TESTS_ALLOC_COUNTING_MALLOC_H

#include <cstdint>

namespace alloctest {

struct Counts {
  std::uint64_t allocations = 0;  // malloc, calloc, realloc, aligned allocators
  std::uint64_t frees = 0;        // free of a non-null pointer
};

// Starts counting from zero.
void Arm();
// Stops counting; returns what was counted since Arm.
Counts Disarm();
// What was counted so far (counting goes on).
Counts Current();

}  // namespace alloctest

#endif
