/*
 * Words a decoded recurrence in English. RecurrenceForPeople builds its sentence from left to
 * right: the interval, the days the pattern picks, a Hijri note, the start and the end.
 * DeletedOccurrences and ModifiedOccurrences turn lists of days into text through one helper,
 * which cuts them at kShownOccurrences. The deleted list first loses the days of changed
 * occurrences, so that a moved one isn't reported as cancelled.
 */
#include "people_recurrence.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "people_time.h"

namespace msgview {
namespace {

using calendar::Frequency;
using calendar::IntervalUnit;
using calendar::PatternType;

constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 5> kNth = {"first", "second", "third", "fourth", "last"};

// Bit d of a mask stands for kDays[d], Sunday being bit 0: 0x3E sets bits 1 to 5, 0x41 bits 0 and
// 6.
constexpr std::uint32_t kWeekdays = 0x3E;  // Monday to Friday
constexpr std::uint32_t kWeekend = 0x41;   // Sunday and Saturday

// The mask's days from the first day of the week on, joined: "Monday",
// "Monday and Wednesday", "Monday, Wednesday and Friday" (or "... or ...").
std::string DayList(std::uint32_t mask, std::uint32_t first, std::string_view last_joint) {
  std::vector<std::string_view> names;
  for (std::uint32_t k = 0; k < 7; ++k) {
    // Walks the week from `first` and wraps after Saturday. With first 1 (Monday) and mask 0x41, k
    // = 5 gives Saturday and k = 6 gives Sunday, so the list reads "Saturday and Sunday".
    const std::uint32_t d = (first + k) % 7;
    if ((mask >> d & 1) != 0) names.push_back(kDays[d]);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The joint goes before the last name only, so two names get no comma; an empty mask gives an
    // empty list.
    if (i > 0) list += i + 1 == names.size() ? last_joint : ", ";
    list += names[i];
  }
  return list;
}

// "day", "2 weeks", ...
std::string Every(std::uint32_t interval, IntervalUnit unit) {
  std::string_view name = "day";
  switch (unit) {
    case IntervalUnit::kMinutes:
      name = "minute";
      break;
    case IntervalUnit::kDays:
      name = "day";
      break;
    case IntervalUnit::kWeeks:
      name = "week";
      break;
    case IntervalUnit::kMonths:
      name = "month";
      break;
    case IntervalUnit::kYears:
      name = "year";
      break;
  }
  // The number and the plural go together: 1 gives "every week", 2 gives "every 2 weeks".
  if (interval == 1) return "every " + std::string(name);
  return "every " + std::to_string(interval) + " " + std::string(name) + "s";
}

// A month-nth pattern's days: "Tuesday", "weekday", "weekend day", "day".
std::string NthDays(const calendar::RecurrencePattern &p) {
  // These whole sets are tested before DayList, which would spell out each day: mask 0x3E would
  // read "Monday, Tuesday, Wednesday, Thursday or Friday".
  if (p.day_mask == calendar::kAllDays) return "day";
  if (p.day_mask == kWeekdays) return "weekday";
  if (p.day_mask == kWeekend) return "weekend day";
  return DayList(p.day_mask, p.first_day_of_week, " or ");
}

std::string OccurrenceList(const std::vector<std::chrono::year_month_day> &days) {
  std::string list;
  const std::size_t shown = std::min(days.size(), kShownOccurrences);
  for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : "; ") + PeopleDay(days[i]);
  // The rest is only counted: two days beyond the limit end the list with "; and 2 more". No days
  // give an empty string.
  if (days.size() > shown) list += "; and " + std::to_string(days.size() - shown) + " more";
  return list;
}

}  // namespace

std::string RecurrenceForPeople(const calendar::RecurrencePattern &p) {
  const bool yearly = p.unit == IntervalUnit::kYears;
  // A yearly pattern's month is taken from its start date. The lookup runs for each pattern, so
  // the start needs a month from 1 to 12 even when the text doesn't name it.
  const std::string_view month = kMonths[static_cast<unsigned>(p.start.month()) - 1];
  std::string text = Every(p.interval, p.unit);
  switch (p.pattern_type) {
    case PatternType::kDay:
      break;
    case PatternType::kWeek:
      // Replaces the text begun above rather than adding to it. Another interval or frequency
      // keeps the day list, even with the same mask.
      if (p.frequency == Frequency::kDaily && p.day_mask == kWeekdays && p.interval == 1) {
        text = "every weekday";
      } else {
        text += " on " + DayList(p.day_mask, p.first_day_of_week, " and ");
      }
      break;
    case PatternType::kMonth:
    case PatternType::kHijriMonth:
      // With day 15 and a start in March, a yearly pattern of interval 1 reads "every year on 15
      // March", a monthly one "every month on day 15".
      text += yearly ? " on " + std::to_string(p.day_of_month) + " " + std::string(month)
                     : " on day " + std::to_string(p.day_of_month);
      break;
    case PatternType::kMonthEnd:
    case PatternType::kHijriMonthEnd:
      text += yearly ? " on the last day of " + std::string(month) : " on the last day";
      break;
    case PatternType::kMonthNth:
    case PatternType::kHijriMonthNth:
      // nth counts from 1 to 5, where 5 means the last, and must stay in that range to index kNth.
      // With nth 2 and mask 0x04 a monthly pattern reads "every month on the second Tuesday".
      text += " on the " + std::string(kNth[p.nth - 1]) + " " + NthDays(p);
      if (yearly) text += " of " + std::string(month);
      break;
  }
  if (p.pattern_type == PatternType::kHijriMonth || p.pattern_type == PatternType::kHijriMonthEnd ||
      p.pattern_type == PatternType::kHijriMonthNth) {
    text += " in the Hijri calendar";
  }
  text += ", from " + PeopleDay(p.start);
  switch (p.end_type) {
    case calendar::EndType::kOnDate:
      text += ", until " + PeopleDay(p.end);
      break;
    case calendar::EndType::kAfterCount:
      text += p.occurrence_count == 1 ? std::string(", once")
                                      : ", " + std::to_string(p.occurrence_count) + " times";
      break;
    case calendar::EndType::kNever:
      text += ", no end date";
      break;
  }
  return text;
}

std::string DeletedOccurrences(const calendar::DecodedRecurrence &decoded) {
  if (!decoded.pattern) return {};
  // A changed occurrence is deleted from its own day: by its original start
  // where the exceptions were read, else by its day.
  std::vector<std::chrono::year_month_day> changed;
  if (decoded.appointment) {
    for (const calendar::RecurrenceException &e : decoded.appointment->exceptions) {
      changed.push_back(calendar::DateOf(e.original_start));
    }
  } else {
    changed = decoded.pattern->modified;
  }
  // binary_search below needs sorted days, and neither source is assumed to be in order.
  std::sort(changed.begin(), changed.end());
  std::vector<std::chrono::year_month_day> deleted;
  for (const auto &day : decoded.pattern->deleted) {
    // If 3 and 10 May are deleted and an exception originally started on 10 May, only 3 May is
    // listed.
    if (!std::binary_search(changed.begin(), changed.end(), day)) deleted.push_back(day);
  }
  return OccurrenceList(deleted);
}

std::string ModifiedOccurrences(const calendar::DecodedRecurrence &decoded) {
  return decoded.pattern ? OccurrenceList(decoded.pattern->modified) : std::string();
}

}  // namespace msgview
