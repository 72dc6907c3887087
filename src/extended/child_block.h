// The open child through the instance's buffer, as every read of a child in
// the extended rendering starts and ends: its first block read to the
// buffer's front, and at the end the child closed and the block emptied.
#ifndef MSGFILTER_SRC_EXTENDED_CHILD_BLOCK_H
#define MSGFILTER_SRC_EXTENDED_CHILD_BLOCK_H

#include <msgfilter/instance.h>

#include <cstdint>

#include "../host/file_ops.h"

namespace msgfilter::extended {

// Reads the open child's first block into the buffer: bufFill its bytes,
// bufBase and bufIndex 0.
inline void ReadFirstBlock(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  uint16_t count = 0;
  FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
  pos.bufFill = count;
  pos.bufBase = 0;
  pos.bufIndex = 0;
}

// Closes the open child and empties the buffer's block.
inline void EndChild(FilterProc *proc) {
  CloseChild(proc);
  proc->position.bufFill = 0;
  proc->position.bufIndex = 0;
}

}  // namespace msgfilter::extended

#endif
