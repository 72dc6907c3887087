#include "structure_parts.h"

#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "extended_calls.h"
#include "path.h"
#include "string_open.h"

namespace msgfilter::extended {

void EmitStructureParts(FilterProc *proc) {
  const State *state = StateOf(proc);
  for (const StructureSource &source : kStructures) {
    const uint16_t id = source.id != 0 ? source.id : state->namedId[source.named];
    if (id == 0 || PresentType(proc, id) == kTypeAbsent) continue;
    char name[kPathRoom];
    uint16_t type = 0;
    if (source.binary) {
      Path().WithTag(layout::TagOf(id, layout::kTypeBinary), name);
      if (OpenChild(proc, proc->storage, name)) type = layout::kTypeBinary;
    } else {
      type = OpenString(proc, Path(), id);
      if (type != 0) Path().WithTag(layout::TagOf(id, type), name);
    }
    if (type == 0) continue;
    PartRecord record{};
    record.size = sizeof record;
    record.kind = source.kind;
    record.dataSize = proc->position.childSize;
    CloseChild(proc);
    if (record.dataSize == 0) continue;
    if (type == layout::kTypeUnicode) {
      record.flags = VW_PART_WIDE;
    } else if (type == layout::kTypeString8) {
      record.codePage = AreaOf(proc)->codePage;
    }
    const std::size_t n = std::strlen(name);
    std::memcpy(record.path, name, n < sizeof record.path ? n + 1 : sizeof record.path);
    record.path[sizeof record.path - 1] = '\0';
    SoPart(proc, &record);
  }
}

}  // namespace msgfilter::extended
