// Senders and recipients: a party is a display name and an address, each
// from a string property, shown as "Name <address>".
#ifndef MSGFILTER_SRC_EXTENDED_PARTIES_H
#define MSGFILTER_SRC_EXTENDED_PARTIES_H

#include "child_text.h"

namespace msgfilter::extended {

// Where a party's two texts are: property ids and the types that hold text
// (0 for none).
struct Party {
  uint16_t nameId = 0;
  uint16_t nameType = 0;
  uint16_t addressId = 0;
  uint16_t addressType = 0;
  bool Empty() const { return nameType == 0 && addressType == 0; }
};

// The sender of the message under `base`: the sent-representing party when it
// has a name, else the sender; the SMTP address when stored, else the stored
// one.
Party FindSender(FilterProc *proc, const Path &base, const Presence *presence = nullptr);

// Emits the party as a VW_SPAN_PARTY of `role`.
void EmitParty(FilterProc *proc, const Path &base, const Party &party, uint32_t role,
               uint16_t &stop);

// The recipients line of `role` (To, Cc or Bcc) under `label`; nothing when
// the message has none of that role.
void EmitRecipients(FilterProc *proc, uint32_t role, uint32_t label, uint16_t &stop);

}  // namespace msgfilter::extended

#endif
