#include "render/people_time.h"

#include "render/item_zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgfilter/extended.h"
#include "msgfilter/output.h"

namespace msgview {
namespace {

TEST(PeopleTime, TimesInUtcNamedSoAndDays) {
  struct Row {
    std::string value, shown;
  };
  const std::vector<Row> rows = {
      {"2019-12-18T10:30:00Z", "Wed, 18 Dec 2019 10:30 (UTC)"},
      {"2023-11-01T00:48:31Z", "Wed, 1 Nov 2023 00:48 (UTC)"},
      {"2000-02-29T23:59:59.123Z", "Tue, 29 Feb 2000 23:59 (UTC)"},
      {"1601-01-01T00:00:00Z", "Mon, 1 Jan 1601 00:00 (UTC)"},
      {"2000-01-01", "Sat, 1 Jan 2000"},
      {"0001-01-01", "Mon, 1 Jan 0001"},
      {"9999-12-31", "Fri, 31 Dec 9999"},
  };
  for (const Row &row : rows) EXPECT_EQ(PeopleTime(row.value), row.shown) << row.value;
}

// In a zone: the local time and the offset in force, daylight saving by
// date, north and south of the equator; a day stays the day it is.
TEST(PeopleTime, TimesInAZoneWithTheOffsetInForce) {
  using msgview::calendar::SystemTime;
  using msgview::calendar::ZoneRule;
  // The last (5) or first (1) Sunday of a month at an hour.
  const auto sunday = [](uint16_t month, uint16_t week, uint16_t hour) {
    SystemTime change;
    change.month = month;
    change.day = week;
    change.hour = hour;
    return change;
  };
  // Central Europe: UTC+1, UTC+2 from the last Sunday of March 2:00 to the
  // last of October 3:00.
  const ZoneRule europe{-60, 0, -60, sunday(10, 5, 3), sunday(3, 5, 2)};
  // New South Wales: UTC+10, UTC+11 from the first Sunday of October 2:00
  // to the first of April 3:00.
  const ZoneRule sydney{-600, 0, -60, sunday(4, 1, 3), sunday(10, 1, 2)};
  // Newfoundland's standard time, no daylight saving: UTC-3:30.
  const ZoneRule newfoundland{210, 0, 0, {}, {}};
  struct Row {
    const ZoneRule &rule;
    std::string value, shown;
  };
  const std::vector<Row> rows = {
      {europe, "2024-03-31T00:59:00Z", "Sun, 31 Mar 2024 01:59 (UTC+01:00)"},
      {europe, "2024-03-31T01:00:00Z", "Sun, 31 Mar 2024 03:00 (UTC+02:00)"},
      {europe, "2024-10-27T00:59:00Z", "Sun, 27 Oct 2024 02:59 (UTC+02:00)"},
      {europe, "2024-10-27T01:00:00Z", "Sun, 27 Oct 2024 02:00 (UTC+01:00)"},
      {europe, "2019-12-31T23:30:00Z", "Wed, 1 Jan 2020 00:30 (UTC+01:00)"},
      {europe, "2000-01-01", "Sat, 1 Jan 2000"},
      {sydney, "2024-01-15T00:00:00Z", "Mon, 15 Jan 2024 11:00 (UTC+11:00)"},
      {sydney, "2024-07-15T00:00:00Z", "Mon, 15 Jul 2024 10:00 (UTC+10:00)"},
      {newfoundland, "2024-01-01T02:00:00Z", "Sun, 31 Dec 2023 22:30 (UTC-03:30)"},
  };
  for (const Row &row : rows) {
    const msgview::ItemZone zone(row.rule, "");
    EXPECT_EQ(PeopleTime(row.value, &zone), row.shown) << row.value;
  }
  EXPECT_EQ(msgview::ItemZone(europe, "").Name(), "UTC+01:00, daylight saving UTC+02:00");
  EXPECT_EQ(msgview::ItemZone(newfoundland, "").Name(), "UTC-03:30");
  EXPECT_EQ(msgview::ItemZone(newfoundland, "Newfoundland").Name(), "Newfoundland");
}

TEST(PeopleTime, AnythingElseIsNone) {
  for (const char *value :
       {"", "2019-12-18T10:30:00", "2019-12-18T10:30:00+01:00", "2019-12-18 10:30:00Z",
        "2019-13-01", "2019-02-29", "2019-04-31", "0000-01-01", "2019-12-18T24:00:00Z",
        "2019-12-18T10:60:00Z", "2019-12-18T10:30:00.Z", "2019-12-18T10:30:00.1xZ", "2019-1a-01",
        "next Tuesday"}) {
    EXPECT_EQ(PeopleTime(value), std::nullopt) << value;
  }
}

TEST(PeopleTime, TheLabelsOfTimes) {
  for (uint32_t label :
       {VW_XLABEL_SENT, VW_XLABEL_RECEIVED, VW_XLABEL_START, VW_XLABEL_END, VW_XLABEL_DUE,
        VW_XLABEL_BIRTHDAY, VW_XLABEL_ANNIVERSARY, VW_XLABEL_CREATED, VW_XLABEL_MODIFIED}) {
    EXPECT_TRUE(IsTimeLabel(label)) << label;
  }
  for (uint32_t label : {VW_XLABEL_FROM, VW_LABEL_SUBJECT, VW_XLABEL_RECURRENCE, 0u}) {
    EXPECT_FALSE(IsTimeLabel(label)) << label;
  }
}

}  // namespace
}  // namespace msgview
