#include "parties.h"

#include <cstring>
#include <initializer_list>

#include "../host/file_ops.h"
#include "../layout.h"
#include "../render/render.h"
#include "child_block.h"
#include "extended.h"
#include "extended_calls.h"
#include "one_off.h"
#include "property_records.h"
#include "same_text.h"
#include "text_output.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kTagRecipientType = 0x0C150003u;
constexpr uint32_t kRecipientTypeMask = 0x0FFFFFFFu;
constexpr uint16_t kRecipientName = 0x3001;
constexpr uint16_t kRecipientSmtp = 0x39FE;
constexpr uint16_t kRecipientAddress = 0x3003;
constexpr uint16_t kRecipientAddressType = 0x3002;
constexpr uint16_t kRecipientEntryId = 0x0FFF;
// Room for an address type ("SMTP", "EX", "FAX", ...).
constexpr uint32_t kTypeRoom = 16;
// An entry id or a search key longer than half the buffer is no id this
// compares: the two are held in the buffer side by side.
constexpr uint32_t kMaxIdBytes = VW_BUFFER_SIZE / 2;

// Reads the stream `name` whole into `out` (kMaxIdBytes): its length, or 0
// when it does not open or is empty, is longer than kMaxIdBytes, or gives
// fewer bytes than its size.
uint32_t ReadWhole(FilterProc *proc, const char *name, uint8_t *out) {
  if (!OpenChild(proc, proc->storage, name)) return 0;
  const uint32_t size = proc->position.childSize;
  uint32_t fill = 0;
  if (size <= kMaxIdBytes) {
    // Hosts may deliver short reads: gather the whole value.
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

// Reads the binary property `id` under `base` into `out` (kMaxIdBytes), as
// ReadWhole does, when the property stream does not list it of another type.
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
  return ReadWhole(proc, name, out);
}

// What one party keeps of its address: the SMTP address, the stored one, its
// type, and the entry id.
struct AddressIds {
  uint16_t smtp, address, addressType, entryId;
};

// Whether the entry id `id` under `base` is a one-off with an SMTP address.
bool OneOffSmtp(FilterProc *proc, const Path &base, uint16_t id, const Presence *presence) {
  OneOff oneOff;
  const uint32_t size = ReadId(proc, base, id, presence, proc->buffer);
  return size != 0 && ParseOneOff(proc->buffer, size, &oneOff) &&
         InlineTextIs(proc->buffer, oneOff.type, oneOff.wide, "SMTP") &&
         InlineHasText(proc->buffer, oneOff.address, oneOff.wide);
}

uint32_t KindOf(const char *type) {
  if (type[0] == '\0') return VW_ADDRESS_STORED;
  const auto is = [type](const char *name) {
    for (uint32_t k = 0;; ++k) {
      char c = type[k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != name[k]) return false;
      if (c == '\0') return true;
    }
  };
  if (is("SMTP")) return VW_ADDRESS_SMTP;
  if (is("EX")) return VW_ADDRESS_EX;
  return VW_ADDRESS_OTHER;
}

uint32_t OneOffKind(const uint8_t *data, const OneOff &oneOff) {
  if (InlineTextIs(data, oneOff.type, oneOff.wide, "SMTP")) return VW_ADDRESS_SMTP;
  if (InlineTextIs(data, oneOff.type, oneOff.wide, "EX")) return VW_ADDRESS_EX;
  return oneOff.type.bytes != 0 ? VW_ADDRESS_OTHER : VW_ADDRESS_STORED;
}

// The party's address: its SMTP address, else the SMTP address of its one-off
// entry id, else the stored address (of its stored type). An Exchange party
// shown by an SMTP address keeps its stored one as its X.500 address.
void FindAddress(FilterProc *proc, const Path &base, const AddressIds &ids, Party *party,
                 const Presence *presence) {
  char type[kTypeRoom];
  if (!ReadShortAscii(proc, base, ids.addressType, type, sizeof type, presence)) type[0] = '\0';
  const uint32_t storedKind = KindOf(type);
  uint16_t storedType = 0;
  const bool stored = HasText(proc, base, ids.address, &storedType, presence);
  if (HasText(proc, base, ids.smtp, &party->addressType, presence)) {
    party->addressId = ids.smtp;
    party->kind = VW_ADDRESS_SMTP;
  } else if (OneOffSmtp(proc, base, ids.entryId, presence)) {
    party->addressId = ids.entryId;
    party->addressType = layout::kTypeBinary;
    party->kind = VW_ADDRESS_SMTP;
  } else if (stored) {
    party->addressId = ids.address;
    party->addressType = storedType;
    party->kind = storedKind;
    return;
  } else {
    return;
  }
  if (stored && storedKind == VW_ADDRESS_EX) {
    party->x500Id = ids.address;
    party->x500Type = storedType;
  }
}

void FindAddress(FilterProc *proc, const Path &base, const SenderIds &ids, Party *party,
                 const Presence *presence) {
  FindAddress(proc, base, AddressIds{ids.smtp, ids.address, ids.addressType, ids.entryId}, party,
              presence);
}

// Emits the address inside the one-off entry id `id` under `base`.
void EmitOneOffAddress(FilterProc *proc, const Path &base, uint16_t id) {
  OneOff oneOff;
  const uint32_t size = ReadId(proc, base, id, nullptr, proc->buffer);
  if (size != 0 && ParseOneOff(proc->buffer, size, &oneOff)) {
    EmitInlineText(proc, proc->buffer, oneOff.address, oneOff.wide);
  }
}

// Names the stream of the party's X.500 address by a VW_PART_X500 record.
void EmitX500(FilterProc *proc, const Path &base, const Party &party) {
  char name[kPathRoom];
  base.WithTag(layout::TagOf(party.x500Id, party.x500Type), name);
  if (!OpenChild(proc, proc->storage, name)) return;
  PartRecord record{};
  record.size = sizeof record;
  record.kind = VW_PART_X500;
  record.dataSize = proc->position.childSize;
  CloseChild(proc);
  if (party.x500Type == layout::kTypeUnicode) {
    record.flags = VW_PART_WIDE;
  } else {
    record.codePage = AreaOf(proc)->codePage;
  }
  const std::size_t n = std::strlen(name);
  std::memcpy(record.path, name, n < sizeof record.path ? n + 1 : sizeof record.path);
  record.path[sizeof record.path - 1] = '\0';
  SoPart(proc, &record);
}

// Whether the party's name is its address itself (the two read whole into
// the buffer, side by side; a longer one is no address).
bool NameIsItsAddress(FilterProc *proc, const Path &base, const Party &party) {
  uint8_t *const nameBytes = proc->buffer;
  uint8_t *const addressBytes = proc->buffer + kMaxIdBytes;
  char name[kPathRoom];
  base.WithTag(layout::TagOf(party.nameId, party.nameType), name);
  const uint32_t nameSize = ReadWhole(proc, name, nameBytes);
  if (nameSize == 0) return false;
  base.WithTag(layout::TagOf(party.addressId, party.addressType), name);
  const uint32_t addressSize = ReadWhole(proc, name, addressBytes);
  TextBytes address{addressBytes, addressSize, party.addressType == layout::kTypeUnicode};
  if (party.addressType == layout::kTypeBinary) {
    OneOff oneOff;
    if (addressSize == 0 || !ParseOneOff(addressBytes, addressSize, &oneOff)) return false;
    address = TextBytes{addressBytes + oneOff.address.at, oneOff.address.bytes, oneOff.wide};
  }
  return NameIsAddress(TextBytes{nameBytes, nameSize, party.nameType == layout::kTypeUnicode},
                       address);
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

}  // namespace

bool ScanRecipient(FilterProc *proc, const Path &base, RecipientFacts *facts, Presence *presence) {
  if (!OpenProperties(proc, base)) return false;
  *facts = RecipientFacts{};
  ForEachEntry(proc, layout::kObjectHeaderSize, nullptr, [&](uint32_t tag, uint64_t value) {
    // The low bits are the type; above them MAPI keeps flags (a resent
    // message's recipients, one already submitted).
    if (tag == kTagRecipientType) facts->type = static_cast<uint32_t>(value) & kRecipientTypeMask;
    const auto id = static_cast<uint16_t>(tag >> 16);
    if (id == kRecipientFlagsId || id == kRecipientTrackId) {
      if ((tag & 0xFFFFu) != layout::kTypeInt32) {
        facts->damaged = true;
      } else if (id == kRecipientFlagsId) {
        facts->flags = static_cast<uint32_t>(value);
      } else {
        facts->track = static_cast<uint32_t>(value);
      }
    }
    presence->Note(tag);
  });
  if (facts->track > VW_RESPONSE_NOT_RESPONDED) {
    facts->damaged = true;
    facts->track = VW_RESPONSE_NONE;
  }
  // Damaged meeting properties tell nothing: no organizer and no answer by
  // them.
  if (facts->damaged) {
    facts->flags &= ~kRecipientOrganizer;
    facts->track = VW_RESPONSE_NONE;
  }
  presence->known = true;
  return true;
}

Party RecipientParty(FilterProc *proc, const Path &base, const Presence *presence) {
  Party party;
  if (HasText(proc, base, kRecipientName, &party.nameType, presence)) {
    party.nameId = kRecipientName;
  }
  FindAddress(
      proc, base,
      AddressIds{kRecipientSmtp, kRecipientAddress, kRecipientAddressType, kRecipientEntryId},
      &party, presence);
  return party;
}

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
  const auto address = [&] {
    SoSpanBegin(proc, VW_SPAN_ADDRESS, party.kind);
    if (party.addressType == layout::kTypeBinary) {
      EmitOneOffAddress(proc, base, party.addressId);
    } else {
      EmitString(proc, base, party.addressId, party.addressType, stop);
    }
    SoSpanEnd(proc, VW_SPAN_ADDRESS);
  };
  SoSpanBegin(proc, VW_SPAN_PARTY, role);
  if (party.nameType != 0 && party.addressType != 0 && NameIsItsAddress(proc, base, party)) {
    // A name that is its address is written once: the address is the name.
    SoSpanBegin(proc, VW_SPAN_NAME, 0);
    address();
    SoSpanEnd(proc, VW_SPAN_NAME);
  } else {
    if (party.nameType != 0) {
      SoSpanBegin(proc, VW_SPAN_NAME, 0);
      EmitString(proc, base, party.nameId, party.nameType, stop);
      SoSpanEnd(proc, VW_SPAN_NAME);
    }
    if (party.addressType != 0) {
      if (party.nameType != 0) EmitAscii(proc, " <");
      address();
      if (party.nameType != 0) EmitAscii(proc, ">");
    }
  }
  if (party.x500Id != 0) EmitX500(proc, base, party);
  SoSpanEnd(proc, VW_SPAN_PARTY);
}

