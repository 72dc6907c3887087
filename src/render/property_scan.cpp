// ScanProperties: one pass over the property stream's 16-byte entries,
// recording importance, sensitivity, the multi-valued list's stream names and
// an appointment's detail stream name.
#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "render.h"

namespace msgfilter {

namespace {

constexpr uint32_t kEndOfData = 0xFFFFFFFFu;
constexpr uint32_t kAbsent = 255;

constexpr uint32_t kTagImportance = 0x00170003u;   // identifier 0x0017, 32-bit integer
constexpr uint32_t kTagSensitivity = 0x00360003u;  // identifier 0x0036, 32-bit integer
// Identifiers 0x8000 to 0x80FF of type 0x0003: the appointment marker.
constexpr uint32_t kMarkerMask = 0xFF00FFFFu;
constexpr uint32_t kMarkerTag = 0x80000003u;
constexpr uint32_t kMarkerValue = 0xFFFFFFFFu;

void SetListStream(FilterProc *proc, uint32_t tag) {
  MakeSubstgName(tag, proc->listStreamName);
  std::memcpy(proc->listValuePrefix, proc->listStreamName, layout::kSubstgNameLength);
  proc->listValuePrefix[layout::kSubstgNameLength] = '-';
  proc->listValuePrefix[layout::kSubstgNameLength + 1] = '\0';
}

// Whether `tag` names the multi-valued list: an 8-bit one in every
// document, a wide one too in a wide document.
bool IsListTag(const FilterProc *proc, uint32_t tag) {
  const uint16_t type = layout::TypeOf(tag);
  return type == layout::kTypeMultiString8 ||
         (type == layout::kTypeMultiUnicode && proc->stringWidth == VW_WIDTH_WIDE);
}

// The rest of one entry after its tag and flags: its 8-byte value.
void HandleEntry(FilterProc *proc, uint32_t tag) {
  if (tag == kTagImportance) {
    proc->importance = ReadU32(proc);
  } else if (tag == kTagSensitivity) {
    proc->sensitivity = ReadU32(proc);
  } else if (IsListTag(proc, tag)) {
    SetListStream(proc, tag);
    ReadU32(proc);
  } else if ((tag & kMarkerMask) == kMarkerTag && proc->messageKind == VW_KIND_APPOINTMENT) {
    if (ReadU32(proc) == kMarkerValue) {
      // The entry after the marker names the detail stream; it is consumed
      // whole here and never tested against these rules.
      ReadU32(proc);  // the marker's last value word
      MakeSubstgName(ReadU32(proc), proc->detailStreamName);
      ReadU32(proc);  // its flags
      ReadU32(proc);  // its first value word; the last follows below
    }
  } else {
    ReadU32(proc);
  }
  ReadU32(proc);  // the value's last four bytes
}

}  // namespace

void ScanProperties(FilterProc *proc, uint32_t headerSize) {
  ReadPosition &pos = proc->position;
  FileSeek(pos.child, 0, VW_SEEK_END);
  pos.childSize = FileTell(pos.child);
  FileSeek(pos.child, 0, VW_SEEK_SET);

  uint16_t count = 0;
  FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
  pos.bufFill = count;
  pos.bufIndex = headerSize;

  // The list prefix and the detail name keep an earlier document's values
  // unless this stream sets them.
  proc->importance = kAbsent;
  proc->sensitivity = kAbsent;
  proc->listStreamName[0] = '\0';

  for (uint32_t tag = ReadU32(proc); tag != kEndOfData; tag = ReadU32(proc)) {
    ReadU32(proc);  // flags
    HandleEntry(proc, tag);
  }

  CloseChild(proc);
  pos.bufFill = 0;
  pos.bufIndex = 0;
}

}  // namespace msgfilter
