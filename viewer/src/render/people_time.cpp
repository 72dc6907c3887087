#include "people_time.h"

#include <array>
#include <cstdio>

#include "msgfilter/extended.h"

namespace msgview {
namespace {

// The digits at `at`, `n` of them, as a number; false when one is not a digit.
bool Number(std::string_view text, std::size_t at, std::size_t n, int *value) {
  *value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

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

std::optional<std::string> PeopleTime(std::string_view text) {
  const bool day = text.size() == 10;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  if (!Number(text, 0, 4, &year) || !Number(text, 5, 2, &month) ||
      !Number(text, 8, 2, &dayOfMonth)) {
    return std::nullopt;
  }
  if (!day) {
    // THH:MM:SS, an optional fraction, Z.
    if (text.size() < 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text.back() != 'Z' || !Number(text, 11, 2, &hour) || !Number(text, 14, 2, &minute) ||
        !Number(text, 17, 2, &second)) {
      return std::nullopt;
    }
    if (text.size() > 20) {
      if (text[19] != '.' || text.size() == 21) return std::nullopt;
      for (std::size_t i = 20; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
      }
    }
  }
  if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  // Days since 1970-01-01 (Howard Hinnant's days_from_civil), for the weekday.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  static constexpr std::array<const char *, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                            "Mon", "Tue", "Wed"};
  static constexpr std::array<const char *, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[64];
  const char *weekday = kWeekdays[static_cast<std::size_t>(((days % 7) + 7) % 7)];
  const char *name = kMonths[static_cast<std::size_t>(month - 1)];
  if (day) {
    std::snprintf(out, sizeof out, "%s, %d %s %04d", weekday, dayOfMonth, name, year);
  } else {
    // No zone is stored with the time: it is UTC, and says so.
    std::snprintf(out, sizeof out, "%s, %d %s %04d %02d:%02d (UTC)", weekday, dayOfMonth, name,
                  year, hour, minute);
  }
  return std::string(out);
}

}  // namespace msgview
