// Senders and recipients: a party is a display name and an address, each
// from a string property, shown as "Name <address>".
#ifndef MSGFILTER_SRC_EXTENDED_PARTIES_H
#define MSGFILTER_SRC_EXTENDED_PARTIES_H

#include <msgfilter/extended.h>
#include <msgfilter/instance.h>

#include <cstdint>

#include "path.h"
#include "string_open.h"

namespace msgfilter::extended {

// Where a message keeps one of the two parties that sent it: its name, its
// SMTP address, its stored address and that address's type, and what names
// it as stored (an entry id and a search key, binary).
struct SenderIds {
  uint16_t name, smtp, address, addressType, entryId, searchKey;
};
// The party the message was sent on behalf of, and the one who sent it.
inline constexpr SenderIds kRepresentingIds{0x0042, 0x5D02, 0x0065, 0x0064, 0x0041, 0x003B};
inline constexpr SenderIds kSenderIds{0x0C1A, 0x5D01, 0x0C1F, 0x0C1E, 0x0C19, 0x0C1D};

// The reply-to list: the display names (';'-separated) and the entry ids
// (a FLATENTRYLIST of one-off entry ids).
inline constexpr uint16_t kReplyToNames = 0x0050;
inline constexpr uint16_t kReplyToEntries = 0x004F;

// The display strings of the To, Cc and Bcc lists, by role, that a message
// without a recipient table keeps.
inline constexpr uint16_t kDisplayOf[] = {0, 0x0E04, 0x0E03, 0x0E02};

// Where a party's texts are: property ids and the types that hold text
// (0 for none). An address of type kTypeBinary is the address inside the
// one-off entry id `addressId`. `kind` is the address's VW_ADDRESS_*;
// `x500Id` (of `x500Type`), when not 0, the stored Exchange address of a
// party whose address shown is its SMTP one.
struct Party {
  uint16_t nameId = 0;
  uint16_t nameType = 0;
  uint16_t addressId = 0;
  uint16_t addressType = 0;
  uint32_t kind = VW_ADDRESS_STORED;
  uint16_t x500Id = 0;
  uint16_t x500Type = 0;
  bool Empty() const { return nameType == 0 && addressType == 0; }
};

// What a recipient's property stream says of it beside its strings: its
// type (0x0C15: 1 To, 2 Cc, 3 Bcc; 0 when not stored), its flags (0x5FFD)
// and its track status (0x5FFF, VW_RESPONSE_*), and whether the last two
// were damaged (stored with another type, or a status out of range: then
// neither counts).
struct RecipientFacts {
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t track = VW_RESPONSE_NONE;
  bool damaged = false;
};
inline constexpr uint16_t kRecipientFlagsId = 0x5FFD;
inline constexpr uint16_t kRecipientTrackId = 0x5FFF;
inline constexpr uint32_t kRecipientOrganizer = 0x2;

// Reads the recipient's property stream under `base` into *facts and
// *presence. False when the stream does not open.
bool ScanRecipient(FilterProc *proc, const Path &base, RecipientFacts *facts, Presence *presence);

// The recipient under `base` as a party (its name, and its address by its
// sources), from what its property stream lists.
Party RecipientParty(FilterProc *proc, const Path &base, const Presence *presence);

// The sender of the message under `base`: the sent-representing party when it
// has a name, else the sender. Its address: the SMTP one when stored, else
// the SMTP address of a one-off entry id, else the stored one. A
// sent-representing party with a name but no address that is the sender (the
// same entry id or search key, as stored) has the sender's address.
Party FindSender(FilterProc *proc, const Path &base, const Presence *presence = nullptr);

// Emits the party as a VW_SPAN_PARTY of `role`.
void EmitParty(FilterProc *proc, const Path &base, const Party &party, uint32_t role,
               uint16_t &stop);

// The Reply-To line: the one-off entries of the reply-to list as parties;
// without one that decodes, its display names as they are stored.
void EmitReplyTo(FilterProc *proc, uint32_t label, uint16_t &stop);

// At the section, for a message with a recipient table: each recipient's
// type, into the state (State::recipientType), walking the storages as a
// recipients line does and calling nothing of the host's output.
void KnowRecipients(FilterProc *proc);

// The recipients line of `role` (To, Cc or Bcc) under `label`; nothing when
// the message has none of that role.
void EmitRecipients(FilterProc *proc, uint32_t role, uint32_t label, uint16_t &stop);

}  // namespace msgfilter::extended

#endif
