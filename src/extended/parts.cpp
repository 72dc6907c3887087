/*
 * Walks a fixed table of properties and reports those stored with content to the host, giving
 * path, size and text encoding. A child is opened only to learn its type and size, and is closed
 * before its record goes out. The property scan has to come first, because the presence list and
 * the code pages are taken from its results.
 */
#include "parts.h"

#include <cstring>

#include "../host/file_ops.h"
#include "child_text.h"
#include "extended.h"
#include "extended_calls.h"

namespace msgfilter::extended {

namespace {

struct PartSource {
  uint32_t kind;
  uint16_t id;
  bool binary;  // stored as bytes in the internet code page, or as a string
};

constexpr PartSource kParts[] = {
    {VW_PART_HTML_BODY, 0x1013, true},          {VW_PART_RTF_BODY, 0x1009, true},
    {VW_PART_TRANSPORT_HEADERS, 0x007D, false}, {VW_PART_MESSAGE_ID, 0x1035, false},
    {VW_PART_IN_REPLY_TO, 0x1042, false},
};

bool OpenTyped(FilterProc *proc, uint16_t id, uint16_t type, char *name) {
  Path().WithTag(static_cast<uint32_t>(id) << 16 | type, name);
  return OpenChild(proc, proc->storage, name);
}

}  // namespace

void EmitParts(FilterProc *proc) {
  const State *state = StateOf(proc);
  for (const PartSource &source : kParts) {
    PartRecord record{};
    record.size = sizeof record;
    record.kind = source.kind;
    char name[kPathRoom];
    uint16_t type = 0;
    // Only a certain absence skips the lookup; kTypeUnknown still tries to open the child.
    if (PresentType(proc, source.id) == kTypeAbsent) continue;
    if (source.binary && OpenTyped(proc, source.id, kTypeBinary, name)) {
      type = kTypeBinary;
    } else {
      // Also the fallback for a body whose binary child does not open.
      type = OpenString(proc, Path(), source.id);
      if (type != 0) Path().WithTag(static_cast<uint32_t>(source.id) << 16 | type, name);
    }
    if (type == 0) continue;
    record.dataSize = proc->position.childSize;
    CloseChild(proc);
    if (record.dataSize == 0) continue;
    if (type == kTypeUnicode) {
      record.flags = VW_PART_WIDE;
    } else if (type == kTypeString8) {
      record.codePage = AreaOf(proc)->codePage;
    } else if (source.kind == VW_PART_HTML_BODY && HasFixed(proc, kFixedInternetCodePage)) {
      record.codePage = static_cast<uint32_t>(state->fixed[kFixedInternetCodePage]);
    }
    const std::size_t n = std::strlen(name);
    // A name that fits brings its own zero; a longer one fills the array and is cut by the zero
    // stored next.
    std::memcpy(record.path, name, n < sizeof record.path ? n + 1 : sizeof record.path);
    record.path[sizeof record.path - 1] = '\0';
    SoPart(proc, &record);
  }
}

}  // namespace msgfilter::extended
