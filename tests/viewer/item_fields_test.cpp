// Times in the zone an item stores, and its recurrence, zones and voting
// buttons as labelled fields, in text and html: appointments built with the
// fixture writer, rendered end to end, the exact text compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../calendar/blob.h"
#include "message_tree.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

using calendar_test::Blob;
using calendar_test::Minutes1601;
using msgview::Filter;
using msgview::Format;
using msgview::RenderMessage;
using msgview::RenderOptions;
using msgview::StringSink;
using viewertest::Properties;
using viewertest::StorageNode;
using viewertest::TempDir;

// 100 ns ticks since 1601 of a UTC time.
uint64_t FileTime(int y, unsigned m, unsigned d, int hour, int minute) {
  using namespace std::chrono;
  // The sum is stored as sys_seconds so that count() gives seconds; the sum of hours and minutes
  // would by itself count minutes. 11644473600 is the number of seconds from 1601-01-01 to
  // 1970-01-01, and a second holds 10,000,000 ticks. The offset is added while the value is still
  // signed, so a date between 1601 and 1970 works too.
  const sys_seconds utc = sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute};
  return static_cast<uint64_t>(utc.time_since_epoch().count() + 11644473600LL) * 10000000ULL;
}

// A yearly change: the week-th (5 the last) Sunday of the month at the hour.
Blob &Change(Blob &b, uint32_t month, uint32_t week, uint32_t hour) {
  // Eight 16-bit words, 16 bytes, in the order of a Windows SYSTEMTIME. Year 0 makes the date a
  // yearly rule, so the fourth word is a week of the month and not a day; day of week 0 is Sunday.
  // The blob comes back so that callers can go on chaining.
  return b.U16(0).U16(month).U16(0).U16(week).U16(hour).U16(0).U16(0).U16(0);
}

// A zone east of Greenwich has a negative bias: kWestEurope gives -60 in winter, which is UTC+1,
// and -60 + -60 = -120 in summer, which is UTC+2. The hours are local, in the time in force just
// before each change.
struct Rule {
  int32_t bias;  // minutes: UTC = local + bias (+ the daylight bias in summer)
  int32_t daylight;
  uint32_t standardMonth, standardHour, daylightMonth, daylightHour;  // last Sundays
};

// W. Europe: UTC+1, daylight from the last Sunday of March at 2:00 to the
// last of October at 3:00; GMT: UTC+0, 1:00 to 2:00; Tokyo: UTC+9, none.
constexpr Rule kWestEurope = {-60, -60, 10, 3, 3, 2};
// Read in field order: the change back to standard time comes first. This zone and kWestEurope
// switch at the same instant: in March 1:00 at UTC+0 and 2:00 at UTC+1 are both 01:00 UTC, in
// October so are 2:00 at UTC+1 and 3:00 at UTC+2.
constexpr Rule kGmt = {0, -60, 10, 2, 3, 1};
// Month 0 in both changes stands for no daylight saving: the tests expect a bare "UTC+09:00" as
// the name made from the offsets, and no rules in the JSON.
constexpr Rule kTokyo = {-540, 0, 0, 0, 0, 0};

// Twelve bytes: the bias, a standard bias of 0, the daylight bias. The casts keep the two's
// complement bits, so -60 is written as 0xFFFFFFC4.
void Biases(Blob &b, const Rule &rule) {
  b.U32(static_cast<uint32_t>(rule.bias)).U32(0).U32(static_cast<uint32_t>(rule.daylight));
}

// Comes to 48 bytes: 12 of biases, then twice a 16-bit word and a change of 16 bytes, the standard
// one first. The reader checks that total, as the case cut to 40 bytes shows by its notice.
std::string ZoneStruct(const Rule &rule) {
  Blob b;
  Biases(b, rule);
  b.U16(0);
  Change(b, rule.standardMonth, 5, rule.standardHour).U16(0);
  return Change(b, rule.daylightMonth, 5, rule.daylightHour).bytes();
}

// A zone definition: a header that names the zone by its key, then exactly one rule. It differs
// from ZoneStruct in carrying a name, which is what the tests expect to see after "Time zone:".
std::string Definition(std::string_view key, const Rule &rule) {
  Blob b;
  // The size word counts the header bytes that follow it: two words, the key at two bytes a unit,
  // and the rule count, so 6 + 2 * key. key.size() serves as the number of UTF-16 units, which
  // holds for ASCII keys.
  b.U8(2)
      .U8(1)
      .U16(static_cast<uint32_t>(6 + 2 * key.size()))
      .U16(2)
      .U16(static_cast<uint32_t>(key.size()));
  b.Utf16(key).U16(1);
  // 0x3E is 62, the bytes of the rule after its size word: 2 + 2 + 14 here, 12 of biases and two
  // changes of 16. Whoever adds or drops a field must change this number with it.
  b.U8(2).U8(1).U16(0x3E).U16(2).U16(2007).Raw(std::string(14, '\0'));
  Biases(b, rule);
  Change(b, rule.standardMonth, 5, rule.standardHour);
  return Change(b, rule.daylightMonth, 5, rule.daylightHour).bytes();
}

