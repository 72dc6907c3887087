#include "string_open.h"

#include "../host/file_ops.h"
#include "../layout.h"
#include "child_block.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kSpace = 0x20;

// Refills the buffer behind `carry` bytes kept at its front.
uint32_t Refill(FilterProc *proc, uint32_t carry) {
  ReadPosition &pos = proc->position;
  uint16_t count = 0;
  FileRead(pos.child, proc->buffer + carry, static_cast<uint16_t>(VW_BUFFER_SIZE - carry), &count);
  return count;
}

// Whether the bytes in the buffer, from bufIndex, hold a unit other than a
// space or a control character.
bool BlockHasText(const FilterProc *proc, bool wide) {
  const ReadPosition &pos = proc->position;
  const uint8_t *buffer = proc->buffer;
  if (wide) {
    for (uint32_t i = pos.bufIndex; i + 1 < pos.bufFill; i += 2) {
      const uint32_t unit = layout::Le16(buffer + i);
      if (unit > kSpace && (unit < 0x7F || unit > 0x9F)) return true;
    }
    return false;
  }
  for (uint32_t i = pos.bufIndex; i < pos.bufFill; ++i) {
    if (buffer[i] > kSpace && buffer[i] != 0x7F) return true;
  }
  return false;
}

}  // namespace

void Presence::Note(uint32_t tag) {
  const uint16_t type = layout::TypeOf(tag);
  if (type != layout::kTypeString8 && type != layout::kTypeUnicode && type != layout::kTypeBinary) {
    return;
  }
  const uint16_t id = layout::IdOf(tag);
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return;  // the first entry counts
  }
  if (count == kMax) {
    overflow = true;
    return;
  }
  ids[count] = id;
  types[count] = type;
  ++count;
}

uint16_t Presence::TypeOf(uint16_t id) const {
  // A stream that lists no string at all has left them out: ask the host.
  if (!known || overflow || count == 0) return kTypeUnknown;
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return types[i];
  }
  return kTypeAbsent;
}

uint16_t OpenString(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence) {
  char name[kPathRoom];
  // The property stream has told which strings exist.
  if (base.length() == 0 || presence != nullptr) {
    const uint16_t known = base.length() == 0 ? PresentType(proc, id) : presence->TypeOf(id);
    if (known == kTypeAbsent) return 0;
    if (known != kTypeUnknown) {
      base.WithTag(layout::TagOf(id, known), name);
      return OpenChild(proc, proc->storage, name) ? known : 0;
    }
  }
  const bool wideFirst = proc->stringWidth == VW_WIDTH_WIDE;
  const uint16_t first = wideFirst ? layout::kTypeUnicode : layout::kTypeString8;
  const uint16_t second = wideFirst ? layout::kTypeString8 : layout::kTypeUnicode;
  base.WithTag(layout::TagOf(id, first), name);
  if (OpenChild(proc, proc->storage, name)) return first;
  base.WithTag(layout::TagOf(id, second), name);
  if (OpenChild(proc, proc->storage, name)) return second;
  return 0;
}

uint16_t OpenText(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence) {
  const uint16_t opened = OpenString(proc, base, id, presence);
  if (opened == 0) return 0;
  const bool wide = opened == layout::kTypeUnicode;
  ReadFirstBlock(proc);
  // Mostly the first block tells; a text that opens with a block of spaces
  // is read on, and read again from its start once it shows more.
  if (proc->position.bufFill != 0 && BlockHasText(proc, wide)) return opened;
  bool found = false;
  while (proc->position.bufFill != 0 && !found) {
    // A unit split by an odd block is read again whole from the next one.
    const uint32_t keep = wide ? (proc->position.bufFill & 1u) : 0;
    if (keep != 0) proc->buffer[0] = proc->buffer[proc->position.bufFill - 1];
    const uint32_t count = Refill(proc, keep);
    proc->position.bufFill = count == 0 ? 0 : keep + count;
    found = proc->position.bufFill != 0 && BlockHasText(proc, wide);
  }
  if (found) {
    FileSeek(proc->position.child, 0, VW_SEEK_SET);
    ReadFirstBlock(proc);
    return opened;
  }
  EndChild(proc);
  return 0;
}

bool HasText(FilterProc *proc, const Path &base, uint16_t id, uint16_t *type,
             const Presence *presence) {
  const uint16_t opened = OpenText(proc, base, id, presence);
  if (opened == 0) return false;
  EndChild(proc);
  *type = opened;
  return true;
}

bool ReadShortAscii(FilterProc *proc, const Path &base, uint16_t id, char *out, uint32_t room,
                    const Presence *presence) {
  out[0] = '\0';
  const uint16_t type = OpenString(proc, base, id, presence);
  if (type == 0) return false;
  const bool wide = type == layout::kTypeUnicode;
  const uint32_t step = wide ? 2 : 1;
  // Hosts may deliver short reads: gather what the text can use.
  const uint32_t want = room * step < VW_BUFFER_SIZE ? room * step : VW_BUFFER_SIZE;
  uint32_t fill = 0;
  while (fill < want) {
    uint16_t count = 0;
    FileRead(proc->position.child, proc->buffer + fill, static_cast<uint16_t>(want - fill), &count);
    if (count == 0) break;
    fill += count;
  }
  proc->position.bufFill = fill;
  uint32_t n = 0;
  for (uint32_t i = 0; i + step <= proc->position.bufFill && n + 1 < room; i += step) {
    const uint32_t unit = wide ? layout::Le16(proc->buffer + i) : proc->buffer[i];
    if (unit == 0) break;
    out[n++] = unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  out[n] = '\0';
  EndChild(proc);
  return true;
}

}  // namespace msgfilter::extended
