// Global memory on Windows: the instance block comes from the process heap
// through GlobalAlloc, fixed and zero-filled, and its handle releases it.
#include <windows.h>

#include "memory.h"

namespace msgfilter::platform {

namespace {

// Zero-initialised and fixed (GMEM_ZEROINIT | GMEM_FIXED): the block never
// moves, so the address GlobalLock gives stays valid until it is released.
constexpr UINT kBlockFlags = 0x40;
static_assert(kBlockFlags == (GMEM_ZEROINIT | GMEM_FIXED));

HGLOBAL AsGlobal(VwHandle handle) { return reinterpret_cast<HGLOBAL>(handle); }

}  // namespace

VwHandle MemoryAlloc(std::size_t size) {
  return reinterpret_cast<VwHandle>(GlobalAlloc(kBlockFlags, size));
}

void *MemoryLock(VwHandle handle) { return GlobalLock(AsGlobal(handle)); }

void MemoryUnlock(VwHandle handle) { GlobalUnlock(AsGlobal(handle)); }

void MemoryFree(VwHandle handle) { GlobalFree(AsGlobal(handle)); }

}  // namespace msgfilter::platform
