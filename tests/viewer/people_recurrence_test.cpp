// The recurrence sentence and the occurrences fields over decoded values
// built directly: the forms the fixtures of item_fields_test.cpp do not
// reach, and the changed occurrences told apart by their exceptions.
#include "render/people_recurrence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgview {
namespace {

using calendar::EndType;
using calendar::Frequency;
using calendar::IntervalUnit;
using calendar::PatternType;
using std::chrono::year_month_day;

constexpr year_month_day Day(int y, unsigned m, unsigned d) {
  return year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

calendar::RecurrencePattern Pattern(Frequency frequency, PatternType type, uint32_t interval,
                                    IntervalUnit unit) {
  calendar::RecurrencePattern p;
  p.frequency = frequency;
  p.pattern_type = type;
  p.interval = interval;
  p.unit = unit;
  p.start = Day(2024, 2, 29);
  p.end = Day(2025, 2, 28);
  p.end_type = EndType::kOnDate;
  return p;
}

TEST(PeopleRecurrence, TheFormsOfAPattern) {
  struct Row {
    calendar::RecurrencePattern pattern;
    std::string shown;
  };
  std::vector<Row> rows;
  const auto add = [&rows](calendar::RecurrencePattern p, std::string shown) {
    rows.push_back({std::move(p), std::move(shown)});
  };
  add(Pattern(Frequency::kDaily, PatternType::kDay, 90, IntervalUnit::kMinutes),
      "every 90 minutes, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
  add(Pattern(Frequency::kDaily, PatternType::kDay, 1, IntervalUnit::kDays),
      "every day, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
  {
    // Saturday and Sunday from a week that starts on Monday.
    auto p = Pattern(Frequency::kWeekly, PatternType::kWeek, 1, IntervalUnit::kWeeks);
    p.day_mask = 0x41;
    p.first_day_of_week = 1;
    p.end_type = EndType::kNever;
    add(p, "every week on Saturday and Sunday, from Thu, 29 Feb 2024, no end date");
    p.day_mask = 0x2A;
    p.first_day_of_week = 0;
    add(p, "every week on Monday, Wednesday and Friday, from Thu, 29 Feb 2024, no end date");
  }
  add(Pattern(Frequency::kMonthly, PatternType::kMonthEnd, 1, IntervalUnit::kMonths),
      "every month on the last day, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
  add(Pattern(Frequency::kYearly, PatternType::kMonthEnd, 1, IntervalUnit::kYears),
      "every year on the last day of February, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
  {
    auto p = Pattern(Frequency::kMonthly, PatternType::kMonthNth, 2, IntervalUnit::kMonths);
    p.nth = 1;
    p.day_mask = 0x41;
    add(p,
        "every 2 months on the first weekend day, from Thu, 29 Feb 2024, until Fri, 28 Feb "
        "2025");
    p.nth = 3;
    p.day_mask = 0x7F;
    add(p, "every 2 months on the third day, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
    p.nth = 4;
    p.day_mask = 0x12;
    add(p,
        "every 2 months on the fourth Monday or Thursday, from Thu, 29 Feb 2024, until Fri, "
        "28 Feb 2025");
  }
  {
    auto p = Pattern(Frequency::kMonthly, PatternType::kHijriMonth, 1, IntervalUnit::kMonths);
    p.day_of_month = 10;
    p.end_type = EndType::kAfterCount;
    p.occurrence_count = 12;
    add(p, "every month on day 10 in the Hijri calendar, from Thu, 29 Feb 2024, 12 times");
  }
  {
    // A yearly series whose period is no whole number of years.
    auto p = Pattern(Frequency::kYearly, PatternType::kMonth, 18, IntervalUnit::kMonths);
    p.day_of_month = 29;
    add(p, "every 18 months on day 29, from Thu, 29 Feb 2024, until Fri, 28 Feb 2025");
  }
  for (const Row &row : rows) EXPECT_EQ(RecurrenceForPeople(row.pattern), row.shown);
}

// A changed occurrence is among the deleted by its original day: where the
// exceptions were read they tell which, else the modified days do.
TEST(PeopleRecurrence, DeletedAreThoseNoChangedOccurrenceHolds) {
  calendar::DecodedRecurrence decoded;
  decoded.pattern = Pattern(Frequency::kDaily, PatternType::kDay, 1, IntervalUnit::kDays);
  decoded.pattern->deleted = {Day(2024, 3, 4), Day(2024, 3, 5), Day(2024, 3, 6)};
  decoded.pattern->modified = {Day(2024, 3, 5), Day(2024, 3, 8)};
  EXPECT_EQ(DeletedOccurrences(decoded), "Mon, 4 Mar 2024; Wed, 6 Mar 2024");
  EXPECT_EQ(ModifiedOccurrences(decoded), "Tue, 5 Mar 2024; Fri, 8 Mar 2024");

  // The occurrence of the 6th moved to the 8th, the one of the 5th changed
  // in place.
  decoded.appointment.emplace();
  for (const unsigned day : {5u, 6u}) {
    calendar::RecurrenceException e;
    e.original_start = calendar::LocalMinutes{
        std::chrono::local_days{Day(2024, 3, day)}.time_since_epoch() + std::chrono::hours{9}};
    decoded.appointment->exceptions.push_back(e);
  }
  EXPECT_EQ(DeletedOccurrences(decoded), "Mon, 4 Mar 2024");

  decoded.pattern->deleted.clear();
  decoded.pattern->modified.clear();
  EXPECT_EQ(DeletedOccurrences(decoded), "");
  EXPECT_EQ(ModifiedOccurrences(decoded), "");
}

}  // namespace
}  // namespace msgview