// A recurrence pattern with no appointment part.
struct Pattern {
  // The tests fill this by position, so the order of the fields matters to each initialiser. The
  // type decides how many values `specific` must hold; nothing here checks that they agree.
  uint16_t frequency, type;
  // The unit depends on the pattern: minutes for a plain daily one (1440 is one day), weeks for a
  // weekly one, months for monthly and yearly ones, so 12 is every year and 24 every second year.
  uint32_t period;
  // Empty for type 0, a mask of weekdays for type 1, a day of the month for type 2, a mask and a
  // week for type 3. Bit 0 of the mask is Sunday: 0x0A is Monday and Wednesday, 0x3E Monday to
  // Friday. Week 5 is the last one.
  std::vector<uint32_t> specific;  // the pattern type's fields
  // The end type picks what the text says of the end: 0x2021 the end date, 0x2022 the count,
  // 0x2023 no end. The count is still stored for the other two but does not show, as in the
  // quarterly case with its 4.
  uint32_t endType, count, firstDay;
  // An occurrence that was moved stands in both lists, and the text then names it as modified
  // only.
  std::vector<uint32_t> deleted, modified;
  // Like the dates in the two lists, these are minutes since 1601, as Minutes1601 gives them. The
  // patterns without an end store 0x5AE980DF as their end.
  uint32_t start, end;
};

// Writes the fields one after another with no padding, each list of dates behind its own 32-bit
// count. The fixed part before the type's own values is 22 bytes long.
std::string Recurrence(const Pattern &p) {
  Blob b;
  b.U16(0x3004).U16(0x3004).U16(p.frequency).U16(p.type).U16(0).U32(0).U32(p.period).U32(0);
  for (const uint32_t v : p.specific) b.U32(v);
  b.U32(p.endType).U32(p.count).U32(p.firstDay).U32(static_cast<uint32_t>(p.deleted.size()));
  for (const uint32_t d : p.deleted) b.U32(d);
  b.U32(static_cast<uint32_t>(p.modified.size()));
  for (const uint32_t d : p.modified) b.U32(d);
  return b.U32(p.start).U32(p.end).bytes();
}

// The format's own example: every three days, 2011-04-07 to 2011-05-04,
// 8:00 to 8:30, 2011-04-19 and 2011-04-22 deleted.
const std::string kEveryThreeDays = calendar_test::FromHex(
    "043004300A2000000000A0050000E010000000000000212000000A0000000000000002000000A0C1DC0C80D2DC0C"
    "00000000207EDC0C0016DD0C0630000009300000E0010000FE01000000000000000000000000");

// A verb stream of voting options, as older writers end it.
std::string Options(const std::vector<std::string_view> &names) {
  // Six bytes of header, the second field being the number of options, then one record per name.
  // Readers take the count at its word, so it must match the records written by the loop.
  Blob b;
  b.U16(0x0102).U32(static_cast<uint32_t>(names.size()));
  uint32_t id = 1;
  for (const std::string_view name : names) {
    Blob text;
    // The length is a single byte, so a name can have at most 255 bytes. The same prefixed text
    // goes into the record twice, around the message class, whose length 8 is that of "IPM.Note".
    text.U8(static_cast<uint32_t>(name.size())).Raw(name);
    b.U32(4).Raw(text.bytes()).U8(8).Raw("IPM.Note").U8(0).Raw(text.bytes());
    // The options are numbered from 1 in the order given.
    b.U32(0).U8(0).U32(0).U32(1).U32(2).U32(0).U32(id++).U32(0);
  }
  return b.bytes();
}

// What an item stores; an empty string is a property not stored.
struct Item {
  // The setters return a reference to the item, so a chain started on a temporary must be copied
  // into a variable or a case, as the tests do; a reference kept to it would dangle once the
  // statement ends.
  std::string messageClass = "IPM.Appointment";
  // Zero means not stored, so Build writes no property and the rendered header has no line for it.
  uint64_t start = 0, end = 0, created = 0;
  bool allDay = false;
  std::string recurrence, zoneStruct, description, startZone, endZone, verbs, response;

  Item &Class(std::string name) {
    messageClass = std::move(name);
    return *this;
  }
  // Without a second time the item stores no end, and no "End:" line is expected.
  Item &Times(uint64_t from, uint64_t to = 0) {
    start = from;
    end = to;
    return *this;
  }
  Item &Created(uint64_t time) {
    created = time;
    return *this;
  }
  Item &AllDay() {
    allDay = true;
    return *this;
  }
  // Left without a description, the zone has no name of its own and is shown by its offsets.
  Item &Struct(std::string bytes, std::string text = {}) {
    zoneStruct = std::move(bytes);
    description = std::move(text);
    return *this;
  }
  // One definition alone, or the same one twice, gives a single "Time zone:" line; two different
  // ones give a line each for start and end.
  Item &Zones(std::string from, std::string to = {}) {
    startZone = std::move(from);
    endZone = std::move(to);
    return *this;
  }
  Item &Voting(std::string stream, std::string chosen = {}) {
    verbs = std::move(stream);
    response = std::move(chosen);
    return *this;
  }
};

