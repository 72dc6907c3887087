/*
 * Finds a string or a property stream under a storage path, pulls it through proc->buffer, and
 * hands on its text or its records. A Path names the child, OpenString settles the stored type,
 * and the Emit functions decode from the block in the buffer on. The open child and its buffer
 * offsets live in proc->position, which holds one child at a time, so EndChild has to come before
 * the next open. Property streams go through OpenProperties, BeginEntries, NextEntry until it
 * returns false, then EndChild.
 */
#include "child_text.h"

#include <cstring>

#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "../render/render.h"
#include "extended.h"
#include "extended_text.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kSpace = 0x20;
constexpr char kPropertiesName[] = "__properties_version1.0";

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
    // An odd last byte is skipped here; OpenText carries it into the next block.
    for (uint32_t i = pos.bufIndex; i + 1 < pos.bufFill; i += 2) {
      const uint32_t unit = buffer[i] | (static_cast<uint32_t>(buffer[i + 1]) << 8);
      if (unit > kSpace && (unit < 0x7F || unit > 0x9F)) return true;
    }
    return false;
  }
  for (uint32_t i = pos.bufIndex; i < pos.bufFill; ++i) {
    // Bytes 0x80 to 0x9F count as text, unlike the same wide units, since an 8-bit code page can
    // hold printable characters there.
    if (buffer[i] > kSpace && buffer[i] != 0x7F) return true;
  }
  return false;
}

// Does not seek, so the child must stand at its start: just opened, or sought back to 0.
void StartReading(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  uint16_t count = 0;
  FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
  pos.bufFill = count;
  pos.bufBase = 0;
  pos.bufIndex = 0;
}

void AppendHex8(uint32_t value, char *out) { AppendHex(value, out, 8); }

}  // namespace

void Path::Append(const char *text) {
  const std::size_t n = std::strlen(text);
  if (length_ + n >= kPathRoom) return;  // paths this deep are never built
  std::memcpy(text_ + length_, text, n + 1);
  length_ += static_cast<uint32_t>(n);
}

// `component` has room for a prefix of up to 38 characters, then eight hex digits, the slash and
// the terminator.
Path &Path::Under(const char *prefix, uint32_t index) {
  char component[48];
  const std::size_t n = std::strlen(prefix);
  std::memcpy(component, prefix, n);
  AppendHex8(index, component + n);
  component[n + 8] = '/';
  component[n + 9] = '\0';
  Append(component);
  return *this;
}

Path &Path::UnderTag(uint32_t tag) {
  char component[24];
  MakeSubstgName(tag, component);
  // The stream name is 20 characters long, 12 of "__substg1.0_" and 8 of the tag, so the slash
  // replaces its terminator.
  component[20] = '/';
  component[21] = '\0';
  Append(component);
  return *this;
}

void Path::With(const char *name, char *out) const {
  std::memcpy(out, text_, length_);
  const std::size_t n = std::strlen(name);
  // One byte is held back for the terminator; a name too long for the rest is cut, never written
  // past kPathRoom.
  const std::size_t room = kPathRoom - 1 - length_;
  const std::size_t take = n < room ? n : room;
  std::memcpy(out + length_, name, take);
  out[length_ + take] = '\0';
}

void Path::WithTag(uint32_t tag, char *out) const {
  char name[24];
  MakeSubstgName(tag, name);
  With(name, out);
}

Encoding EncodingOf(const FilterProc *proc, uint16_t type) {
  if (type == kTypeUnicode) return Encoding{true, 0};
  return Encoding{false, AreaOf(proc)->codePage};
}

void Presence::Note(uint32_t tag) {
  const uint16_t type = tag & 0xFFFFu;
  if (type != kTypeString8 && type != kTypeUnicode && type != kTypeBinary) return;
  const auto id = static_cast<uint16_t>(tag >> 16);
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return;  // the first entry counts
  }
  // Checked after the duplicate search, so a repeated id does not overflow a full list; only a
  // 49th distinct one does.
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

