// Times as people read them, for the text and html formats: the filter
// gives RFC 3339 UTC ("2019-12-18T10:30:00Z") or a day ("2000-01-01"); a
// person reads "Wed, 18 Dec 2019 10:30 (UTC)" and "Sat, 1 Jan 2000", or,
// for an item that stores its zone (item_zone.h), the time in that zone
// with the offset in force that day: "Wed, 18 Dec 2019 11:30 (UTC+01:00)".
// json keeps the filter's form.
#ifndef MSGVIEW_RENDER_PEOPLE_TIME_H
#define MSGVIEW_RENDER_PEOPLE_TIME_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace msgview {

class ItemZone;

// Whether a field of this label holds a time or a day (sent, received,
// created, modified, start, end, due, birthday, anniversary).
bool IsTimeLabel(uint32_t label);

// `value` (RFC 3339 UTC with seconds, an optional fraction and "Z"; or
// YYYY-MM-DD) as people read it: the weekday, the day, the month's short
// name, the year and, for a time, hours and minutes and the zone: "(UTC)"
// without `zone`, else the local time in `zone` and its offset then
// ("(UTC+01:00)", "(UTC-03:30)", "(UTC+00:00)"); a day is a day in any
// zone. nullopt when `value` is neither form.
std::optional<std::string> PeopleTime(std::string_view value, const ItemZone *zone = nullptr);

// A day as people read it: "Sat, 1 Jan 2000".
std::string PeopleDay(std::chrono::year_month_day day);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_PEOPLE_TIME_H
