// Times as people read them, for the text and html formats: the filter
// gives RFC 3339 UTC ("2019-12-18T10:30:00Z") or a day ("2000-01-01"); a
// person reads "Wed, 18 Dec 2019 10:30 (UTC)" and "Sat, 1 Jan 2000". json
// keeps the filter's form.
#ifndef MSGVIEW_RENDER_PEOPLE_TIME_H
#define MSGVIEW_RENDER_PEOPLE_TIME_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace msgview {

// Whether a field of this label holds a time or a day (sent, received,
// created, modified, start, end, due, birthday, anniversary).
bool IsTimeLabel(uint32_t label);

// `value` (RFC 3339 UTC with seconds, an optional fraction and "Z"; or
// YYYY-MM-DD) as people read it: the weekday, the day, the month's short
// name, the year and, for a time, hours and minutes and the zone named
// ("(UTC)"); nullopt when `value` is neither form.
std::optional<std::string> PeopleTime(std::string_view value);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_PEOPLE_TIME_H