// An empty `base` means the top level, where the document's own list decides and `presence` is
// ignored.
uint16_t OpenString(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence) {
  char name[kPathRoom];
  // The property stream has told which strings exist.
  if (base.length() == 0 || presence != nullptr) {
    const uint16_t known = base.length() == 0 ? PresentType(proc, id) : presence->TypeOf(id);
    if (known == kTypeAbsent) return 0;
    if (known != kTypeUnknown) {
      base.WithTag(static_cast<uint32_t>(id) << 16 | known, name);
      // The listed type is final: if that stream does not open, the other width is not tried. Id
      // 0x0037 with type 0x001F gives tag 0x0037001F.
      return OpenChild(proc, proc->storage, name) ? known : 0;
    }
  }
  const bool wideFirst = proc->stringWidth == VW_WIDTH_WIDE;
  const uint16_t first = wideFirst ? kTypeUnicode : kTypeString8;
  const uint16_t second = wideFirst ? kTypeString8 : kTypeUnicode;
  base.WithTag(static_cast<uint32_t>(id) << 16 | first, name);
  if (OpenChild(proc, proc->storage, name)) return first;
  base.WithTag(static_cast<uint32_t>(id) << 16 | second, name);
  if (OpenChild(proc, proc->storage, name)) return second;
  return 0;
}

uint16_t OpenText(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence) {
  const uint16_t opened = OpenString(proc, base, id, presence);
  if (opened == 0) return 0;
  const bool wide = opened == kTypeUnicode;
  StartReading(proc);
  // Mostly the first block tells; a text that opens with a block of spaces
  // is read on, and read again from its start once it shows more.
  if (proc->position.bufFill != 0 && BlockHasText(proc, wide)) return opened;
  bool found = false;
  while (proc->position.bufFill != 0 && !found) {
    // A unit split by an odd block is read again whole from the next one.
    const uint32_t keep = wide ? (proc->position.bufFill & 1u) : 0;
    // With 5 bytes in a wide block, byte 4 moves to the front and the refill lands behind it, so
    // units stay aligned.
    if (keep != 0) proc->buffer[0] = proc->buffer[proc->position.bufFill - 1];
    const uint32_t count = Refill(proc, keep);
    // No new bytes means the end: a carried half unit is dropped and the zero fill stops the loop.
    proc->position.bufFill = count == 0 ? 0 : keep + count;
    found = proc->position.bufFill != 0 && BlockHasText(proc, wide);
  }
  if (found) {
    // The search has overwritten the first block, so leading spaces and breaks are read again for
    // the emitter.
    FileSeek(proc->position.child, 0, VW_SEEK_SET);
    StartReading(proc);
    return opened;
  }
  EndChild(proc);
  return 0;
}

// Leaves `*type` untouched when it returns false. The text has to be opened again to be emitted,
// as with EmitString.
bool HasText(FilterProc *proc, const Path &base, uint16_t id, uint16_t *type,
             const Presence *presence) {
  const uint16_t opened = OpenText(proc, base, id, presence);
  if (opened == 0) return false;
  EndChild(proc);
  *type = opened;
  return true;
}

// Must not call StartReading: OpenText has already put the first block in the buffer, and another
// read would skip it.
void EmitOpenText(FilterProc *proc, uint16_t type, uint16_t &stop) {
  const Encoding encoding = EncodingOf(proc, type);
  if (encoding.wide) {
    EmitWideText(proc, stop);
  } else {
    EmitCodePageText(proc, encoding.codePage, stop);
  }
  EndChild(proc);
}

void EmitOpenChild(FilterProc *proc, Encoding encoding, uint16_t &stop) {
  StartReading(proc);
  if (encoding.wide) {
    EmitWideText(proc, stop);
  } else {
    EmitCodePageText(proc, encoding.codePage, stop);
  }
  EndChild(proc);
}

