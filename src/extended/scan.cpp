// The fixed-size values of the top-level property stream that the extended
// rendering shows, the declared numbers of recipients and attachments, and the
// code page of the document's 8-bit strings.
#include <initializer_list>

#include "../codepages/codepage.h"
#include "../host/file_ops.h"
#include "../layout.h"
#include "extended.h"
#include "html_body.h"
#include "parties.h"
#include "parts.h"
#include "path.h"
#include "property_records.h"
#include "sequence.h"
#include "string_open.h"
#include "structure_parts.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kDefaultCodePage = 1252;

struct ByTag {
  uint32_t tag;
  Fixed slot;
};

constexpr ByTag kByTag[] = {
    {0x00390040u, kFixedSent},       {0x0E060040u, kFixedReceived},
    {0x10900003u, kFixedFlagStatus}, {0x3FFD0003u, kFixedCodePage},
    {0x3FF10003u, kFixedLocale},     {0x3FDE0003u, kFixedInternetCodePage},
    {0x3A420040u, kFixedBirthday},   {0x3A410040u, kFixedAnniversary},
    {0x30070040u, kFixedCreated},    {0x30080040u, kFixedModified},
    {0x10160003u, kFixedNativeBody}, {0x0E1F000Bu, kFixedRtfInSync},
};

struct ByName {
  Named named;
  uint16_t type;
  Fixed slot;
};

constexpr ByName kByName[] = {
    {kNamedStart, layout::kTypeTime, kFixedStart},
    {kNamedEnd, layout::kTypeTime, kFixedEnd},
    {kNamedAllDay, layout::kTypeBoolean, kFixedAllDay},
    {kNamedRecurring, layout::kTypeBoolean, kFixedRecurring},
    {kNamedTaskStatus, layout::kTypeInt32, kFixedTaskStatus},
    {kNamedTaskPercent, layout::kTypeDouble, kFixedTaskPercent},
    {kNamedTaskDue, layout::kTypeTime, kFixedTaskDue},
    {kNamedLocalBirthday, layout::kTypeTime, kFixedLocalBirthday},
    {kNamedLocalAnniversary, layout::kTypeTime, kFixedLocalAnniversary},
};

// Calls `note(id)` for each string or binary property of the message's own
// storage that a step of the sequence reads (an id may come more than once):
// a field's string and what it falls back to, the sender's texts and what
// names the two parties, the display lists and the parts. The named ones
// (0x8000 up) are the map's, looked up apart.
template <typename Note>
constexpr void ForEachShownString(Note &&note) {
  for (const Row &row : kSequence) {
    switch (row.step) {
      case Step::kString:
        note(static_cast<uint16_t>(row.arg));
        break;
      case Step::kFullName:
        note(static_cast<uint16_t>(row.arg));
        note(kSubjectId);
        break;
      case Step::kWebPage:
        note(kWebPageId);
        break;
      case Step::kBody:
        note(static_cast<uint16_t>(row.arg));
        note(kHtmlBodyId);
        break;
      case Step::kFrom:
        for (const SenderIds &ids : {kRepresentingIds, kSenderIds}) {
          for (const uint16_t id :
               {ids.name, ids.smtp, ids.address, ids.addressType, ids.entryId, ids.searchKey}) {
            note(id);
          }
        }
        break;
      case Step::kReplyTo:
        note(kReplyToNames);
        note(kReplyToEntries);
        break;
      case Step::kStructureParts:
        for (const StructureSource &part : kStructures) {
          if (part.id != 0) note(part.id);
        }
        break;
      case Step::kRecipients:
        note(kDisplayOf[row.arg]);
        break;
      case Step::kParts:
        for (const PartSource &part : kParts) note(part.id);
        break;
      default:
        break;
    }
  }
}

// The ids ForEachShownString gives, sorted, each once: what the scan keeps
// the listing of.
struct ShownStrings {
  static constexpr uint32_t kRoom = [] {
    uint32_t n = 0;
    ForEachShownString([&n](uint16_t) { ++n; });
    return n;
  }();
  uint16_t ids[kRoom];
  uint32_t count;
};

constexpr ShownStrings kShownStrings = [] {
  ShownStrings shown{};
  ForEachShownString([&shown](uint16_t id) {
    uint32_t at = 0;
    while (at < shown.count && shown.ids[at] < id) ++at;
    if (at < shown.count && shown.ids[at] == id) return;
    for (uint32_t k = shown.count; k > at; --k) shown.ids[k] = shown.ids[k - 1];
    shown.ids[at] = id;
    ++shown.count;
  });
  return shown;
}();

// Every shown id and every named one fits the listing: it never overflows.
static_assert(kShownStrings.count + kNamedCount <= kMaxPresent);

