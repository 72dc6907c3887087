// The open's steps: binding the instance to a document's storage, the
// message kind from the class stream, and the property stream left open for
// the section start.
#include "../host/file_ops.h"
#include "../layout.h"
#include "render.h"

namespace msgfilter {

namespace {

// The class stream is read this far; only its fifth and sixth characters
// count. A wide class holds them as UTF-16LE code units.
constexpr uint16_t kClassBytes = 8;
constexpr uint16_t kWideClassBytes = 16;
constexpr uint16_t kKindChar = 4;
constexpr uint16_t kAppointmentChar = 5;

// The kind of a message by the fifth and sixth characters of its class.
uint32_t KindOfChars(uint32_t fifth, uint32_t sixth) {
  switch (fifth) {
    case 'N':
      return VW_KIND_NOTE;
    case 'A':
      return sixth == 'p' ? VW_KIND_APPOINTMENT : VW_KIND_ACTIVITY;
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

// An 8-bit class stream that delivered `count` bytes at `bytes`. A byte not
// delivered counts as zero, which matches no letter.
uint32_t KindOfClass(const uint8_t *bytes, uint16_t count) {
  const uint8_t fifth = count > kKindChar ? bytes[kKindChar] : 0;
  const uint8_t sixth = count > kAppointmentChar ? bytes[kAppointmentChar] : 0;
  return KindOfChars(fifth, sixth);
}

// Code unit `index` of a wide class stream that delivered `count` bytes: zero
// when the read did not deliver both its bytes.
uint32_t ClassUnit(const uint8_t *bytes, uint16_t count, uint16_t index) {
  const uint32_t low = 2u * index;
  if (count < low + 2) return 0;
  return layout::Le16(bytes + low);
}

// A wide class stream: the same table over code units. A unit whose high
// byte is set is above every letter and so matches none.
uint32_t KindOfWideClass(const uint8_t *bytes, uint16_t count) {
  return KindOfChars(ClassUnit(bytes, count, kKindChar), ClassUnit(bytes, count, kAppointmentChar));
}

}  // namespace

void BindDocument(FilterProc *proc, HostFile storage) {
  ReadPosition &pos = proc->position;
  proc->storage = storage;
  pos.flagged = 0;
  pos.fieldState = 0;
  pos.childOpen = 0;
  pos.child = nullptr;
  pos.bufBase = 0;
  pos.bufIndex = 0;
  pos.bufFill = 0;
  proc->stringWidth = VW_WIDTH_8BIT;
}

bool ReadMessageKind(FilterProc *proc, HostFile storage) {
  if (storage->query(storage, VW_QUERY_CODE_ACCEPT, 0) != 0) return false;

  // The 8-bit class decides first; a wide class is only looked for without
  // it. No class stream at all is not a failure: the kind stays as it was and
  // the document is 8-bit.
  ReadPosition &pos = proc->position;
  if (OpenChild(proc, storage, layout::kClassStream)) {
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, kClassBytes, &count);
    CloseChild(proc);
    proc->messageKind = KindOfClass(proc->buffer, count);
  } else if (OpenChild(proc, storage, layout::kWideClassStream)) {
    proc->stringWidth = VW_WIDTH_WIDE;
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, kWideClassBytes, &count);
    CloseChild(proc);
    proc->messageKind = KindOfWideClass(proc->buffer, count);
  }
  return true;
}

bool OpenPropertyStream(FilterProc *proc, HostFile storage) {
  return OpenChild(proc, storage, layout::kPropertyStream);
}

}  // namespace msgfilter
