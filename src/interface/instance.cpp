// The instance block's own entry points: allocation and release, the output
// routine registry, the user words, and the copying of the read position.
#include <cstring>

#include <msgfilter/instance.h>

#include "../host/routine_slots.h"
#include "../platform/memory.h"
#include "noop.h"

namespace {

// VwLocalUp leaves the slots of these numbers as they are.
constexpr int kKeptFirst = 110;
constexpr int kKeptLast = 112;

}  // namespace

FilterProc *VwAllocProc(void) {
  const VwHandle handle = msgfilter::platform::MemoryAlloc(sizeof(FilterProc));
  if (handle == 0) return nullptr;
  auto *proc = static_cast<FilterProc *>(msgfilter::platform::MemoryLock(handle));
  proc->allocHandle = handle;
  return proc;
}

void VwFreeProc(FilterProc *proc) {
  const VwHandle handle = proc->allocHandle;
  if (handle == 0) return;
  msgfilter::platform::MemoryUnlock(handle);
  msgfilter::platform::MemoryFree(handle);
}

VwRoutine VwSetSoRtn(int16_t number, VwRoutine routine, FilterProc *proc) {
  if (routine == nullptr) routine = NoOpSlotValue();
  const int slot = msgfilter::SoSlotOf(number);
  if (slot >= 0) proc->soRtns.slots[slot] = routine;
  return routine;
}

void VwLocalUp(VwWord value, VwWord *location, FilterProc *proc) {
  *location = value;
  for (int slot = 0; slot < VW_SO_COUNT; ++slot) {
    if (slot >= msgfilter::SoSlotOf(kKeptFirst) && slot <= msgfilter::SoSlotOf(kKeptLast)) {
      continue;
    }
    proc->soRtns.slots[slot] = NoOpSlotValue();
  }
}

void VwLocalDown(VwWord value, VwWord *location) { *location = value; }

void VwSetUser(VwWord user1, VwWord user2, FilterProc *proc) {
  proc->user.user1 = user1;
  proc->user.user2 = user2;
}

void VwGetData(void *destination, FilterProc *proc) {
  std::memcpy(destination, &proc->position, sizeof(ReadPosition));
}

void VwSetData(const void *source, FilterProc *proc) {
  std::memcpy(&proc->position, source, sizeof(ReadPosition));
}
