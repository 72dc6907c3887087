#include "parties.h"

#include <cstring>
#include <initializer_list>

#include "../host/file_ops.h"
#include "../layout.h"
#include "../render/render.h"
#include "child_block.h"
#include "extended.h"
#include "extended_calls.h"
#include "property_records.h"
#include "text_output.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kTagRecipientType = 0x0C150003u;
constexpr uint32_t kRecipientTypeMask = 0x0FFFFFFFu;
constexpr uint16_t kRecipientName = 0x3001;
constexpr uint16_t kRecipientSmtp = 0x39FE;
constexpr uint16_t kRecipientAddress = 0x3003;
// An entry id or a search key longer than half the buffer is no id this
// compares: the two are held in the buffer side by side.
constexpr uint32_t kMaxIdBytes = VW_BUFFER_SIZE / 2;

void FindAddress(FilterProc *proc, const Path &base, const SenderIds &ids, Party *party,
                 const Presence *presence) {
  if (HasText(proc, base, ids.smtp, &party->addressType, presence)) {
    party->addressId = ids.smtp;
  } else if (HasText(proc, base, ids.address, &party->addressType, presence)) {
    party->addressId = ids.address;
  }
}

// Reads the binary property `id` under `base` into `out` (kMaxIdBytes):
// its length, or 0 when it is absent or empty, longer than kMaxIdBytes, or
// its stream gives fewer bytes than its size.
uint32_t ReadId(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence,
                uint8_t *out) {
  // What the property stream lists, as OpenString asks it.
  uint16_t listed = kTypeUnknown;
  if (base.length() == 0) {
    listed = PresentType(proc, id);
  } else if (presence != nullptr) {
    listed = presence->TypeOf(id);
  }
  if (listed != kTypeUnknown && listed != layout::kTypeBinary) return 0;
  char name[kPathRoom];
  base.WithTag(layout::TagOf(id, layout::kTypeBinary), name);
  if (!OpenChild(proc, proc->storage, name)) return 0;
  const uint32_t size = proc->position.childSize;
  uint32_t fill = 0;
  if (size <= kMaxIdBytes) {
    // Hosts may deliver short reads: gather the whole id.
    while (fill < size) {
      uint16_t count = 0;
      FileRead(proc->position.child, out + fill, static_cast<uint16_t>(size - fill), &count);
      if (count == 0) break;
      fill += count;
    }
  }
  EndChild(proc);
  return fill == size ? size : 0;
}

// Whether the two binary properties under `base` hold the same bytes.
bool SameId(FilterProc *proc, const Path &base, uint16_t first, uint16_t second,
            const Presence *presence) {
  uint8_t *const a = proc->buffer;
  uint8_t *const b = proc->buffer + kMaxIdBytes;
  const uint32_t size = ReadId(proc, base, first, presence, a);
  if (size == 0) return false;
  return ReadId(proc, base, second, presence, b) == size && std::memcmp(a, b, size) == 0;
}

// Whether the sent-representing party is the sender, by what names them.
bool RepresentsSelf(FilterProc *proc, const Path &base, const Presence *presence) {
  return SameId(proc, base, kRepresentingIds.entryId, kSenderIds.entryId, presence) ||
         SameId(proc, base, kRepresentingIds.searchKey, kSenderIds.searchKey, presence);
}

// Reads the recipient's property stream: its type (0 when not stored) and
// which strings it holds. False when the stream does not open.
bool ScanRecipient(FilterProc *proc, const Path &base, uint32_t *type, Presence *presence) {
  if (!OpenProperties(proc, base)) return false;
  *type = 0;
  ForEachEntry(proc, layout::kObjectHeaderSize, nullptr, [&](uint32_t tag, uint64_t value) {
    // The low bits are the type; above them MAPI keeps flags (a resent
    // message's recipients, one already submitted).
    if (tag == kTagRecipientType) *type = static_cast<uint32_t>(value) & kRecipientTypeMask;
    presence->Note(tag);
  });
  presence->known = true;
  return true;
}

