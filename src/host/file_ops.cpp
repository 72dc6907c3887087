#include "file_ops.h"

#include <cstring>

namespace msgfilter {

int FileRead(HostFile file, void *buffer, uint16_t size, uint16_t *count) {
  uint32_t delivered = 0;
  if (file->read(file, buffer, size, &delivered) != 0) {
    *count = 0;
    return -1;
  }
  // A host that reports more than it was asked for must not make us read
  // past the end of the buffer.
  const auto low = static_cast<uint16_t>(delivered);
  *count = low > size ? size : low;
  return 0;
}

int FileSeek(HostFile file, uint32_t offset, int32_t mode) {
  return file->seek(file, mode, offset) == 0 ? 0 : -1;
}

uint32_t FileTell(HostFile file) {
  uint32_t position = 0;
  if (file->tell(file, &position) != 0) return 0xFFFFFFFFu;
  return position;
}

bool OpenChild(FilterProc *proc, HostFile storage, const char *name) {
  // The name cut to 255 characters, and zeros to the end of its field: the
  // bytes of a zeroed request with the name copied in, from one call of the
  // C library (strncpy pads), with no string instructions set up inline for
  // a fill and a copy at every open.
  ChildOpenRequest request;
  request.parent = storage;
  std::strncpy(request.name, name, VW_CHILD_NAME_SIZE - 1);
  request.name[VW_CHILD_NAME_SIZE - 1] = '\0';

  HostFile child = nullptr;
  if (storage->open(&child, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS) != 0) return false;

  ReadPosition &pos = proc->position;
  pos.child = child;
  pos.childOpen = 1;
  FileSeek(child, 0, VW_SEEK_END);
  pos.childSize = FileTell(child);
  FileSeek(child, 0, VW_SEEK_SET);
  return true;
}

void CloseChild(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  pos.child->close(pos.child);
  pos.childOpen = 0;
  pos.child = nullptr;
  // childSize is left standing: EmitChildField still tests it after closing to decide on the line
  // break.
  pos.bufBase = 0;
}

}  // namespace msgfilter