// The item's storage, with room for `attachments` attachments.
StorageNode Build(const Item &item, uint32_t attachments = 0) {
  // Turns an item into the tree that WriteTree puts on disk: the properties first, then the map
  // that gives the ids from 0x8000 up their meaning. The message itself uses Properties(32), while
  // the recipient and attachment storages in this file use Properties(8).
  StorageNode root;
  Properties props(32);
  // The counts are recipients, then attachments. They only announce the attachments; the caller
  // adds each storage to the returned tree itself.
  props.Counts(0, attachments).String(0x001A001E, item.messageClass).String(0x0037001E, "Stand-up");
  if (item.created != 0) props.Time(0x30070040, item.created);
  if (item.start != 0) props.Time(0x80000040, item.start);
  if (item.end != 0) props.Time(0x80010040, item.end);
  if (item.allDay) props.Bool(0x8002000B, true);
  // The upper half of a tag is the property's id and the lower half its type, 0x0102 for binary.
  // The pointers lead into `item`, which outlives this table.
  const std::pair<uint32_t, const std::string *> binaries[] = {
      {0x80040102, &item.recurrence}, {0x80050102, &item.zoneStruct}, {0x80070102, &item.startZone},
      {0x80080102, &item.endZone},    {0x80090102, &item.verbs},
  };
  for (const auto &[tag, bytes] : binaries) {
    if (!bytes->empty()) props.Binary(tag, *bytes);
  }
  if (!item.description.empty()) props.String(0x8006001E, item.description);
  if (!item.response.empty()) props.String(0x800A001E, item.response);
  props.Into(root);
  // Ids are given by position: the entry at index i names property 0x8000 + i. So 0x80040102 is
  // entry 4, 0x8216, and 0x800A001E is the last, 0x8524. Entry 3 has no property here but keeps
  // the later ones in place; inserting or dropping an entry would shift each tag after it.
  viewertest::NamedMap(root, {{0x02, 0x820D},
                              {0x02, 0x820E},
                              {0x02, 0x8215},
                              {0x02, 0x8232},
                              {0x02, 0x8216},
                              {0x02, 0x8233},
                              {0x02, 0x8234},
                              {0x02, 0x825E},
                              {0x02, 0x825F},
                              {0x08, 0x8520},
                              {0x08, 0x8524}});
  return root;
}

class ItemFieldsTest : public viewertest::WithFilter<> {
 protected:
  // The render of `item`, and its notices.
  std::string Render(const Item &item, Format format, std::vector<std::string> *notices = nullptr,
                     bool classic = false) {
    // Every call writes the same file again, so a test can render many items one after another.
    // The checks are EXPECT and not ASSERT because ASSERT cannot be used in a function that
    // returns a value.
    const std::string path = dir_.File("item.msg");
    EXPECT_TRUE(viewertest::WriteTree(path, Build(item)));
    StringSink sink;
    msgview::Error error;
    msgview::Diagnostics details;
    RenderOptions options{format, "item.msg"};
    options.classic = classic;
    EXPECT_TRUE(RenderMessage(*filter_, path, options, sink, &error, &details)) << error;
    // Earlier contents are dropped, so one vector can serve several renders and still hold the
    // notices of the last one only.
    if (notices != nullptr) {
      notices->clear();
      for (const auto &line : details.lines) notices->push_back(line.text);
    }
    return sink.str();
  }

  TempDir dir_;
};