Party RecipientParty(FilterProc *proc, const Path &base, const Presence *presence) {
  Party party;
  if (HasText(proc, base, kRecipientName, &party.nameType, presence)) {
    party.nameId = kRecipientName;
  }
  if (HasText(proc, base, kRecipientSmtp, &party.addressType, presence)) {
    party.addressId = kRecipientSmtp;
  } else if (HasText(proc, base, kRecipientAddress, &party.addressType, presence)) {
    party.addressId = kRecipientAddress;
  }
  return party;
}

}  // namespace

Party FindSender(FilterProc *proc, const Path &base, const Presence *presence) {
  Party party;
  for (const SenderIds *ids : {&kRepresentingIds, &kSenderIds}) {
    if (HasText(proc, base, ids->name, &party.nameType, presence)) {
      party.nameId = ids->name;
      FindAddress(proc, base, *ids, &party, presence);
      // A message sent in its sender's own name may keep that name only.
      if (ids == &kRepresentingIds && party.addressType == 0 &&
          RepresentsSelf(proc, base, presence)) {
        FindAddress(proc, base, kSenderIds, &party, presence);
      }
      return party;
    }
  }
  // No name: an address alone still tells who sent it.
  for (const SenderIds *ids : {&kRepresentingIds, &kSenderIds}) {
    FindAddress(proc, base, *ids, &party, presence);
    if (party.addressType != 0) return party;
  }
  return party;
}

void EmitParty(FilterProc *proc, const Path &base, const Party &party, uint32_t role,
               uint16_t &stop) {
  SoSpanBegin(proc, VW_SPAN_PARTY, role);
  if (party.nameType != 0) {
    SoSpanBegin(proc, VW_SPAN_NAME, 0);
    EmitString(proc, base, party.nameId, party.nameType, stop);
    SoSpanEnd(proc, VW_SPAN_NAME);
  }
  if (party.addressType != 0) {
    if (party.nameType != 0) EmitAscii(proc, " <");
    SoSpanBegin(proc, VW_SPAN_ADDRESS, 0);
    EmitString(proc, base, party.addressId, party.addressType, stop);
    SoSpanEnd(proc, VW_SPAN_ADDRESS);
    if (party.nameType != 0) EmitAscii(proc, ">");
  }
  SoSpanEnd(proc, VW_SPAN_PARTY);
}

void EmitRecipients(FilterProc *proc, uint32_t role, uint32_t label, uint16_t &stop) {
  const State *state = StateOf(proc);
  if (!state->hasRecipientTable) {
    uint16_t type = 0;
    if (!HasText(proc, Path(), kDisplayOf[role], &type)) return;
    EmitFieldHeader(proc, label);
    EmitString(proc, Path(), kDisplayOf[role], type, stop);
    stop = SoBreak(proc, VW_BREAK_LINE);
    return;
  }
  // Notices are given once, on the To line's walk.
  const bool notify = role == VW_ROLE_TO;
  bool any = false;
  for (uint32_t id = 0;; ++id) {
    Path base;
    base.Under(layout::kRecipientPrefix, id);
    if (id >= kMaxRecipients) {
      // Told only when there is one more to leave out.
      if (notify && OpenProperties(proc, base)) {
        CloseChild(proc);
        SoNotice(proc, VW_NOTICE_RECIPIENTS_CUT, kMaxRecipients);
      }
      break;
    }
    uint32_t type = 0;
    Presence presence;
    if (!ScanRecipient(proc, base, &type, &presence)) {
      // The storages are numbered from 0 without gaps: one missing below
      // the declared count is damage, and ends the table either way.
      if (notify && id < state->recipientCount) SoNotice(proc, VW_NOTICE_RECIPIENT, id);
      break;
    }
    if (type != role) continue;
    const Party party = RecipientParty(proc, base, &presence);
    if (party.Empty()) continue;
    if (!any) {
      EmitFieldHeader(proc, label);
      any = true;
    } else {
      EmitAscii(proc, "; ");
    }
    EmitParty(proc, base, party, role, stop);
  }
  if (any) stop = SoBreak(proc, VW_BREAK_LINE);
}

}  // namespace msgfilter::extended
