// malloc and its relatives for this test program: glibc's, counted while a
// count is armed. The filter library, loaded with dlopen, binds its
// allocator calls to these (the program exports them), so every allocation
// the filter makes shows here.
#include "counting_malloc.h"

#include <cerrno>
#include <cstddef>
#include <new>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *p);
}

namespace alloctest {
namespace {

// Plain words: this program runs the filter on one thread.
bool armed = false;
Counts counts;

inline void CountAllocation() {
  if (armed) ++counts.allocations;
}
inline void CountFree(void *p) {
  if (armed && p != nullptr) ++counts.frees;
}

}  // namespace

void Arm() {
  counts = Counts{};
  armed = true;
}

Counts Disarm() {
  armed = false;
  return counts;
}

Counts Current() { return counts; }

}  // namespace alloctest

extern "C" {

void *malloc(std::size_t size) {
  alloctest::CountAllocation();
  return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) {
  alloctest::CountAllocation();
  return __libc_calloc(count, size);
}

void *realloc(void *p, std::size_t size) {
  alloctest::CountAllocation();
  return __libc_realloc(p, size);
}

void *memalign(std::size_t alignment, std::size_t size) {
  alloctest::CountAllocation();
  return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
  alloctest::CountAllocation();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
  alloctest::CountAllocation();
  void *p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void free(void *p) {
  alloctest::CountFree(p);
  __libc_free(p);
}

}  // extern "C"
