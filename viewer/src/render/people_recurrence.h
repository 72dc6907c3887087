// A decoded recurrence (calendar/recurrence.h) as people read it, for the
// labelled fields of text and html: "every 2 weeks on Monday and
// Wednesday, from Mon, 6 Jan 2020, 10 times", and the occurrences deleted
// from the series and those changed.
#ifndef MSGVIEW_RENDER_PEOPLE_RECURRENCE_H
#define MSGVIEW_RENDER_PEOPLE_RECURRENCE_H

#include <cstddef>
#include <string>

#include "calendar/recurrence.h"

namespace msgview {

// The most dates an occurrences field lists; the rest are counted.
inline constexpr std::size_t kShownOccurrences = 32;

// The pattern: how often and on which days, from its first day, and its
// end (until a day, a count, or no end date).
std::string RecurrenceForPeople(const calendar::RecurrencePattern &pattern);

// The days of the occurrences deleted (a deleted date that is no changed
// occurrence's own: the series lists those among the deleted too) and of
// those changed, "Tue, 19 Apr 2011; Fri, 22 Apr 2011" (beyond
// kShownOccurrences: "; and 3 more"); empty when there are none.
std::string DeletedOccurrences(const calendar::DecodedRecurrence &decoded);
std::string ModifiedOccurrences(const calendar::DecodedRecurrence &decoded);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_PEOPLE_RECURRENCE_H
