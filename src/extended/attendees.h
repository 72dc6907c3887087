// The attendees of an appointment or a meeting item, and a meeting item's
// answer: who organizes it, who is asked (required, optional, resources),
// and what each has answered, from the recipients' flags and track status.
#ifndef MSGFILTER_SRC_EXTENDED_ATTENDEES_H
#define MSGFILTER_SRC_EXTENDED_ATTENDEES_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// The attendees of `role` (VW_ROLE_ORGANIZER, _REQUIRED, _OPTIONAL,
// _RESOURCE) under `label`, "; "-separated, each party followed by its
// answer where it stores one: "Ann Smith <ann@example.com> (Accepted)".
// Nothing when the message has none of that role.
void EmitAttendees(FilterProc *proc, uint32_t role, uint32_t label, uint16_t &stop);

// The Response line of a meeting item that answers or cancels
// (VwExtendedArea.meeting); nothing for a request.
void EmitMeetingResponse(FilterProc *proc, uint32_t label, uint16_t &stop);

}  // namespace msgfilter::extended

#endif
