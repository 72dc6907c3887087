// The platform's global memory, as the instance block needs it: a zero-filled
// block that stays at one address until it is released, and a handle from
// which it can be released. One implementation per platform.
#ifndef MSGFILTER_SRC_PLATFORM_MEMORY_H
#define MSGFILTER_SRC_PLATFORM_MEMORY_H

#include <cstddef>

#include <msgfilter/abi.h>

namespace msgfilter::platform {

// A handle of a new zero-filled block of `size` bytes, or 0 when none can be
// had.
VwHandle MemoryAlloc(std::size_t size);

// The address of the block behind `handle`.
void *MemoryLock(VwHandle handle);

// Undoes one MemoryLock.
void MemoryUnlock(VwHandle handle);

// Releases the block behind `handle`.
void MemoryFree(VwHandle handle);

}  // namespace msgfilter::platform

#endif