// The times of an item in the zone it stores, daylight saving by date; an
// item without one in UTC; an all-day event's days unchanged.
TEST_F(ItemFieldsTest, TimesInTheItemsOwnZone) {
  // 2024-03-31: Europe's clocks go forward at 01:00 UTC.
  const uint64_t beforeSwitch = FileTime(2024, 3, 31, 0, 30);
  // One hour after beforeSwitch but two hours later on a European clock: 00:30 UTC is 01:30 at
  // UTC+1, 01:30 UTC is 03:30 at UTC+2. A zone applied with a single offset would fail one of the
  // two.
  const uint64_t afterSwitch = FileTime(2024, 3, 31, 1, 30);
  struct Case {
    const char *name;
    Item item;
    std::string expected;
    std::vector<std::string> notices;
  };
  // The order of preference is the definition, the struct, then UTC. The all-day event runs from
  // 23:00 UTC to 22:00 UTC the next day, which is midnight to midnight in Europe across the
  // switch, so only dates appear. The definition for the 23-letter key has a header of 8 + 46 + 2
  // = 56 bytes; cut at 60, it leaves the 4 bytes its notice reports.
  const std::vector<Case> cases = {
      {"a definition, both sides of the switch",
       Item()
           .Times(beforeSwitch, afterSwitch)
           .Created(FileTime(2024, 1, 15, 12, 0))
           .Zones(Definition("W. Europe Standard Time", kWestEurope)),
       "Created:\tMon, 15 Jan 2024 13:00 (UTC+01:00)\n"
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 01:30 (UTC+01:00)\n"
       "End:\tSun, 31 Mar 2024 03:30 (UTC+02:00)\n"
       "Time zone:\tW. Europe Standard Time\n",
       {}},
      {"the end in a zone of its own",
       Item()
           .Times(beforeSwitch, afterSwitch)
           .Zones(Definition("W. Europe Standard Time", kWestEurope),
                  Definition("GMT Standard Time", kGmt)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 01:30 (UTC+01:00)\n"
       "End:\tSun, 31 Mar 2024 02:30 (UTC+01:00)\n"
       "Start time zone:\tW. Europe Standard Time\n"
       "End time zone:\tGMT Standard Time\n",
       {}},
      {"the same end zone is one zone",
       Item()
           .Times(beforeSwitch)
           .Zones(Definition("Tokyo Standard Time", kTokyo),
                  Definition("Tokyo Standard Time", kTokyo)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 09:30 (UTC+09:00)\n"
       "Time zone:\tTokyo Standard Time\n",
       {}},
      {"the struct and its description",
       Item()
           .Times(FileTime(2024, 7, 1, 8, 0))
           .Struct(ZoneStruct(kWestEurope), "(UTC+01:00) Amsterdam, Berlin"),
       "Subject:\tStand-up\n"
       "Start:\tMon, 1 Jul 2024 10:00 (UTC+02:00)\n"
       "Time zone:\t(UTC+01:00) Amsterdam, Berlin\n",
       {}},
      {"a struct without its description is named by its offsets",
       Item().Times(FileTime(2024, 12, 1, 8, 0)).Struct(ZoneStruct(kGmt)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 1 Dec 2024 08:00 (UTC+00:00)\n"
       "Time zone:\tUTC+00:00, daylight saving UTC+01:00\n",
       {}},
      {"no zone: UTC",
       Item().Times(beforeSwitch, afterSwitch),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 00:30 (UTC)\n"
       "End:\tSun, 31 Mar 2024 01:30 (UTC)\n",
       {}},
      {"an ordinary mail stores none",
       Item().Class("IPM.Note").Created(FileTime(2024, 7, 1, 8, 0)),
       "Created:\tMon, 1 Jul 2024 08:00 (UTC)\n"
       "Subject:\tStand-up\n",
       {}},
      {"an all-day event is days",
       Item()
           .Times(FileTime(2024, 3, 30, 23, 0), FileTime(2024, 3, 31, 22, 0))
           .AllDay()
           .Struct(ZoneStruct(kWestEurope))
           .Zones(Definition("W. Europe Standard Time", kWestEurope)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024\n"
       "End:\tMon, 1 Apr 2024\n"
       "All day:\tYes\n"
       "Time zone:\tW. Europe Standard Time\n",
       {}},
      {"a damaged definition: the struct",
       Item()
           .Times(beforeSwitch)
           .Struct(ZoneStruct(kTokyo))
           .Zones(Definition("W. Europe Standard Time", kWestEurope).substr(0, 60)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 09:30 (UTC+09:00)\n"
       "Time zone:\tUTC+09:00\n",
       {"zone definition: 1 rules declared, with 4 bytes left"}},
      {"a damaged zone and nothing else: UTC",
       Item().Times(beforeSwitch).Struct(ZoneStruct(kTokyo).substr(0, 40)),
       "Subject:\tStand-up\n"
       "Start:\tSun, 31 Mar 2024 00:30 (UTC)\n",
       {"time zone: 40 bytes, not 48"}},
  };
  // The whole text is compared, so a field too many fails as well as a wrong one, and so does a
  // notice that was not expected.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notices;
    EXPECT_EQ(Render(c.item, Format::kText, &notices), c.expected);
    EXPECT_EQ(notices, c.notices);
  }
}

// Each frequency of a recurrence as people read it, its deleted and
// modified occurrences named, placed after the appointment's own lines.
TEST_F(ItemFieldsTest, RecurrenceReadForPeople) {
  struct Case {
    const char *name;
    std::string recurrence;
    std::string expected;  // the fields after End
  };
  // A Monday, and the first day of several of the patterns.
  const uint32_t jan6 = Minutes1601(2020, 1, 6);
  // In the weekly case 20 January is both deleted and modified, so only 3 February is listed as
  // deleted. The yearly patterns store no month; "15 March" and "of November" can only come from
  // the dates of the series. A daily frequency with the weekly type and mask 0x3E reads as "every
  // weekday".
  const std::vector<Case> cases = {
      {"daily, with deleted dates", kEveryThreeDays,
       "Recurrence pattern:\tevery 3 days, from Thu, 7 Apr 2011, until Wed, 4 May 2011\n"
       "Deleted occurrences:\tTue, 19 Apr 2011; Fri, 22 Apr 2011\n"},
      {"every weekday", Recurrence({0x200A, 1, 1, {0x3E}, 0x2023, 10, 1, {}, {}, jan6, 0x5AE980DF}),
       "Recurrence pattern:\tevery weekday, from Mon, 6 Jan 2020, no end date\n"},
      {"weekly, one occurrence moved",
       Recurrence({0x200B,
                   1,
                   2,
                   {0x0A},
                   0x2022,
                   10,
                   1,
                   {Minutes1601(2020, 1, 20), Minutes1601(2020, 2, 3)},
                   {Minutes1601(2020, 1, 20)},
                   jan6,
                   Minutes1601(2020, 3, 4)}),
       "Recurrence pattern:\tevery 2 weeks on Monday and Wednesday, from Mon, 6 Jan 2020, 10 "
       "times\n"
       "Deleted occurrences:\tMon, 3 Feb 2020\n"
       "Modified occurrences:\tMon, 20 Jan 2020\n"},
      {"monthly on a day",
       Recurrence({0x200C,
                   2,
                   3,
                   {15},
                   0x2021,
                   4,
                   0,
                   {},
                   {},
                   Minutes1601(2020, 1, 15),
                   Minutes1601(2020, 10, 15)}),
       "Recurrence pattern:\tevery 3 months on day 15, from Wed, 15 Jan 2020, until Thu, 15 Oct "
       "2020\n"},
      {"monthly on the last weekday",
       Recurrence({0x200C,
                   3,
                   1,
                   {0x3E, 5},
                   0x2022,
                   6,
                   1,
                   {},
                   {},
                   Minutes1601(2024, 1, 1),
                   Minutes1601(2024, 6, 28)}),
       "Recurrence pattern:\tevery month on the last weekday, from Mon, 1 Jan 2024, 6 times\n"},
      {"yearly on a day",
       Recurrence(
           {0x200D, 2, 12, {15}, 0x2023, 10, 0, {}, {}, Minutes1601(2021, 3, 15), 0x5AE980DF}),
       "Recurrence pattern:\tevery year on 15 March, from Mon, 15 Mar 2021, no end date\n"},
      {"every second year on the second Tuesday",
       Recurrence({0x200D,
                   3,
                   24,
                   {0x04, 2},
                   0x2022,
                   1,
                   0,
                   {},
                   {},
                   Minutes1601(2021, 11, 9),
                   Minutes1601(2021, 11, 9)}),
       "Recurrence pattern:\tevery 2 years on the second Tuesday of November, from Tue, 9 Nov "
       "2021, once\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Item item;
    // The start is the same for all cases and independent of the pattern's first day, so the lines
    // before the expected fields stay constant even for a series that begins in 2011 or 2024.
    item.start = FileTime(2020, 1, 6, 9, 0);
    item.recurrence = c.recurrence;
    std::vector<std::string> notices;
    EXPECT_EQ(Render(item, Format::kText, &notices),
              "Subject:\tStand-up\nStart:\tMon, 6 Jan 2020 09:00 (UTC)\n" + c.expected);
    // front() is evaluated only when the check fails, and then there is at least one notice; on an
    // empty vector it would be undefined.
    EXPECT_TRUE(notices.empty()) << notices.front();
  }

  // Beyond its bounds: many deleted dates are counted, a cut pattern gives
  // no field and a notice.
  std::vector<uint32_t> many;
  // Forty days in a row, 1440 minutes apart. The text lists 32 of them, 6 January to 6 February,
  // and counts the other 8.
  for (uint32_t day = 0; day < 40; ++day) many.push_back(Minutes1601(2020, 1, 6) + day * 1440);
  Item item;
  // Type 0 has no values of its own, hence the empty list.
  item.recurrence = Recurrence({0x200A, 0, 1440, {}, 0x2023, 0, 0, many, {}, jan6, 0x5AE980DF});
  const std::string text = Render(item, Format::kText);
  EXPECT_NE(text.find("Deleted occurrences:\tMon, 6 Jan 2020; Tue, 7 Jan 2020; "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("; Thu, 6 Feb 2020; and 8 more\n"), std::string::npos) << text;
  std::vector<std::string> notices;
  // A daily pattern has 22 fixed bytes, 12 for end type, count and first day, and 4 for the number
  // of deleted dates. That makes 38, so a cut at 40 leaves 2 bytes where two dates of 4 bytes
  // should follow. The item has no start, so only the subject remains.
  item.recurrence = kEveryThreeDays.substr(0, 40);
  EXPECT_EQ(Render(item, Format::kText, &notices), "Subject:\tStand-up\n");
  EXPECT_EQ(notices, std::vector<std::string>{
                         "recurrence: 2 deleted instance dates declared, with 2 bytes left"});
}

}  // namespace

namespace {

// The voting buttons and the one chosen, in a note; a damaged verb stream
// gives no options and a notice, the answer stays.
TEST_F(ItemFieldsTest, VotingOptionsAndTheResponse) {
  std::vector<std::string> notices;
  const Item voting = Item().Class("IPM.Note").Voting(Options({"Yes", "No", "Maybe"}), "Maybe");
  EXPECT_EQ(Render(voting, Format::kText, &notices),
            "Subject:\tStand-up\n"
            "Voting options:\tYes; No; Maybe\n"
            "Voting response:\tMaybe\n");
  EXPECT_TRUE(notices.empty());

  Item cut = voting;
  // The cut falls inside the first record: 6 bytes of header, 4 of the record's first field, 4 for
  // "Yes" with its length, 1 for the next length and 5 letters of the message class.
  cut.verbs = cut.verbs.substr(0, 20);
  EXPECT_EQ(Render(cut, Format::kText, &notices),
            "Subject:\tStand-up\n"
            "Voting response:\tMaybe\n");
  // An ASSERT, since the next line reads the first element and must not run on an empty vector.
  ASSERT_EQ(notices.size(), 1u);
  // rfind from position 0 finds only a match at the very start, so this tests the prefix and
  // leaves the rest of the wording open.
  EXPECT_EQ(notices[0].rfind("verb stream: ", 0), 0u) << notices[0];
}

// html: the same fields as rows, after the appointment's lines, the times
// in the item's zone; a name the item stores is escaped.
TEST_F(ItemFieldsTest, HtmlRowsInTheirPlace) {
  Item item = Item()
                  .Times(FileTime(2024, 7, 1, 8, 0), FileTime(2024, 7, 1, 9, 0))
                  .Created(FileTime(2024, 1, 15, 12, 0))
                  .Zones(Definition("<b>Europe</b>", kWestEurope))
                  .Voting(Options({"Yes", "No"}), "No");
  // Item has no setter for the recurrence, so it is assigned after the chain.
  item.recurrence = kEveryThreeDays;
  const std::string html = Render(item, Format::kHtml);
  const std::size_t table = html.find("<table class=\"fields\">\n");
  // Must stop the test here: substr with npos as its start would throw.
  ASSERT_NE(table, std::string::npos) << html;
  // The closing tag is searched from the beginning of the page, so the fields must be its first
  // table. The tag itself is left out, which is why the expected text ends with the last row.
  EXPECT_EQ(html.substr(table, html.find("</table>") - table),
            "<table class=\"fields\">\n"
            "<tr><th>Created</th><td>Mon, 15 Jan 2024 13:00 (UTC+01:00)</td></tr>\n"
            "<tr><th>Subject</th><td>Stand-up</td></tr>\n"
            "<tr><th>Start</th><td>Mon, 1 Jul 2024 10:00 (UTC+02:00)</td></tr>\n"
            "<tr><th>End</th><td>Mon, 1 Jul 2024 11:00 (UTC+02:00)</td></tr>\n"
            "<tr><th>Recurrence pattern</th><td>every 3 days, from Thu, 7 Apr 2011, until Wed, 4 "
            "May 2011</td></tr>\n"
            "<tr><th>Deleted occurrences</th><td>Tue, 19 Apr 2011; Fri, 22 Apr 2011</td></tr>\n"
            "<tr><th>Time zone</th><td>&lt;b&gt;Europe&lt;/b&gt;</td></tr>\n"
            "<tr><th>Voting options</th><td>Yes; No</td></tr>\n"
            "<tr><th>Voting response</th><td>No</td></tr>\n");

  // The classic rendering knows none of it.
  EXPECT_EQ(Render(item, Format::kText, nullptr, true), "Subject:\tStand-up\n");
}

// An item whose header is held for its zone and whose Exchange parties wait
// for their addresses: the sender before the times (the transport headers
// give its address), an attendee after them (nothing gives one), and both
// texts and times in their places, in text and in html.
TEST_F(ItemFieldsTest, ExchangePartiesInAHeaderHeldForItsZone) {
  // Built by hand because Build writes neither a sender nor a recipient.
  StorageNode root;
  Properties(32)
      .Counts(1, 0)
      .String(0x001A001E, "IPM.Appointment")
      .String(0x0037001E, "Stand-up")
      .String(0x0C1A001E, "Bob Jones")
      .String(0x0C1E001E, "EX")
      .String(0x0C1F001E, "/O=EX/CN=BOB")
      .String(0x007D001E, "From: \"Bob Jones\" <bob@example.com>\r\n")
      .Time(0x80000040, FileTime(2024, 7, 1, 8, 0))
      .Time(0x80010040, FileTime(2024, 7, 1, 9, 0))
      .Binary(0x80070102, Definition("W. Europe Standard Time", kWestEurope))
      .Into(root);
  // The one recipient, of type 1, matching the count of 1 above. It holds an Exchange address and
  // nothing else, so the text has to fall back to that, and it is expected twice, under "To" and
  // under "Required".
  Properties(8)
      .Int32(0x0C150003, 1)
      .String(0x3001001E, "Dan Brown")
      .String(0x3002001E, "EX")
      .String(0x3003001E, "/O=EX/CN=DAN")
      .Into(root.Sub("__recip_version1.0_#00000000"));
  // The first eight entries of the map in Build, enough for 0x8007, the highest id used here.
  viewertest::NamedMap(root, {{0x02, 0x820D},
                              {0x02, 0x820E},
                              {0x02, 0x8215},
                              {0x02, 0x8232},
                              {0x02, 0x8216},
                              {0x02, 0x8233},
                              {0x02, 0x8234},
                              {0x02, 0x825E}});
  const std::string path = dir_.File("held.msg");
  ASSERT_TRUE(viewertest::WriteTree(path, root));
  const auto render = [&](Format format) {
    StringSink sink;
    msgview::Error error;
    EXPECT_TRUE(RenderMessage(*filter_, path, RenderOptions{format, "held.msg"}, sink, &error))
        << error;
    return sink.str();
  };
  EXPECT_EQ(render(Format::kText),
            "From:\tBob Jones <bob@example.com>\n"
            "To:\tDan Brown (Exchange: /O=EX/CN=DAN)\n"
            "Subject:\tStand-up\n"
            "Start:\tMon, 1 Jul 2024 10:00 (UTC+02:00)\n"
            "End:\tMon, 1 Jul 2024 11:00 (UTC+02:00)\n"
            "Time zone:\tW. Europe Standard Time\n"
            "Required:\tDan Brown (Exchange: /O=EX/CN=DAN)\n");
  const std::string html = render(Format::kHtml);
  const std::size_t table = html.find("<table class=\"fields\">\n");
  ASSERT_NE(table, std::string::npos) << html;
  EXPECT_EQ(html.substr(table, html.find("</table>") - table),
            "<table class=\"fields\">\n"
            "<tr><th>From</th><td>Bob Jones &lt;bob@example.com&gt;</td></tr>\n"
            "<tr><th>To</th><td>Dan Brown (Exchange: /O=EX/CN=DAN)</td></tr>\n"
            "<tr><th>Subject</th><td>Stand-up</td></tr>\n"
            "<tr><th>Start</th><td>Mon, 1 Jul 2024 10:00 (UTC+02:00)</td></tr>\n"
            "<tr><th>End</th><td>Mon, 1 Jul 2024 11:00 (UTC+02:00)</td></tr>\n"
            "<tr><th>Time zone</th><td>W. Europe Standard Time</td></tr>\n"
            "<tr><th>Required</th><td>Dan Brown (Exchange: /O=EX/CN=DAN)</td></tr>\n");
}

// The fields go after the appointment's last line, before the lines that
// follow it, and the header held for them is the same however the host
// pages it.
TEST_F(ItemFieldsTest, FieldsAfterTheAppointmentsLinesInEveryPage) {
  // Announces one attachment, whose storage is added right below; its line is the one that must
  // come after the time zone.
  StorageNode root = Build(Item()
                               .Times(FileTime(2024, 7, 1, 8, 0))
                               .Zones(Definition("W. Europe Standard Time", kWestEurope)),
                           1);
  Properties(8)
      .Int32(0x37050003, 1)
      .String(0x3707001E, "agenda.txt")
      .Binary(0x37010102, "12345")
      .Into(root.Sub("__attach_version1.0_#00000000"));
  const std::string path = dir_.File("paged.msg");
  ASSERT_TRUE(viewertest::WriteTree(path, root));
  const std::string expected =
      "Subject:\tStand-up\n"
      "Start:\tMon, 1 Jul 2024 10:00 (UTC+02:00)\n"
      "Time zone:\tW. Europe Standard Time\n"
      "Attachment:\tagenda.txt (5 bytes)\n";
  StringSink whole;
  msgview::Error error;
  ASSERT_TRUE(RenderMessage(*filter_, path, RenderOptions{Format::kText, "p.msg"}, whole, &error))
      << error;
  EXPECT_EQ(whole.str(), expected);

  StringSink paged;
  auto session =
      msgview::Session::Open(*filter_, path, RenderOptions{Format::kText, "p.msg"}, paged, &error);
  ASSERT_NE(session, nullptr) << error;
  // Every break the session asks about gets the same answer, 1, and the loop below calls Read
  // again until the filter has nothing left.
  session->SetBreakAnswer([](uint32_t) { return 1; });
  session->Section();
  // The state is checked before each read. The limit of 100 turns a filter that never reports its
  // end into a failure instead of an endless loop.
  for (int reads = 0; session->proc()->position.fieldState != VW_EXTENDED_FINISHED; ++reads) {
    ASSERT_LT(reads, 100);
    session->Read();
  }
  // Finish comes before the comparison, as the held header may still have to reach the sink.
  session->Finish();
  EXPECT_EQ(paged.str(), expected);
}

// json: the end's zone where it differs from the start's.
TEST_F(ItemFieldsTest, JsonNamesTheEndZoneWhereItDiffers) {
  // The end uses the key "UTC" with the rules of kGmt, so the two zones differ in name and in
  // offsets. The start's zone has no rules, as Tokyo has no daylight saving, while the end's
  // carries both.
  const std::string json =
      Render(Item()
                 .Times(FileTime(2024, 7, 1, 8, 0))
                 .Zones(Definition("Tokyo Standard Time", kTokyo), Definition("UTC", kGmt)),
             Format::kJson);
  EXPECT_NE(json.find(R"j("time_zone": {"key": "Tokyo Standard Time", "standard_bias": 0, )j"
                      R"j("daylight_bias": 0, "bias": -540, "end": {"key": "UTC", )j"
                      R"j("standard_bias": 0, "daylight_bias": -60, "bias": 0, )j"
                      R"j("standard_rule": {"month": 10, "week": "last", "day_of_week": )j"
                      R"j("sunday", "hour": 2, "minute": 0}, "daylight_rule": {"month": 3, )j"
                      R"j("week": "last", "day_of_week": "sunday", "hour": 1, "minute": 0}}})j"),
            std::string::npos)
      << json;
  const std::string same = Render(Item()
                                      .Times(FileTime(2024, 7, 1, 8, 0))
                                      .Zones(Definition("Tokyo Standard Time", kTokyo),
                                             Definition("Tokyo Standard Time", kTokyo)),
                                  Format::kJson);
  // The brace straight after the bias shows that no "end" was written.
  EXPECT_NE(same.find(R"j("time_zone": {"key": "Tokyo Standard Time", "standard_bias": 0, )j"
                      R"j("daylight_bias": 0, "bias": -540}, )j"),
            std::string::npos)
      << same;
  // JSON keeps the time in UTC whatever the zone; the text view would show 17:00.
  EXPECT_NE(same.find(R"j("start": "2024-07-01T08:00:00Z")j"), std::string::npos) << same;
}

}  // namespace

namespace {

// A header too long to hold goes out as it comes, its times before that in
// UTC; the structures' fields still come, at its end.
TEST_F(ItemFieldsTest, AHeaderBeyondTheBoundShowsItsEarlierTimesInUtc) {
  Item item = Item()
                  .Times(FileTime(2024, 7, 1, 8, 0))
                  .Created(FileTime(2024, 1, 15, 12, 0))
                  .Zones(Definition("W. Europe Standard Time", kWestEurope));
  const std::string path = dir_.File("long.msg");
  StorageNode root = Build(item);
  // Replaces the subject's stream with 2 MiB of text. It has to come after Build, which stores the
  // short subject under the same tag.
  root.streams["__substg1.0_0037001E"] = std::string(1 << 21, 'x');
  ASSERT_TRUE(viewertest::WriteTree(path, root));
  for (const Format format : {Format::kText, Format::kHtml}) {
    SCOPED_TRACE(static_cast<int>(format));
    StringSink sink;
    msgview::Error error;
    ASSERT_TRUE(RenderMessage(*filter_, path, RenderOptions{format, "l.msg"}, sink, &error))
        << error;
    const std::string &out = sink.str();
    const bool text = format == Format::kText;
    // The same time reads 13:00 (UTC+01:00) when the header can be held.
    EXPECT_NE(out.find(text ? "Created:\tMon, 15 Jan 2024 12:00 (UTC)\n"
                            : "<td>Mon, 15 Jan 2024 12:00 (UTC)</td>"),
              std::string::npos);
    EXPECT_NE(out.find(text ? "Start:\tMon, 1 Jul 2024 08:00 (UTC)\n"
                            : "<td>Mon, 1 Jul 2024 08:00 (UTC)</td>"),
              std::string::npos);
    // The text must start a line, and in html the row must be the last before the table closes.
    // Only pieces are searched for, as the whole output holds the long subject.
    EXPECT_NE(out.find(text ? "\nTime zone:\tW. Europe Standard Time\n"
                            : "<tr><th>Time zone</th><td>W. Europe Standard Time</td></tr>\n"
                              "</table>"),
              std::string::npos);
  }
}

// Writes an appointment with every structure as a seed of the host fuzzer;
// run by hand when it needs to change:
//   viewer_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteHostFuzzSeed'
TEST_F(ItemFieldsTest, DISABLED_WriteHostFuzzSeed) {
  // Fills each structure an item can hold, with different zones for start and end and both sides
  // of the March switch.
  Item item = Item()
                  .Times(FileTime(2024, 3, 31, 0, 30), FileTime(2024, 3, 31, 1, 30))
                  .Created(FileTime(2024, 1, 15, 12, 0))
                  .Struct(ZoneStruct(kWestEurope), "(UTC+01:00) Amsterdam, Berlin")
                  .Zones(Definition("W. Europe Standard Time", kWestEurope),
                         Definition("GMT Standard Time", kGmt))
                  .Voting(Options({"Yes", "No", "Maybe"}), "Maybe");
  item.recurrence = kEveryThreeDays;
  // The macro must expand to a string literal, because the path is joined to it at compile time.
  // The file goes into the source tree, not into the test's temporary directory.
  EXPECT_TRUE(viewertest::WriteTree(
      VIEWER_TEST_SOURCE_DIR "/../../fuzz/host/seeds/appointment-zones.msg", Build(item)));
}

}  // namespace
