// Global memory on POSIX systems: the handle is the block's own address.
#include <cstdlib>

#include "memory.h"

namespace msgfilter::platform {

VwHandle MemoryAlloc(std::size_t size) { return reinterpret_cast<VwHandle>(std::calloc(1, size)); }

void *MemoryLock(VwHandle handle) { return reinterpret_cast<void *>(handle); }

void MemoryUnlock(VwHandle /*handle*/) {}

void MemoryFree(VwHandle handle) { std::free(reinterpret_cast<void *>(handle)); }

}  // namespace msgfilter::platform
