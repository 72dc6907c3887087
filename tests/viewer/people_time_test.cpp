#include "render/people_time.h"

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
