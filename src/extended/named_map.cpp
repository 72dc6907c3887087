// Named properties: the message's map in "__nameid_version1.0" gives the tag
// id (0x8000 up) of each (property set, long id) pair in this file only, and
// of each (property set, string name) pair. The numeric names of the four
// property sets below are looked up, and the one string name of
// PS_PUBLIC_STRINGS the rendering shows, "Keywords".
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

// The index PS_PUBLIC_STRINGS has without a GUID of its own in the stream.
constexpr uint32_t kPublicStringsIndex = 2;
// {00020329-0000-0000-C000-000000000046} as stored.
constexpr uint8_t kPublicStringsGuid[] = {0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The categories' string name, in UTF-16LE, as the string stream holds it
// after its 4-byte length (compared without regard to ASCII case).
constexpr char kKeywords[] = "Keywords";
constexpr uint32_t kKeywordsBytes = 2 * (sizeof kKeywords - 1);
// The string offsets of "Keywords" kept: a map names it once, but may store
// the same name more than once.
constexpr uint32_t kMaxKeywordOffsets = 4;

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
    {kAppointment, 0x8208, kNamedLocation},
    {kAppointment, 0x820D, kNamedStart},
    {kAppointment, 0x820E, kNamedEnd},
    {kAppointment, 0x8215, kNamedAllDay},
    {kAppointment, 0x8223, kNamedRecurring},
    {kAppointment, 0x8232, kNamedRecurrenceText},
    {kTask, 0x8101, kNamedTaskStatus},
    {kTask, 0x8102, kNamedTaskPercent},
    {kTask, 0x8105, kNamedTaskDue},
    {kAddress, 0x8005, kNamedFileUnder},
    {kAddress, 0x8083, kNamedEmail1},
    {kAddress, 0x8093, kNamedEmail2},
    {kAddress, 0x80A3, kNamedEmail3},
    {kAddress, 0x801B, kNamedWorkAddress},
    {kAddress, 0x801A, kNamedHomeAddress},
    {kAddress, 0x802B, kNamedWebPage},
    {kCommon, 0x8530, kNamedFlagRequest},
    {kAddress, 0x80DE, kNamedLocalBirthday},
    {kAddress, 0x80DF, kNamedLocalAnniversary},
    {kAppointment, 0x8216, kNamedRecurrence},
    {kAppointment, 0x8233, kNamedZone},
    {kAppointment, 0x8234, kNamedZoneText},
    {kAppointment, 0x825E, kNamedZoneStart},
    {kAppointment, 0x825F, kNamedZoneEnd},
    {kCommon, 0x8520, kNamedVerbs},
    {kCommon, 0x8524, kNamedVerbResponse},
};

// The wanted long ids lie in [kFirstLid, kFirstLid + kLidRange): each one's
// row in kWanted, plus one, by its offset there (0: none). A map holds
// hundreds of entries; each is looked up here, not in every row.
constexpr uint32_t kFirstLid = 0x8000;
constexpr uint32_t kLidRange = 0x600;
struct WantedByLid {
  uint8_t row[kLidRange];
};
constexpr WantedByLid kWantedByLid = [] {
  WantedByLid table{};
  for (uint32_t k = 0; k < sizeof kWanted / sizeof kWanted[0]; ++k) {
    table.row[kWanted[k].lid - kFirstLid] = static_cast<uint8_t>(k + 1);
  }
  return table;
}();
// Every wanted id lies in the range, and no two rows share one (a row the
// table left out would never be found).
constexpr bool kWantedLidsDistinct = [] {
  for (const Wanted &a : kWanted) {
    if (a.lid < kFirstLid || a.lid >= kFirstLid + kLidRange) return false;
    uint32_t same = 0;
    for (const Wanted &b : kWanted) same += a.lid == b.lid ? 1 : 0;
    if (same != 1) return false;
  }
  return true;
}();
static_assert(kWantedLidsDistinct);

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

// The `size` bytes at `offset` of the open child, through the buffer: the
// block kept when it holds them; null past the child's end.
const uint8_t *RecordAt(FilterProc *proc, uint32_t offset, uint32_t size) {
  ReadPosition &pos = proc->position;
  if (offset >= pos.bufBase && offset - pos.bufBase <= pos.bufFill) {
    pos.bufIndex = offset - pos.bufBase;
  } else {
    pos.bufBase = offset;
    pos.bufIndex = 0;
    pos.bufFill = 0;
  }
  return NextRecord(proc, size);
}

bool IsKeywords(const uint8_t *text) {
  for (uint32_t k = 0; k + 1 < sizeof kKeywords; ++k) {
    uint32_t unit = layout::Le16(text + 2 * k);
    if (unit >= 'a' && unit <= 'z') unit -= 'a' - 'A';
    uint32_t want = static_cast<uint8_t>(kKeywords[k]);
    if (want >= 'a' && want <= 'z') want -= 'a' - 'A';
    if (unit != want) return false;
  }
  return true;
}