// The same ids as one bit each below 0x8000 (4 KiB): the scan asks for
// every string entry of the stream, and a bit is one load.
struct ShownBits {
  uint8_t bits[0x8000 / 8];
};
constexpr ShownBits kShownBits = [] {
  ShownBits shown{};
  for (uint32_t k = 0; k < kShownStrings.count; ++k) {
    const uint16_t id = kShownStrings.ids[k];
    shown.bits[id >> 3] = static_cast<uint8_t>(shown.bits[id >> 3] | 1u << (id & 7));
  }
  return shown;
}();
static_assert([] {
  for (uint32_t k = 0; k < kShownStrings.count; ++k) {
    if (kShownStrings.ids[k] >= 0x8000) return false;  // the named ones are the map's
  }
  return true;
}());

bool IsShown(const State *state, uint16_t id) {
  if (id >= 0x8000) {
    for (const uint16_t named : state->namedId) {
      if (named == id) return true;
    }
    return false;
  }
  return (kShownBits.bits[id >> 3] >> (id & 7) & 1u) != 0;
}

// What the scan saw of the stream's strings.
struct Listing {
  bool strings = false;   // it lists string or binary properties at all
  bool overflow = false;  // more shown ones than are kept
};

void NotePresent(State *state, uint32_t tag, Listing *listing) {
  const uint16_t type = layout::TypeOf(tag);
  if (type != layout::kTypeString8 && type != layout::kTypeUnicode && type != layout::kTypeBinary) {
    return;
  }
  listing->strings = true;
  const uint16_t id = layout::IdOf(tag);
  if (!IsShown(state, id)) return;
  for (uint32_t i = 0; i < state->presentCount; ++i) {
    if (state->presentId[i] == id) return;  // the first entry counts
  }
  if (state->presentCount == kMaxPresent) {
    listing->overflow = true;
    return;
  }
  state->presentId[state->presentCount] = id;
  state->presentType[state->presentCount] = type;
  ++state->presentCount;
}

void Keep(State *state, Fixed slot, uint64_t value) {
  if ((state->fixedPresent >> slot & 1u) != 0) return;  // the first entry counts
  state->fixed[slot] = value;
  state->fixedPresent |= 1u << slot;
}

}  // namespace

void ScanFixedValues(FilterProc *proc) {
  State *state = StateOf(proc);
  state->fixedPresent = 0;
  state->presenceKnown = 0;
  state->presentCount = 0;
  if (!OpenProperties(proc, Path())) return;
  Listing listing;
  uint8_t header[kHeaderCopySize];
  ForEachEntry(proc, state->headerSize, header, [&](uint32_t tag, uint64_t value) {
    for (const ByTag &t : kByTag) {
      if (t.tag == tag) Keep(state, t.slot, value);
    }
    NotePresent(state, tag, &listing);
    if (layout::IdOf(tag) < 0x8000u) return;
    for (const ByName &n : kByName) {
      const uint16_t id = state->namedId[n.named];
      if (id != 0 && tag == layout::TagOf(id, n.type)) Keep(state, n.slot, value);
    }
  });
  // A writer that lists no string at all has left them out of the stream,
  // not out of the message: then every lookup asks the host.
  state->presenceKnown = listing.strings && !listing.overflow ? 1 : 0;
  state->recipientCount = layout::Le32(header + layout::kHeaderRecipientCount);
  state->attachmentCount = layout::Le32(header + layout::kHeaderAttachmentCount);
}

uint16_t PresentType(const FilterProc *proc, uint16_t id) {
  const State *state = StateOf(proc);
  if (state->presenceKnown == 0 || !IsShown(state, id)) return kTypeUnknown;
  for (uint32_t i = 0; i < state->presentCount; ++i) {
    if (state->presentId[i] == id) return state->presentType[i];
  }
  return kTypeAbsent;
}

void PrepareDocument(FilterProc *proc) {
  ResolveNamedMap(proc);
  ScanFixedValues(proc);
  State *state = StateOf(proc);
  state->hasRecipientTable = state->recipientCount != 0;
  if (state->hasRecipientTable == 0 &&
      OpenProperties(proc, Path().Under(layout::kRecipientPrefix, 0))) {
    CloseChild(proc);
    state->hasRecipientTable = 1;
  }
  state->recipientsKnown = 0;
  state->recipientsEnd = 0;
  if (state->hasRecipientTable != 0 && !IsPropertyDump(proc)) KnowRecipients(proc);
  uint32_t codePage = 0;
  if (HasFixed(proc, kFixedCodePage)) {
    codePage = static_cast<uint32_t>(StateOf(proc)->fixed[kFixedCodePage]);
    if (codepages::FindCodePage(codePage) == nullptr) codePage = 0;
  }
  if (codePage == 0 && HasFixed(proc, kFixedLocale)) {
    codePage =
        codepages::AnsiCodePageOfLcid(static_cast<uint32_t>(StateOf(proc)->fixed[kFixedLocale]));
  }
  AreaOf(proc)->codePage = codePage != 0 ? codePage : kDefaultCodePage;
  AreaOf(proc)->locale =
      HasFixed(proc, kFixedLocale) ? static_cast<uint32_t>(state->fixed[kFixedLocale]) : 0;
}

}  // namespace msgfilter::extended
