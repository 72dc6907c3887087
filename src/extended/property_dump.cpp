// The property dump (VW_EXTENDED_PROPERTIES): one VW_SO_PROPERTY record per
// stored property, of the message, its recipients and its attachments.
//
// The walk keeps to the ReadPosition: fieldState the stage (the message,
// the recipients, the attachments), valueIndex the part's number in its low
// 16 bits and the value of a multi-valued property in its high ones,
// flagged the entry of the part's property stream in its low 17 bits and
// the values listed past the first of each multi-valued property of the
// part in its high ones. Every step opens what it
// reads and closes it again, so a position restored between two reads
// renders the rest exactly.
#include <cstdint>
#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "../render/render.h"
#include "extended.h"
#include "extended_calls.h"
#include "path.h"
#include "property_records.h"

namespace msgfilter::extended {

namespace {

enum Stage : uint32_t { kStageMessage, kStageRecipients, kStageAttachments, kStageDone };

constexpr uint32_t kEntryBits = 17;  // entries 0 to VW_PROPERTY_MAX_ENTRIES
constexpr uint32_t kEntryMask = (1u << kEntryBits) - 1;
static_assert(VW_PROPERTY_MAX_ENTRIES <= kEntryMask);
static_assert(VW_PROPERTY_MAX_VALUES <= UINT32_MAX >> kEntryBits);

constexpr uint32_t kMaxValues = 4096;  // values of one multi-valued property
constexpr uint32_t kNamedBase = 0x8000;
constexpr uint32_t kMapEntries = 0x8000;
constexpr uint32_t kFirstStreamGuid = 3;  // 1 PS_MAPI, 2 PS_PUBLIC_STRINGS
// {000203xx-0000-0000-C000-000000000046} as stored, xx 28 (PS_MAPI) or 29.
constexpr uint8_t kMapiGuid[16] = {0x28, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The `size` bytes (16 at most) at `offset` of the open child, read into the
// instance's buffer, as every read of the filter is, and copied out; false
// when the child ends first.
bool ReadAt(FilterProc *proc, uint32_t offset, uint8_t *out, uint32_t size) {
  if (offset > proc->position.childSize || size > proc->position.childSize - offset) return false;
  FileSeek(proc->position.child, offset, VW_SEEK_SET);
  uint32_t fill = 0;
  while (fill < size) {
    uint16_t count = 0;
    FileRead(proc->position.child, proc->buffer + fill, static_cast<uint16_t>(size - fill), &count);
    if (count == 0) break;
    fill += count;
  }
  std::memcpy(out, proc->buffer, fill);
  return fill == size;
}

void CopyPath(char *destination, const char *source) {
  const std::size_t n = std::strlen(source);
  const std::size_t take = n < VW_ATTACH_PATH_SIZE - 1 ? n : VW_ATTACH_PATH_SIZE - 1;
  std::memcpy(destination, source, take);
  destination[take] = '\0';
}

// Opens `name`, notes its size in the record, and closes it again.
void MeasureStream(FilterProc *proc, const char *name, PropertyRecord *record) {
  CopyPath(record->path, name);
  if (!OpenChild(proc, proc->storage, name)) return;
  record->dataSize = proc->position.childSize;
  record->flags |= VW_PROPERTY_HAS_DATA;
  CloseChild(proc);
}

// The map's entry (8 bytes) for property index `index`: the one at that
// position when it names it, else the first that does.
bool FindMapEntry(FilterProc *proc, uint32_t index, uint8_t *entry) {
  if (!OpenChild(proc, proc->storage, layout::kNamedEntryStream)) return false;
  // A map names at most 0x7FFF properties; a read that ends early ends it.
  uint32_t entries = proc->position.childSize / layout::kNamedEntrySize;
  if (entries > kMapEntries) entries = kMapEntries;
  bool whole = true;
  auto names = [&](uint32_t at) {
    whole = ReadAt(proc, at * layout::kNamedEntrySize, entry, layout::kNamedEntrySize);
    return whole && layout::Le32(entry + layout::kNamedEntryIndex) >> 16 == index;
  };
  bool found = index < entries && names(index);
  for (uint32_t at = 0; !found && whole && at < entries; ++at) found = names(at);
  CloseChild(proc);
  return found;
}

// The set and the LID or the string name of named property `id`.
void NameProperty(FilterProc *proc, uint16_t id, PropertyRecord *record) {
  record->flags |= VW_PROPERTY_NAMED;
  uint8_t entry[layout::kNamedEntrySize];
  bool named = FindMapEntry(proc, id - kNamedBase, entry);
  const uint32_t word = named ? layout::Le32(entry + layout::kNamedEntryIndex) : 0;
  const uint32_t guid = word >> 1 & 0x7FFFu;
  if (named && guid < kFirstStreamGuid) {
    named = guid != 0;
    std::memcpy(record->set, kMapiGuid, sizeof kMapiGuid);
    record->set[0] = static_cast<uint8_t>(guid == 1 ? 0x28 : 0x29);
  } else if (named) {
    named = OpenChild(proc, proc->storage, layout::kNamedGuidStream);
    if (named) {
      named = ReadAt(proc, (guid - kFirstStreamGuid) * layout::kNamedGuidSize, record->set,
                     layout::kNamedGuidSize);
      CloseChild(proc);
    }
  }
  const uint32_t name = named ? layout::Le32(entry + layout::kNamedEntryName) : 0;
  if (named && (word & 1u) != 0) {
    // A string name: its 4-byte length, then its UTF-16LE text.
    named = OpenChild(proc, proc->storage, layout::kNamedStringStream);
    if (named) {
      uint8_t length[4];
      named = ReadAt(proc, name, length, sizeof length) &&
              layout::Le32(length) <= proc->position.childSize - name - 4;
      if (named) {
        record->flags |= VW_PROPERTY_STRING_NAME;
        record->nameOffset = name + 4;
        record->nameSize = layout::Le32(length);
        CopyPath(record->namePath, layout::kNamedStringStream);
      }
      CloseChild(proc);
    }
  } else if (named) {
    record->lid = name;
  }
  if (!named) {
    std::memset(record->set, 0, sizeof record->set);
    record->flags |= VW_PROPERTY_UNMAPPED;
  }
}

bool IsMultiVariable(uint16_t type) {
  return type == layout::kTypeMultiString8 || type == layout::kTypeMultiUnicode ||
         type == (0x1000 | layout::kTypeBinary);
}

bool IsInStream(uint16_t type) {
  switch (type) {
    case layout::kTypeString8:
    case layout::kTypeUnicode:
    case layout::kTypeBinary:
    case 0x0048:  // a GUID
      return true;
    default:
      return (type & 0x1000u) != 0;
  }
}

enum class Values { kLast, kMore, kGone };

// Where the value of the entry lies, for the record. Returns whether the
// property has more values after this one, or none at `value` any more: a
// restored position, or a host whose sizes changed between two reads, may
// name a value past the last.
Values LocateValue(FilterProc *proc, const Path &base, uint32_t stage, uint32_t value,
                   PropertyRecord *record) {
  const auto type = static_cast<uint16_t>(record->tag & 0xFFFFu);
  char name[kPathRoom];
  base.WithTag(record->tag, name);
  if (IsMultiVariable(type)) {
    // The lengths' stream counts the values: 4 bytes each, 8 for binaries.
    uint32_t count = 0;
    if (OpenChild(proc, proc->storage, name)) {
      count = proc->position.childSize /
              (type == layout::kTypeMultiString8 || type == layout::kTypeMultiUnicode ? 4u : 8u);
      CloseChild(proc);
    }
    if (count > kMaxValues) count = kMaxValues;
    if (value > 0 && value >= count) return Values::kGone;
    record->flags |= VW_PROPERTY_MULTI_VALUE;
    record->valueCount = count;
    record->valueIndex = value;
    if (count == 0) return Values::kLast;
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    name[length] = '-';
    AppendHex(value, name + length + 1, 8);
    MeasureStream(proc, name, record);
    return value + 1 < count ? Values::kMore : Values::kLast;
  }
  if (type == layout::kTypeObject) {
    CopyPath(record->path, name);
    Path object = base;
    object.UnderTag(record->tag);
    if (stage == kStageAttachments && record->tag == layout::kTagEmbeddedMessage &&
        OpenProperties(proc, object)) {
      CloseChild(proc);
      record->flags |= VW_PROPERTY_EMBEDDED | VW_PROPERTY_HAS_DATA;
    }
    return Values::kLast;
  }
  if (IsInStream(type)) MeasureStream(proc, name, record);
  return Values::kLast;
}

// The part's entry `entry`, or false at the end of its stream.
bool ReadEntry(FilterProc *proc, const Path &base, uint32_t headerSize, uint32_t entry,
               uint8_t *out) {
  // A restored position may name any entry: one past 4 GiB is past the end.
  const uint64_t offset = headerSize + uint64_t{entry} * layout::kEntrySize;
  if (offset > UINT32_MAX || !OpenProperties(proc, base)) return false;
  const bool whole = ReadAt(proc, static_cast<uint32_t>(offset), out, layout::kEntrySize);
  CloseChild(proc);
  return whole;
}

void NextStage(ReadPosition &pos) {
  ++pos.fieldState;
  pos.valueIndex = 0;
  pos.flagged = 0;
}

// The next recipient or attachment; past the 16 bits of the part's number
// (a restored position's), the next stage.
void NextPart(ReadPosition &pos) {
  const uint32_t next = (pos.valueIndex & 0xFFFFu) + 1;
  if (next > 0xFFFFu) return NextStage(pos);
  pos.valueIndex = next;
  pos.flagged = 0;
}

// One property, or a move to the next part or stage.
void DumpStep(FilterProc *proc, uint16_t &stop) {
  ReadPosition &pos = proc->position;
  const State *state = StateOf(proc);
  const uint32_t stage = pos.fieldState;
  const uint32_t part = pos.valueIndex & 0xFFFFu;
  const uint32_t value = pos.valueIndex >> 16;
  Path base;
  uint32_t headerSize = state->headerSize;
  if (stage != kStageMessage) {
    const bool recipients = stage == kStageRecipients;
    const uint32_t most = recipients ? kMaxRecipients : kMaxAttachments;
    base.Under(recipients ? layout::kRecipientPrefix : layout::kAttachmentPrefix, part);
    headerSize = layout::kObjectHeaderSize;
    if (pos.flagged == 0) {
      // A part's first step: whether it is there, within the bounds.
      const bool opens = OpenProperties(proc, base);
      if (opens) CloseChild(proc);
      const uint32_t declared = recipients ? state->recipientCount : state->attachmentCount;
      if (part >= most || !opens) {
        if (part >= most && opens) {
          SoNotice(proc, recipients ? VW_NOTICE_RECIPIENTS_CUT : VW_NOTICE_ATTACHMENTS_CUT, most);
        } else if (!opens && part < declared) {
          SoNotice(proc, recipients ? VW_NOTICE_RECIPIENT : VW_NOTICE_ATTACHMENT, part);
        }
        NextStage(pos);
        return;
      }
    }
  }
  const uint32_t at = pos.flagged & kEntryMask;
  const uint32_t spent = pos.flagged >> kEntryBits;
  uint8_t entry[layout::kEntrySize];
  if (!ReadEntry(proc, base, headerSize, at, entry)) {
    if (stage == kStageMessage) {
      NextStage(pos);
    } else {
      NextPart(pos);
    }
    return;
  }
  const bool valuesSpent = value > 0 && spent >= VW_PROPERTY_MAX_VALUES;
  if (at >= VW_PROPERTY_MAX_ENTRIES || valuesSpent) {
    SoNotice(proc, VW_NOTICE_PROPERTIES_CUT,
             valuesSpent ? VW_PROPERTY_MAX_VALUES : VW_PROPERTY_MAX_ENTRIES);
    if (stage == kStageMessage) {
      NextStage(pos);
    } else {
      NextPart(pos);
    }
    return;
  }
  PropertyRecord record{};
  record.size = sizeof record;
  record.where = stage == kStageMessage      ? VW_WHERE_MESSAGE
                 : stage == kStageRecipients ? VW_WHERE_RECIPIENT
                                             : VW_WHERE_ATTACHMENT;
  record.index = stage == kStageMessage ? 0 : part;
  record.tag = layout::Le32(entry + layout::kEntryTag);
  record.storedFlags = layout::Le32(entry + layout::kEntryFlags);
  std::memcpy(record.value, entry + layout::kEntryValue, sizeof record.value);
  const Values values = LocateValue(proc, base, stage, value, &record);
  if (values == Values::kGone) {
    pos.valueIndex = part;
    pos.flagged = (at + 1) | spent << kEntryBits;
    return;
  }
  if (record.tag >> 16 >= kNamedBase)
    NameProperty(proc, static_cast<uint16_t>(record.tag >> 16), &record);
  stop = SoProperty(proc, &record);
  const uint32_t listed = spent + (value > 0 ? 1 : 0);
  if (values == Values::kMore) {
    pos.valueIndex = part | (value + 1) << 16;
    pos.flagged = at | listed << kEntryBits;
  } else {
    pos.valueIndex = part;
    pos.flagged = (at + 1) | listed << kEntryBits;
  }
}

}  // namespace

bool IsPropertyDump(const FilterProc *proc) {
  return (AreaOf(proc)->flags & VW_EXTENDED_PROPERTIES) != 0;
}

uint16_t ReadPropertyPass(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  uint16_t stop = 0;
  while (pos.fieldState < kStageDone && stop == 0) DumpStep(proc, stop);
  if (pos.fieldState >= kStageDone) pos.fieldState = VW_EXTENDED_FINISHED;
  return SoBreak(proc, VW_BREAK_PASS);
}

}  // namespace msgfilter::extended