// What the string stream holds: its size, and the offsets of the names
// equal to "Keywords". False when a name runs past the stream's end.
struct Strings {
  uint32_t size = 0;
  uint32_t keywords[kMaxKeywordOffsets] = {};
  uint32_t keywordCount = 0;
};

bool ReadStrings(FilterProc *proc, Strings *strings) {
  // No string stream: no string names (an entry naming one is damage).
  if (!OpenChild(proc, proc->storage, layout::kNamedStringStream)) return true;
  strings->size = proc->position.childSize;
  StartRecords(proc);
  bool whole = true;
  for (uint32_t at = 0; at < strings->size;) {
    const uint8_t *length = strings->size - at >= 4 ? RecordAt(proc, at, 4) : nullptr;
    if (length == nullptr) {
      whole = false;
      break;
    }
    const uint32_t bytes = layout::Le32(length);
    if (bytes > strings->size - at - 4) {
      whole = false;  // a name cut short by the stream's end
      break;
    }
    if (bytes == kKeywordsBytes && strings->keywordCount < kMaxKeywordOffsets) {
      const uint8_t *text = RecordAt(proc, at + 4, kKeywordsBytes);
      if (text != nullptr && IsKeywords(text)) strings->keywords[strings->keywordCount++] = at;
    }
    // Each name is padded to 4 bytes.
    const uint32_t next = at + 4 + ((bytes + 3) & ~3u);
    if (next < at || next > strings->size) break;  // the padding may be left out at the end
    at = next;
  }
  EndChild(proc);
  return whole;
}

}  // namespace

void ResolveNamedMap(FilterProc *proc) {
  State *state = StateOf(proc);
  for (uint16_t &id : state->namedId) id = 0;
  // The GUID stream: which index each wanted set has, from 3 up.
  uint32_t guidIndex[kSetCount] = {};
  uint32_t guids = 0;
  bool damaged = false;
  // PS_PUBLIC_STRINGS: its own index, or a GUID of the stream.
  uint32_t publicStrings[2] = {kPublicStringsIndex, 0};
  // No map: nothing is named.
  if (!OpenChild(proc, proc->storage, layout::kNamedGuidStream)) return;
  const uint32_t guidBytes = proc->position.childSize;
  StartRecords(proc);
  for (const uint8_t *g = NextRecord(proc, layout::kNamedGuidSize); g != nullptr;
       g = NextRecord(proc, layout::kNamedGuidSize)) {
    const uint32_t set = SetOf(g);
    if (set < kSetCount && guidIndex[set] == 0) guidIndex[set] = kFirstStreamGuid + guids;
    if (publicStrings[1] == 0 && std::memcmp(g, kPublicStringsGuid, layout::kNamedGuidSize) == 0) {
      publicStrings[1] = kFirstStreamGuid + guids;
    }
    ++guids;
  }
  if (guidBytes % layout::kNamedGuidSize != 0) damaged = true;
  EndChild(proc);

  Strings strings;
  if (!ReadStrings(proc, &strings)) damaged = true;

  if (OpenChild(proc, proc->storage, layout::kNamedEntryStream)) {
    if (proc->position.childSize % layout::kNamedEntrySize != 0) damaged = true;
    StartRecords(proc);
    for (const uint8_t *e = NextRecord(proc, layout::kNamedEntrySize); e != nullptr;
         e = NextRecord(proc, layout::kNamedEntrySize)) {
      const uint32_t first = layout::Le32(e + layout::kNamedEntryName);
      const uint32_t second = layout::Le32(e + layout::kNamedEntryIndex);
      const uint32_t guid = (second >> 1) & 0x7FFFu;
      const uint32_t index = second >> 16;
      if (guid >= kFirstStreamGuid + guids || index > kLastPropertyIndex) {
        damaged = true;  // points outside the GUID stream or the named range
        continue;
      }
      if ((second & 1u) != 0) {
        // A string name: its offset must hold a name's length in the stream.
        if (first >= strings.size || strings.size - first < 4) {
          damaged = true;
          continue;
        }
        const bool publicSet = guid == publicStrings[0] || guid == publicStrings[1];
        for (uint32_t k = 0; k < strings.keywordCount; ++k) {
          if (publicSet && strings.keywords[k] == first && state->namedId[kNamedKeywords] == 0) {
            state->namedId[kNamedKeywords] = static_cast<uint16_t>(kNamedBase + index);
          }
        }
        continue;
      }
      // The one row of kWanted with this long id, if any: what a walk of
      // every row would find, since no two rows share an id.
      if (first < kFirstLid || first - kFirstLid >= kLidRange) continue;
      const uint32_t row = kWantedByLid.row[first - kFirstLid];
      if (row == 0) continue;
      const Wanted &w = kWanted[row - 1];
      if (guidIndex[w.set] != 0 && guidIndex[w.set] == guid && state->namedId[w.slot] == 0) {
        state->namedId[w.slot] = static_cast<uint16_t>(kNamedBase + index);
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