void EmitReplyTo(FilterProc *proc, uint32_t label, uint16_t &stop) {
  // The list is read whole into the buffer, which the parties' characters
  // leave as it is.
  uint32_t size = 0;
  bool damaged = false;
  if (PresentType(proc, kReplyToEntries) != kTypeAbsent) {
    char name[kPathRoom];
    Path().WithTag(layout::TagOf(kReplyToEntries, layout::kTypeBinary), name);
    if (OpenChild(proc, proc->storage, name)) {
      size = proc->position.childSize;
      if (size > VW_BUFFER_SIZE) {
        damaged = true;  // longer than any list of a few addresses
        size = 0;
      }
      uint32_t fill = 0;
      while (fill < size) {
        uint16_t count = 0;
        FileRead(proc->position.child, proc->buffer + fill, static_cast<uint16_t>(size - fill),
                 &count);
        if (count == 0) break;
        fill += count;
      }
      EndChild(proc);
      if (fill != size) size = 0;
    }
  }
  const uint8_t *const list = proc->buffer;
  // First the entries that decode; the line is written only when one does.
  uint32_t parties = 0;
  const auto each = [&](bool emit) {
    return ForEachFlatEntry(list, size, [&](uint32_t at, uint32_t bytes) {
      OneOff oneOff;
      if (!ParseOneOff(list + at, bytes, &oneOff)) return;
      const bool hasName = InlineHasText(list + at, oneOff.name, oneOff.wide);
      const bool hasAddress = InlineHasText(list + at, oneOff.address, oneOff.wide);
      if (!hasName && !hasAddress) return;
      if (!emit) {
        ++parties;
        return;
      }
      if (parties++ != 0) EmitAscii(proc, "; ");
      SoSpanBegin(proc, VW_SPAN_PARTY, VW_ROLE_REPLY_TO);
      const uint8_t *const entry = list + at;
      if (hasName && hasAddress &&
          NameIsAddress(TextBytes{entry + oneOff.name.at, oneOff.name.bytes, oneOff.wide},
                        TextBytes{entry + oneOff.address.at, oneOff.address.bytes, oneOff.wide})) {
        SoSpanBegin(proc, VW_SPAN_NAME, 0);
        SoSpanBegin(proc, VW_SPAN_ADDRESS, OneOffKind(entry, oneOff));
        EmitInlineText(proc, entry, oneOff.address, oneOff.wide);
        SoSpanEnd(proc, VW_SPAN_ADDRESS);
        SoSpanEnd(proc, VW_SPAN_NAME);
        SoSpanEnd(proc, VW_SPAN_PARTY);
        return;
      }
      if (hasName) {
        SoSpanBegin(proc, VW_SPAN_NAME, 0);
        EmitInlineText(proc, list + at, oneOff.name, oneOff.wide);
        SoSpanEnd(proc, VW_SPAN_NAME);
      }
      if (hasAddress) {
        if (hasName) EmitAscii(proc, " <");
        SoSpanBegin(proc, VW_SPAN_ADDRESS, OneOffKind(list + at, oneOff));
        EmitInlineText(proc, list + at, oneOff.address, oneOff.wide);
        SoSpanEnd(proc, VW_SPAN_ADDRESS);
        if (hasName) EmitAscii(proc, ">");
      }
      SoSpanEnd(proc, VW_SPAN_PARTY);
    });
  };
  if (size != 0 && !each(false)) damaged = true;
  if (damaged) {
    // A list wrong in one place may be wrong in any: the names instead.
    SoNotice(proc, VW_NOTICE_REPLY_TO, 0);
    parties = 0;
  }
  if (parties != 0) {
    EmitFieldHeader(proc, label);
    parties = 0;
    each(true);
    stop = SoBreak(proc, VW_BREAK_LINE);
    return;
  }
  uint16_t type = 0;
  if (!HasText(proc, Path(), kReplyToNames, &type)) return;
  EmitFieldHeader(proc, label);
  EmitString(proc, Path(), kReplyToNames, type, stop);
  stop = SoBreak(proc, VW_BREAK_LINE);
}

