// The PropertyReader: little-endian values from the open child, through the
// instance's buffer. Each refill seeks to the first unread byte, so a block
// that ends inside a value loses nothing.
#include "../host/file_ops.h"
#include "../layout.h"
#include "render.h"

namespace msgfilter {

namespace {

void Refill(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  pos.bufBase += pos.bufIndex;
  pos.bufIndex = 0;
  FileSeek(pos.child, pos.bufBase, VW_SEEK_SET);
  uint16_t count = 0;
  FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
  // A host may deliver one byte at a time. A block of one byte would take
  // its high byte from stale buffer contents, and the next refill would skip
  // a byte never read: read on until a second byte arrives or the data ends.
  while (count == 1) {
    uint16_t more = 0;
    FileRead(pos.child, proc->buffer + 1, VW_BUFFER_SIZE - 1, &more);
    if (more == 0) {
      proc->buffer[1] = 0;  // the last byte of an odd-length stream
      break;
    }
    count = static_cast<uint16_t>(count + more);
  }
  pos.bufFill = count;
}

}  // namespace

uint16_t ReadU16(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  if (pos.bufIndex + 2 > pos.bufFill) Refill(proc);
  if (pos.bufFill == 0) return 0xFFFF;
  const uint8_t *bytes = proc->buffer + pos.bufIndex;
  pos.bufIndex += 2;
  return layout::Le16(bytes);
}

uint32_t ReadU32(FilterProc *proc) {
  const uint32_t low = ReadU16(proc);
  const uint32_t high = ReadU16(proc);
  return low | (high << 16);
}

}  // namespace msgfilter
