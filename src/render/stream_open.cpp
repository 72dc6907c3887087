// VwStreamOpen: binds the instance to a document's storage, decides the
// message kind from the class stream and leaves the property stream open for
// the section start.
#include <msgfilter/entry.h>

#include "../host/file_ops.h"
#include "render.h"

namespace msgfilter {

namespace {

// The class stream is read this far; only its fifth and sixth bytes count.
constexpr uint16_t kClassBytes = 8;
constexpr uint16_t kKindByte = 4;
constexpr uint16_t kAppointmentByte = 5;

// The kind of a message whose class stream delivered `count` bytes at
// `bytes`. A byte not delivered counts as zero, which matches no letter.
uint32_t KindOfClass(const uint8_t *bytes, uint16_t count) {
  const uint8_t fifth = count > kKindByte ? bytes[kKindByte] : 0;
  switch (fifth) {
    case 'N':
      return VW_KIND_NOTE;
    case 'A': {
      const uint8_t sixth = count > kAppointmentByte ? bytes[kAppointmentByte] : 0;
      return sixth == 'p' ? VW_KIND_APPOINTMENT : VW_KIND_ACTIVITY;
    }
    case 'C':
      return VW_KIND_CONTACT;
    case 'S':
      return VW_KIND_STICKY_NOTE;
    case 'T':
      return VW_KIND_TASK;
    default:
      return VW_KIND_OTHER;
  }
}

}  // namespace

}  // namespace msgfilter

int16_t VwStreamOpen(HostFile storage, uint32_t, uint32_t, uint32_t, FilterProc *proc) {
  using namespace msgfilter;
  ReadPosition &pos = proc->position;
  // Reset before the host is asked anything, so it holds after every return.
  proc->storage = storage;
  pos.flagged = 0;
  pos.fieldState = 0;
  pos.childOpen = 0;
  pos.child = nullptr;
  pos.bufBase = 0;
  pos.bufIndex = 0;
  pos.bufFill = 0;

  if (storage->query(storage, VW_QUERY_CODE_ACCEPT, 0) != 0) return VW_STATUS_CANNOT_OPEN;

  // No class stream is not a failure: the kind stays as it was.
  if (OpenChild(proc, storage, kClassStreamName)) {
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, kClassBytes, &count);
    CloseChild(proc);
    proc->messageKind = KindOfClass(proc->buffer, count);
  }

  if (!OpenChild(proc, storage, kPropertyStreamName)) return VW_STATUS_CANNOT_OPEN;
  return VW_STATUS_OK;
}