void KnowRecipients(FilterProc *proc) {
  State *state = StateOf(proc);
  state->recipientsKnown = 0;
  state->recipientsEnd = 0;
  static_assert(kKnownRecipients <= kMaxRecipients);
  for (uint32_t id = 0; id < kKnownRecipients; ++id) {
    Path base;
    base.Under(layout::kRecipientPrefix, id);
    RecipientFacts facts;
    Presence presence;
    if (!ScanRecipient(proc, base, &facts, &presence)) {
      state->recipientsEnd = 1;
      return;
    }
    state->recipientType[id] = static_cast<uint8_t>(facts.type < 0xFF ? facts.type : 0xFF);
    state->recipientsKnown = static_cast<uint16_t>(id + 1);
  }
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
    // What the section's walk found (KnowRecipients): a recipient of
    // another type is passed over, and the storage that did not open ends
    // the table, as scanning them again here would find (a type of 0xFF
    // and up is no role's).
    const bool known = id < state->recipientsKnown;
    if (known && state->recipientType[id] != role) continue;
    const bool missing = !known && state->recipientsEnd != 0 && id == state->recipientsKnown;
    RecipientFacts facts;
    Presence presence;
    if (missing || !ScanRecipient(proc, base, &facts, &presence)) {
      // The storages are numbered from 0 without gaps: one missing below
      // the declared count is damage, and ends the table either way.
      if (notify && id < state->recipientCount) SoNotice(proc, VW_NOTICE_RECIPIENT, id);
      break;
    }
    if (facts.type != role) continue;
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