// A string that does not open emits nothing and leaves `stop` as it was.
void EmitString(FilterProc *proc, const Path &base, uint16_t id, uint16_t type, uint16_t &stop) {
  char name[kPathRoom];
  base.WithTag(static_cast<uint32_t>(id) << 16 | type, name);
  if (!OpenChild(proc, proc->storage, name)) return;
  EmitOpenChild(proc, EncodingOf(proc, type), stop);
}

void EndChild(FilterProc *proc) {
  CloseChild(proc);
  // Stale bytes of this child would otherwise pass for data of the next one.
  proc->position.bufFill = 0;
  proc->position.bufIndex = 0;
}

void EmitAscii(FilterProc *proc, const char *text) {
  for (; *text != '\0'; ++text) SoChar(proc, static_cast<uint8_t>(*text));
}

void EmitDecimal(FilterProc *proc, uint64_t value) {
  char digits[24];
  uint32_t n = 0;
  // Digits come out lowest first and are emitted backwards; running once before the test makes 0
  // print as "0". The largest 64-bit value needs 20 of the 24 places.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) SoChar(proc, static_cast<uint8_t>(digits[--n]));
}

// `room` must be at least 1, as the terminator is written even when the string is absent.
bool ReadShortAscii(FilterProc *proc, const Path &base, uint16_t id, char *out, uint32_t room) {
  out[0] = '\0';
  const uint16_t type = OpenString(proc, base, id);
  if (type == 0) return false;
  const bool wide = type == kTypeUnicode;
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
  // Stops before a half unit at the end and keeps one place for the terminator.
  for (uint32_t i = 0; i + step <= proc->position.bufFill && n + 1 < room; i += step) {
    const uint32_t unit = wide ? (proc->buffer[i] | (proc->buffer[i + 1] << 8)) : proc->buffer[i];
    if (unit == 0) break;
    out[n++] = unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  out[n] = '\0';
  EndChild(proc);
  return true;
}

bool OpenProperties(FilterProc *proc, const Path &base) {
  char name[kPathRoom];
  base.With(kPropertiesName, name);
  return OpenChild(proc, proc->storage, name);
}

// A null `header` skips the read altogether, as the first NextRecord seeks past the header anyway.
// `headerSize` must fit the buffer.
void BeginEntries(FilterProc *proc, uint32_t headerSize, uint8_t *header) {
  ReadPosition &pos = proc->position;
  if (header != nullptr) {
    std::memset(header, 0, 24);
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, static_cast<uint16_t>(headerSize), &count);
    std::memcpy(header, proc->buffer, count < 24 ? count : 24);
  }
  // The reader refills from bufBase + bufIndex, seeking there first.
  pos.bufBase = headerSize;
  pos.bufIndex = 0;
  pos.bufFill = 0;
}

// The record points into proc->buffer and holds only until the next call or any other use of the
// buffer. `size` must not exceed VW_BUFFER_SIZE.
const uint8_t *NextRecord(FilterProc *proc, uint32_t size) {
  ReadPosition &pos = proc->position;
  // Whole records only: a stream that ends inside one ends before it.
  if (pos.bufIndex + size > pos.bufFill) {
    // The partial record is read again from its start: with 1000 bytes and 16-byte records, 62 are
    // served, then bufBase moves on by 992.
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
  const uint8_t *record = proc->buffer + pos.bufIndex;
  pos.bufIndex += size;
  return record;
}

bool NextEntry(FilterProc *proc, uint32_t *tag, uint64_t *value) {
  // The tag is in bytes 0 to 3 and the value in 8 to 15, both little-endian; bytes 4 to 7 are
  // passed over. Both are copied out, so they outlive the buffer.
  const uint8_t *e = NextRecord(proc, 16);
  if (e == nullptr) return false;
  *tag = LoadU32(e);
  *value = LoadU32(e + 8) | static_cast<uint64_t>(LoadU32(e + 12)) << 32;
  return true;
}

}  // namespace msgfilter::extended
