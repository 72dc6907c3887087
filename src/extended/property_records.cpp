/*
 * Reads an open child as fixed-size records through the instance's shared buffer. BeginEntries
 * sets the reader behind the header, then each NextRecord returns a pointer into the buffer,
 * refilling it when no whole record is left. The state lies in the ReadPosition: bufBase is the
 * child's offset of the buffer's first byte, bufIndex the next record in it.
 */
#include "property_records.h"

#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"

namespace msgfilter::extended {

static_assert(layout::kHeaderAttachmentCount + 4 <= kHeaderCopySize);

bool OpenProperties(FilterProc *proc, const Path &base) {
  char name[kPathRoom];
  base.With(layout::kPropertyStream, name);
  return OpenChild(proc, proc->storage, name);
}

void BeginEntries(FilterProc *proc, uint32_t headerSize, uint8_t *header) {
  ReadPosition &pos = proc->position;
  if (header != nullptr) {
    // Zeroed first, so counts beyond the end of a short stream read as 0.
    std::memset(header, 0, kHeaderCopySize);
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, static_cast<uint16_t>(headerSize), &count);
    std::memcpy(header, proc->buffer, count < kHeaderCopySize ? count : kHeaderCopySize);
  }
  // The reader refills from bufBase + bufIndex, seeking there first.
  pos.bufBase = headerSize;
  pos.bufIndex = 0;
  // An empty buffer makes the first NextRecord seek, wherever the header's read stopped.
  pos.bufFill = 0;
}

const uint8_t *NextRecord(FilterProc *proc, uint32_t size) {
  ReadPosition &pos = proc->position;
  // Whole records only: a stream that ends inside one ends before it.
  if (pos.bufIndex + size > pos.bufFill) {
    // With 100 bytes held and 16-byte records, the seventh needs 112: bufBase moves on by 96 and
    // the 4 bytes left over are read again.
    pos.bufBase += pos.bufIndex;
    pos.bufIndex = 0;
    FileSeek(pos.child, pos.bufBase, VW_SEEK_SET);
    uint32_t fill = 0;
    // Hosts may deliver short reads: gather one whole record at least.
    while (fill < size) {
      uint16_t count = 0;
      FileRead(pos.child, proc->buffer + fill, static_cast<uint16_t>(VW_BUFFER_SIZE - fill),
               &count);
      if (count == 0) break;
      fill += count;
    }
    pos.bufFill = fill;
    if (fill < size) return nullptr;
  }
  // Valid only until the buffer is next filled.
  const uint8_t *record = proc->buffer + pos.bufIndex;
  pos.bufIndex += size;
  return record;
}

bool NextEntry(FilterProc *proc, uint32_t *tag, uint64_t *value) {
  const uint8_t *e = NextRecord(proc, layout::kEntrySize);
  if (e == nullptr) return false;
  *tag = layout::Le32(e + layout::kEntryTag);
  *value = layout::Le64(e + layout::kEntryValue);
  return true;
}

}  // namespace msgfilter::extended
