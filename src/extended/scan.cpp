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

void Keep(State *state, Fixed slot, uint64_t value) {
  if ((state->fixedPresent >> slot & 1u) != 0) return;  // the first entry counts
  state->fixed[slot] = value;
  state->fixedPresent |= 1u << slot;
}

}  // namespace

void ScanFixedValues(FilterProc *proc) {
  State *state = StateOf(proc);
  state->fixedPresent = 0;
  if (!OpenProperties(proc, Path())) return;
  uint8_t header[24];
  ForEachEntry(proc, state->headerSize, header, [&](uint32_t tag, uint64_t value) {
    for (const ByTag &t : kByTag) {
      if (t.tag == tag) Keep(state, t.slot, value);
    }
    if ((tag >> 16) < 0x8000u) return;
    for (const ByName &n : kByName) {
      const uint32_t id = state->namedId[n.named];
      if (id != 0 && tag == (id << 16 | n.type)) Keep(state, n.slot, value);
    }
  });
  state->recipientCount = LoadU32(header + kRecipientCountAt);
  state->attachmentCount = LoadU32(header + kAttachmentCountAt);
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
