#include "parts.h"

#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "extended.h"
#include "extended_calls.h"
#include "path.h"
#include "string_open.h"

namespace msgfilter::extended {

namespace {

bool OpenTyped(FilterProc *proc, uint16_t id, uint16_t type, char *name) {
  Path().WithTag(layout::TagOf(id, type), name);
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
    if (PresentType(proc, source.id) == kTypeAbsent) continue;
    if (source.binary && OpenTyped(proc, source.id, layout::kTypeBinary, name)) {
      type = layout::kTypeBinary;
    } else {
      type = OpenString(proc, Path(), source.id);
      if (type != 0) Path().WithTag(layout::TagOf(source.id, type), name);
    }
    if (type == 0) continue;
    record.dataSize = proc->position.childSize;
    CloseChild(proc);
    if (record.dataSize == 0) continue;
    if (type == layout::kTypeUnicode) {
      record.flags = VW_PART_WIDE;
    } else if (type == layout::kTypeString8) {
      record.codePage = AreaOf(proc)->codePage;
    } else if (source.kind == VW_PART_HTML_BODY && HasFixed(proc, kFixedInternetCodePage)) {
      record.codePage = static_cast<uint32_t>(state->fixed[kFixedInternetCodePage]);
    }
    const std::size_t n = std::strlen(name);
    std::memcpy(record.path, name, n < sizeof record.path ? n + 1 : sizeof record.path);
    record.path[sizeof record.path - 1] = '\0';
    SoPart(proc, &record);
  }
}

}  // namespace msgfilter::extended
