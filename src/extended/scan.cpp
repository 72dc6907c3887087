// The fixed-size values of the top-level property stream that the extended
// rendering shows, the declared numbers of recipients and attachments, and the
// code page of the document's 8-bit strings.
#include "../host/file_ops.h"
#include "../text/codepage.h"
#include "child_text.h"
#include "extended.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kRecipientCountAt = 16;
constexpr uint32_t kAttachmentCountAt = 20;
constexpr uint32_t kDefaultCodePage = 1252;
constexpr char kRecipientPrefix[] = "__recip_version1.0_#";

struct ByTag {
  uint32_t tag;
  Fixed slot;
};

constexpr ByTag kByTag[] = {
    {0x00390040u, kFixedSent},       {0x0E060040u, kFixedReceived},
    {0x10900003u, kFixedFlagStatus}, {0x3FFD0003u, kFixedCodePage},
    {0x3FF10003u, kFixedLocale},     {0x3FDE0003u, kFixedInternetCodePage},
    {0x3A420040u, kFixedBirthday},
};

struct ByName {
  Named named;
  uint16_t type;
  Fixed slot;
};

constexpr ByName kByName[] = {
    {kNamedStart, kTypeTime, kFixedStart},
    {kNamedEnd, kTypeTime, kFixedEnd},
    {kNamedAllDay, kTypeBoolean, kFixedAllDay},
    {kNamedRecurring, kTypeBoolean, kFixedRecurring},
    {kNamedTaskStatus, kTypeInt32, kFixedTaskStatus},
    {kNamedTaskPercent, kTypeDouble, kFixedTaskPercent},
    {kNamedTaskDue, kTypeTime, kFixedTaskDue},
};

// The string and binary properties a top-level field, the sender or a part
// comes from, sorted.
constexpr uint16_t kShownStrings[] = {
    0x0037, 0x0042, 0x0065, 0x007D, 0x0C1A, 0x0C1F, 0x0E02, 0x0E03, 0x0E04, 0x1000,
    0x1009, 0x1013, 0x1035, 0x1042, 0x3001, 0x3A06, 0x3A08, 0x3A09, 0x3A11, 0x3A16,
    0x3A17, 0x3A18, 0x3A1C, 0x3A24, 0x3A44, 0x3A45, 0x3A4F, 0x3A51, 0x5D01, 0x5D02};

bool IsShown(const State *state, uint16_t id) {
  if (id >= 0x8000) {
    for (const uint16_t named : state->namedId) {
      if (named == id) return true;
    }
    return false;
  }
  uint32_t low = 0;
  uint32_t high = sizeof kShownStrings / sizeof kShownStrings[0];
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (kShownStrings[mid] == id) return true;
    if (kShownStrings[mid] < id) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

// What the scan saw of the stream's strings.
struct Listing {
  bool strings = false;   // it lists string or binary properties at all
  bool overflow = false;  // more shown ones than are kept
};

void NotePresent(State *state, uint32_t tag, Listing *listing) {
  const uint16_t type = tag & 0xFFFFu;
  if (type != kTypeString8 && type != kTypeUnicode && type != kTypeBinary) return;
  listing->strings = true;
  const auto id = static_cast<uint16_t>(tag >> 16);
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
  uint8_t header[24];
  ForEachEntry(proc, state->headerSize, header, [&](uint32_t tag, uint64_t value) {
    for (const ByTag &t : kByTag) {
      if (t.tag == tag) Keep(state, t.slot, value);
    }
    NotePresent(state, tag, &listing);
    if ((tag >> 16) < 0x8000u) return;
    for (const ByName &n : kByName) {
      const uint32_t id = state->namedId[n.named];
      if (id != 0 && tag == (id << 16 | n.type)) Keep(state, n.slot, value);
    }
  });
  // A writer that lists no string at all has left them out of the stream,
  // not out of the message: then every lookup asks the host.
  state->presenceKnown = listing.strings && !listing.overflow ? 1 : 0;
  state->recipientCount = LoadU32(header + kRecipientCountAt);
  state->attachmentCount = LoadU32(header + kAttachmentCountAt);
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
  if (state->hasRecipientTable == 0 && OpenProperties(proc, Path().Under(kRecipientPrefix, 0))) {
    CloseChild(proc);
    state->hasRecipientTable = 1;
  }
  uint32_t codePage = 0;
  if (HasFixed(proc, kFixedCodePage)) {
    codePage = static_cast<uint32_t>(StateOf(proc)->fixed[kFixedCodePage]);
    if (text::FindCodePage(codePage) == nullptr) codePage = 0;
  }
  if (codePage == 0 && HasFixed(proc, kFixedLocale)) {
    codePage = text::AnsiCodePageOfLcid(static_cast<uint32_t>(StateOf(proc)->fixed[kFixedLocale]));
  }
  AreaOf(proc)->codePage = codePage != 0 ? codePage : kDefaultCodePage;
  AreaOf(proc)->locale =
      HasFixed(proc, kFixedLocale) ? static_cast<uint32_t>(state->fixed[kFixedLocale]) : 0;
}

}  // namespace msgfilter::extended
