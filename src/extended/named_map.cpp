// Named properties: the message's map in "__nameid_version1.0" gives the tag
// id (0x8000 up) of each (property set, long id) pair in this file only. Only
// numeric names of the four property sets below are looked up.
#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "child_block.h"
#include "extended.h"
#include "extended_calls.h"
#include "property_records.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kFirstStreamGuid = 3;  // 1 PS_MAPI, 2 PS_PUBLIC_STRINGS
constexpr uint32_t kNamedBase = 0x8000;
constexpr uint32_t kLastPropertyIndex = 0x7FFE;

enum Set : uint8_t { kAppointment, kTask, kAddress, kCommon, kSetCount };

// {000620xx-0000-0000-C000-000000000046} as stored: Data1 little-endian.
constexpr uint8_t kSetGuidPrefix[] = {0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint8_t kSetGuidFirst[kSetCount] = {0x02, 0x03, 0x04, 0x08};

struct Wanted {
  Set set;
  uint16_t lid;
  Named slot;
};

constexpr Wanted kWanted[] = {
    {kAppointment, 0x8208, kNamedLocation},  {kAppointment, 0x820D, kNamedStart},
    {kAppointment, 0x820E, kNamedEnd},       {kAppointment, 0x8215, kNamedAllDay},
    {kAppointment, 0x8223, kNamedRecurring}, {kAppointment, 0x8232, kNamedRecurrenceText},
    {kTask, 0x8101, kNamedTaskStatus},       {kTask, 0x8102, kNamedTaskPercent},
    {kTask, 0x8105, kNamedTaskDue},          {kAddress, 0x8005, kNamedFileUnder},
    {kAddress, 0x8083, kNamedEmail1},        {kAddress, 0x8093, kNamedEmail2},
    {kAddress, 0x80A3, kNamedEmail3},        {kAddress, 0x801B, kNamedWorkAddress},
    {kAddress, 0x801A, kNamedHomeAddress},   {kAddress, 0x802B, kNamedWebPage},
    {kCommon, 0x8530, kNamedFlagRequest},
};

// Which of the four sets the GUID at `g` is, or kSetCount.
uint32_t SetOf(const uint8_t *g) {
  if (std::memcmp(g + 1, kSetGuidPrefix, sizeof kSetGuidPrefix) != 0) return kSetCount;
  for (uint32_t s = 0; s < kSetCount; ++s) {
    if (g[0] == kSetGuidFirst[s]) return s;
  }
  return kSetCount;
}

void StartRecords(FilterProc *proc) {
  proc->position.bufBase = 0;
  proc->position.bufIndex = 0;
  proc->position.bufFill = 0;
}

}  // namespace

void ResolveNamedMap(FilterProc *proc) {
  State *state = StateOf(proc);
  for (uint16_t &id : state->namedId) id = 0;
  // The GUID stream: which index each wanted set has, from 3 up.
  uint32_t guidIndex[kSetCount] = {};
  uint32_t guids = 0;
  bool damaged = false;
  // No map: nothing is named.
  if (!OpenChild(proc, proc->storage, layout::kNamedGuidStream)) return;
  const uint32_t guidBytes = proc->position.childSize;
  StartRecords(proc);
  for (const uint8_t *g = NextRecord(proc, layout::kNamedGuidSize); g != nullptr;
       g = NextRecord(proc, layout::kNamedGuidSize)) {
    const uint32_t set = SetOf(g);
    if (set < kSetCount && guidIndex[set] == 0) guidIndex[set] = kFirstStreamGuid + guids;
    ++guids;
  }
  if (guidBytes % layout::kNamedGuidSize != 0) damaged = true;
  EndChild(proc);

  if (OpenChild(proc, proc->storage, layout::kNamedEntryStream)) {
    if (proc->position.childSize % layout::kNamedEntrySize != 0) damaged = true;
    StartRecords(proc);
    for (const uint8_t *e = NextRecord(proc, layout::kNamedEntrySize); e != nullptr;
         e = NextRecord(proc, layout::kNamedEntrySize)) {
      const uint32_t first = layout::Le32(e + layout::kNamedEntryName);
      const uint32_t second = layout::Le32(e + layout::kNamedEntryIndex);
      if ((second & 1u) != 0) continue;  // a string name
      const uint32_t guid = (second >> 1) & 0x7FFFu;
      const uint32_t index = second >> 16;
      if (guid >= kFirstStreamGuid + guids || index > kLastPropertyIndex) {
        damaged = true;  // points outside the GUID stream or the named range
        continue;
      }
      for (const Wanted &w : kWanted) {
        if (w.lid == first && guidIndex[w.set] != 0 && guidIndex[w.set] == guid &&
            state->namedId[w.slot] == 0) {
          state->namedId[w.slot] = static_cast<uint16_t>(kNamedBase + index);
        }
      }
    }
    EndChild(proc);
  } else if (guids != 0) {
    damaged = true;
  }
  if (damaged) {
    // A map that is wrong in one place may be wrong in any: no named field
    // is shown rather than a wrong one.
    for (uint16_t &id : state->namedId) id = 0;
    state->mapDamaged = 1;
    SoNotice(proc, VW_NOTICE_NAMED_MAP, 0);
  }
}

}  // namespace msgfilter::extended
