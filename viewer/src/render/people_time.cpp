/*
 * Turns the filter's UTC timestamps and plain dates into the text a person reads. PeopleTime
 * checks the fixed layout first, then the ranges, and only then formats, so the helpers below it
 * can index and convert without checks of their own. A plain date skips the zone step; a time is
 * shown in UTC, or shifted by the item's zone with the offset then in force.
 */
#include "people_time.h"

#include <array>
#include <cstdio>

#include "item_zone.h"
#include "msgfilter/extended.h"

namespace msgview {
namespace {

// The digits at `at`, `n` of them, as a number; false when one is not a digit.
bool Number(std::string_view text, std::size_t at, std::size_t n, int *value) {
  *value = 0;
  // Reads without a bounds check, so the caller must know that `at + n` lies within the text.
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

constexpr std::array<const char *, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Wed, 18 Dec 2019", and " 10:30" after it for a time of day.
std::string DayText(std::chrono::year_month_day day) {
  // Needs a valid date: the month indexes kMonths directly, and c_encoding counts from Sunday as
  // 0, the order of kWeekdays.
  const std::chrono::weekday weekday{std::chrono::sys_days{day}};
  char out[48];
  std::snprintf(out, sizeof out, "%s, %u %s %04d", kWeekdays[weekday.c_encoding()],
                static_cast<unsigned>(day.day()), kMonths[static_cast<unsigned>(day.month()) - 1],
                static_cast<int>(day.year()));
  return out;
}

std::string TimeOfDay(std::chrono::seconds since_midnight) {
  // Seconds are dropped, not rounded: 37,859 s gives 630 minutes, shown as " 10:30".
  const long long minutes = since_midnight.count() / 60 % (24 * 60);
  char out[48];
  std::snprintf(out, sizeof out, " %02lld:%02lld", minutes / 60, minutes % 60);
  return out;
}

}  // namespace

// The text format holds a field with one of these labels until it ends, then passes it to
// PeopleTime; a value that does not parse is shown as it came.
bool IsTimeLabel(uint32_t label) {
  switch (label) {
    case VW_XLABEL_SENT:
    case VW_XLABEL_RECEIVED:
    case VW_XLABEL_START:
    case VW_XLABEL_END:
    case VW_XLABEL_DUE:
    case VW_XLABEL_BIRTHDAY:
    case VW_XLABEL_ANNIVERSARY:
    case VW_XLABEL_CREATED:
    case VW_XLABEL_MODIFIED:
      return true;
    default:
      return false;
  }
}

std::string PeopleDay(std::chrono::year_month_day day) { return DayText(day); }

std::optional<std::string> PeopleTime(std::string_view text, const ItemZone *zone) {
  using namespace std::chrono;
  const bool isDay = text.size() == 10;
  // The length test must come first, as it covers the indexing here and in the three Number calls.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int y = 0, m = 0, d = 0, hour = 0, minute = 0, second = 0;
  if (!Number(text, 0, 4, &y) || !Number(text, 5, 2, &m) || !Number(text, 8, 2, &d)) {
    return std::nullopt;
  }
  if (!isDay) {
    // THH:MM:SS, an optional fraction, Z.
    if (text.size() < 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text.back() != 'Z' || !Number(text, 11, 2, &hour) || !Number(text, 14, 2, &minute) ||
        !Number(text, 17, 2, &second)) {
      return std::nullopt;
    }
    if (text.size() > 20) {
      // A point needs at least one digit before the Z, so 21 characters (".Z") fail; the fraction
      // is checked but not shown.
      if (text[19] != '.' || text.size() == 21) return std::nullopt;
      for (std::size_t i = 20; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
      }
    }
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                            day{static_cast<unsigned>(d)}};
  // Rejects days such as 30 February before DayText sees them; second 60 is let through for leap
  // seconds.
  if (y < 1 || !date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (isDay) return DayText(date);
  if (zone == nullptr) {
    // No zone is stored with the time: it is UTC, and says so.
    return DayText(date) + TimeOfDay(hours{hour} + minutes{minute}) + " (UTC)";
  }
  // A leap second is the minute's last.
  const sys_seconds utc =
      sys_days{date} + hours{hour} + minutes{minute} + seconds{second > 59 ? 59 : second};
  const calendar::LocalTime local = zone->Local(utc);
  // The day comes from the local time, as the shift can cross midnight: 23:30 UTC at +01:00 is
  // 00:30 on the next day.
  const local_days localDay = floor<days>(local.time);
  return DayText(year_month_day{localDay}) + TimeOfDay(local.time - localDay) + " (" +
         OffsetText(local.offset) + ")";
}

}  // namespace msgview
