#include "attendees.h"

#include <msgfilter/extended.h>

#include "../layout.h"
#include "../render/render.h"
#include "extended.h"
#include "extended_calls.h"
#include "parties.h"
#include "text_output.h"

namespace msgfilter::extended {

namespace {

// The role a recipient takes among the attendees: the organizer by its
// flags, the others by their type; VW_ROLE_FROM (0) for none.
uint32_t AttendeeRole(const RecipientFacts &facts) {
  if ((facts.flags & kRecipientOrganizer) != 0) return VW_ROLE_ORGANIZER;
  switch (facts.type) {
    case 1:
      return VW_ROLE_REQUIRED;
    case 2:
      return VW_ROLE_OPTIONAL;
    case 3:
      return VW_ROLE_RESOURCE;
    default:
      return VW_ROLE_FROM;
  }
}

// The answer's word, as Outlook's tracking list words it; the organizer's
// own status has none.
const char *ResponseWord(uint32_t track) {
  switch (track) {
    case VW_RESPONSE_TENTATIVE:
      return "Tentative";
    case VW_RESPONSE_ACCEPTED:
      return "Accepted";
    case VW_RESPONSE_DECLINED:
      return "Declined";
    case VW_RESPONSE_NOT_RESPONDED:
      return "Not responded";
    default:
      return nullptr;
  }
}

void EmitResponse(FilterProc *proc, uint32_t track) {
  if (track == VW_RESPONSE_NONE) return;
  const char *word = ResponseWord(track);
  if (word != nullptr) EmitAscii(proc, " (");
  SoSpanBegin(proc, VW_SPAN_RESPONSE, track);
  if (word != nullptr) EmitAscii(proc, word);
  SoSpanEnd(proc, VW_SPAN_RESPONSE);
  if (word != nullptr) EmitAscii(proc, ")");
}

}  // namespace

void EmitAttendees(FilterProc *proc, uint32_t role, uint32_t label, uint16_t &stop) {
  const State *state = StateOf(proc);
  if (!state->hasRecipientTable) return;
  // The recipients' own notices are the To line's; the attendees' damage is
  // told on the line that shows the attendee.
  bool any = false;
  for (uint32_t id = 0; id < kMaxRecipients; ++id) {
    Path base;
    base.Under(layout::kRecipientPrefix, id);
    RecipientFacts facts;
    Presence presence;
    if (!ScanRecipient(proc, base, &facts, &presence)) break;
    if (AttendeeRole(facts) != role) continue;
    const Party party = RecipientParty(proc, base, &presence);
    if (party.Empty()) continue;
    if (facts.damaged) SoNotice(proc, VW_NOTICE_ATTENDEE, id);
    if (!any) {
      EmitFieldHeader(proc, label);
      any = true;
    } else {
      EmitAscii(proc, "; ");
    }
    EmitParty(proc, base, party, role, stop);
    EmitResponse(proc, facts.track);
  }
  if (any) stop = SoBreak(proc, VW_BREAK_LINE);
}

void EmitMeetingResponse(FilterProc *proc, uint32_t label, uint16_t &stop) {
  const char *word = nullptr;
  switch (AreaOf(proc)->meeting) {
    case VW_MEETING_ACCEPTED:
      word = "Accepted";
      break;
    case VW_MEETING_TENTATIVE:
      word = "Tentative";
      break;
    case VW_MEETING_DECLINED:
      word = "Declined";
      break;
    case VW_MEETING_CANCELED:
      word = "Canceled";
      break;
    default:
      return;
  }
  EmitFieldHeader(proc, label);
  EmitAscii(proc, word);
  stop = SoBreak(proc, VW_BREAK_LINE);
}

}  // namespace msgfilter::extended
