// The streams a host decodes itself, named by PartRecords like the bodies
// (parts.h): the thread's references, and the structures of appointments,
// meetings and voting, which are named properties found through the map.
#ifndef MSGFILTER_SRC_EXTENDED_STRUCTURE_PARTS_H
#define MSGFILTER_SRC_EXTENDED_STRUCTURE_PARTS_H

#include <msgfilter/extended.h>
#include <msgfilter/instance.h>

#include <cstdint>

#include "extended.h"

namespace msgfilter::extended {

// Where each is stored: an ordinary tag id, or a named slot.
struct StructureSource {
  uint32_t kind;
  uint16_t id;  // 0 for a named one
  Named named;
  bool binary;  // a binary property, else a string
};

inline constexpr StructureSource kStructures[] = {
    {VW_PART_REFERENCES, 0x1039, kNamedCount, false},
    {VW_PART_RECURRENCE, 0, kNamedRecurrence, true},
    {VW_PART_TIME_ZONE, 0, kNamedZone, true},
    {VW_PART_TIME_ZONE_TEXT, 0, kNamedZoneText, false},
    {VW_PART_ZONE_START, 0, kNamedZoneStart, true},
    {VW_PART_ZONE_END, 0, kNamedZoneEnd, true},
    {VW_PART_VERBS, 0, kNamedVerbs, true},
    {VW_PART_VERB_RESPONSE, 0, kNamedVerbResponse, false},
};

// Emits one VW_SO_PART per structure the message stores.
void EmitStructureParts(FilterProc *proc);

}  // namespace msgfilter::extended

#endif
