// The recurrence blob: the format's own example field by field, built
// patterns of each kind, exceptions with each override, the extended
// exceptions, and blobs cut, lying about their counts or holding values no
// pattern has.
#include "calendar/recurrence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "blob.h"

namespace msgview::calendar {
namespace {

using calendar_test::Blob;
using calendar_test::FromHex;
using calendar_test::Minutes1601;
using namespace std::chrono;

// A daily series every three days, 4/7/2011 to 5/4/2011, 8:00-8:30, 4/19
// and 4/22 deleted.
const std::string kExample = FromHex(
    "043004300A2000000000A0050000E010000000000000212000000A0000000000000002000000A0C1DC0C80D2DC0C"
    "00000000207EDC0C0016DD0C0630000009300000E0010000FE01000000000000000000000000");

TEST(Recurrence, TheFormatsExample) {
  // 58 bytes of pattern and 26 of appointment part. Later tests patch this blob at fixed offsets,
  // so its length matters to them too.
  ASSERT_EQ(kExample.size(), 84u);
  const DecodedRecurrence out = DecodeRecurrence(kExample);
  EXPECT_TRUE(out.ok) << out.notice;
  EXPECT_EQ(out.notice, "");
  ASSERT_TRUE(out.pattern);
  const RecurrencePattern &p = *out.pattern;
  EXPECT_EQ(p.writer_version, 0x3004);
  EXPECT_EQ(p.frequency, Frequency::kDaily);
  EXPECT_EQ(p.pattern_type, PatternType::kDay);
  EXPECT_EQ(p.calendar_type, 0);
  EXPECT_EQ(p.first_date_time, 1440u);
  EXPECT_EQ(p.period, 4320u);  // minutes
  // The stored period is in minutes for a day pattern: 4320 / 1440 = 3 days.
  EXPECT_EQ(p.interval, 3u);
  EXPECT_EQ(p.unit, IntervalUnit::kDays);
  EXPECT_EQ(p.sliding_flag, 0u);
  EXPECT_EQ(p.day_mask, 0u);
  EXPECT_EQ(p.end_type, EndType::kOnDate);
  // Every third day from 4/7 to 5/4 makes 10 dates, with the two deleted ones counted.
  EXPECT_EQ(p.occurrence_count, 10u);
  EXPECT_EQ(p.first_day_of_week, 0u);
  EXPECT_EQ(p.deleted, (std::vector<year_month_day>{2011y / April / 19, 2011y / April / 22}));
  EXPECT_TRUE(p.modified.empty());
  EXPECT_EQ(p.start, 2011y / April / 7);
  EXPECT_EQ(p.end, 2011y / May / 4);
  ASSERT_TRUE(out.appointment);
  EXPECT_EQ(out.appointment->writer_version, 0x3009u);
  // Offsets are minutes from midnight: 480 is 8:00 and 510 is 8:30.
  EXPECT_EQ(out.appointment->start_offset, 8h);
  EXPECT_EQ(out.appointment->end_offset, 8h + 30min);
  EXPECT_TRUE(out.appointment->exceptions.empty());
}

// A RecurrencePattern: the header, `specific` (the pattern type's fields),
// the end, no deleted or modified dates unless given, 2024-01-01 to
// 2024-12-31.
std::string Pattern(std::uint16_t frequency, std::uint16_t type, std::uint32_t period,
                    const Blob &specific, std::uint32_t end_type, std::uint32_t count,
                    const std::vector<std::uint32_t> &deleted = {},
                    const std::vector<std::uint32_t> &modified = {}) {
  Blob b;
  // These fields take 22 bytes, so the pattern type's own fields start at offset 22. Both versions
  // come first, and the zero after the type is the calendar type.
  b.U16(0x3004).U16(0x3004).U16(frequency).U16(type).U16(0).U32(0).U32(period).U32(0);
  // The 1 is the first day of the week, which differs from the 0 in kExample so that a decoder
  // leaving the field unread would be noticed.
  b.Raw(specific.bytes()).U32(end_type).U32(count).U32(1);
  // The count is taken from the list, so it agrees with the dates here. Tests that need a false
  // count overwrite it afterwards.
  b.U32(static_cast<std::uint32_t>(deleted.size()));
  for (const std::uint32_t d : deleted) b.U32(d);
  b.U32(static_cast<std::uint32_t>(modified.size()));
  for (const std::uint32_t m : modified) b.U32(m);
  // With no dates and no specific fields the pattern is 50 bytes long. The tests on counts and
  // cuts rely on these sizes.
  b.U32(Minutes1601(2024, 1, 1)).U32(Minutes1601(2024, 12, 31));
  return b.bytes();
}

// The appointment part: 9:00-10:00, `exceptions` (their ExceptionInfo
// records), then `extended` after the first reserved block.
std::string Appointment(std::uint32_t writer, std::uint16_t count, const Blob &exceptions = {},
                        const Blob &extended = {}) {
  Blob b;
  // 540 and 600 are minutes from midnight. `count` is written as given and not checked against
  // `exceptions`, which lets a test declare more records than it supplies.
  b.U32(0x3006).U32(writer).U32(540).U32(600).U16(count).Raw(exceptions.bytes());
  // Each zero is the size of an empty reserved block, one before and one after the extended
  // exceptions. Without exceptions these 8 bytes are all that follows the 18-byte header.
  b.U32(0).Raw(extended.bytes()).U32(0);
  return b.bytes();
}

TEST(Recurrence, EachKindOfPattern) {
  struct Case {
    const char *what;
    std::string blob;
    Frequency frequency;
    PatternType type;
    // The stored period is reduced to the largest unit that divides it. A yearly period of 24
    // months becomes 2 years, but 18 stays 18 months, and a daily period of 90 minutes stays in
    // minutes because it is not a whole number of days.
    std::uint32_t interval;
    IntervalUnit unit;
    // Bit 0 is Sunday and bit 6 Saturday. 0x2A has bits 1, 3 and 5 set, for Monday, Wednesday and
    // Friday; 0x3E is Monday to Friday.
    std::uint32_t day_mask;
    // Zero for the patterns that store no day. The month-end patterns keep the number they store,
    // 31 or 30 here.
    std::uint32_t day_of_month;
    // 1 to 4 count from the start of the month, and 5 means the last one. Zero where the pattern
    // has no such field.
    std::uint32_t nth;
    // Both 0x2023 and 0xFFFFFFFF have to decode as kNever.
    EndType end;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"every 2 weeks on Mon, Wed, Fri, 10 times",
       Pattern(0x200B, 1, 2, Blob().U32(0x2A), 0x2022, 10), Frequency::kWeekly, PatternType::kWeek,
       2, IntervalUnit::kWeeks, 0x2A, 0, 0, EndType::kAfterCount, 10},
      {"every weekday (daily, as a week pattern)",
       Pattern(0x200A, 1, 1, Blob().U32(0x3E), 0x2023, 0), Frequency::kDaily, PatternType::kWeek, 1,
       IntervalUnit::kWeeks, 0x3E, 0, 0, EndType::kNever, 0},
      {"every 90 minutes", Pattern(0x200A, 0, 90, Blob(), 0x2023, 0), Frequency::kDaily,
       PatternType::kDay, 90, IntervalUnit::kMinutes, 0, 0, 0, EndType::kNever, 0},
      {"the 15th of every 3 months", Pattern(0x200C, 2, 3, Blob().U32(15), 0x2021, 4),
       Frequency::kMonthly, PatternType::kMonth, 3, IntervalUnit::kMonths, 0, 15, 0,
       EndType::kOnDate, 4},
      {"the second Tuesday monthly, never ending",
       Pattern(0x200C, 3, 1, Blob().U32(0x04).U32(2), 0x2023, 0), Frequency::kMonthly,
       PatternType::kMonthNth, 1, IntervalUnit::kMonths, 0x04, 0, 2, EndType::kNever, 0},
      {"the last weekday of the month", Pattern(0x200C, 3, 1, Blob().U32(0x3E).U32(5), 0x2023, 0),
       Frequency::kMonthly, PatternType::kMonthNth, 1, IntervalUnit::kMonths, 0x3E, 0, 5,
       EndType::kNever, 0},
      {"the month's end", Pattern(0x200C, 4, 1, Blob().U32(31), 0x2023, 0), Frequency::kMonthly,
       PatternType::kMonthEnd, 1, IntervalUnit::kMonths, 0, 31, 0, EndType::kNever, 0},
      {"every year on 15 March, never (0xFFFFFFFF)",
       Pattern(0x200D, 2, 12, Blob().U32(15), 0xFFFFFFFF, 0), Frequency::kYearly,
       PatternType::kMonth, 1, IntervalUnit::kYears, 0, 15, 0, EndType::kNever, 0},
      {"every 2 years on the last Sunday", Pattern(0x200D, 3, 24, Blob().U32(1).U32(5), 0x2022, 5),
       Frequency::kYearly, PatternType::kMonthNth, 2, IntervalUnit::kYears, 1, 0, 5,
       EndType::kAfterCount, 5},
      {"every 18 months, as a yearly pattern", Pattern(0x200D, 2, 18, Blob().U32(1), 0x2023, 0),
       Frequency::kYearly, PatternType::kMonth, 18, IntervalUnit::kMonths, 0, 1, 0, EndType::kNever,
       0},
      {"Hijri: the first Friday", Pattern(0x200C, 0x0B, 1, Blob().U32(0x20).U32(1), 0x2023, 0),
       Frequency::kMonthly, PatternType::kHijriMonthNth, 1, IntervalUnit::kMonths, 0x20, 0, 1,
       EndType::kNever, 0},
      {"Hijri: the month's end", Pattern(0x200C, 0x0C, 1, Blob().U32(30), 0x2023, 0),
       Frequency::kMonthly, PatternType::kHijriMonthEnd, 1, IntervalUnit::kMonths, 0, 30, 0,
       EndType::kNever, 0},
  };
  for (const Case &c : cases) {
    // A task's pattern alone, and the same with an appointment part.
    for (const std::string &blob : {c.blob, c.blob + Appointment(0x3008, 0)}) {
      const DecodedRecurrence out = DecodeRecurrence(blob);
      EXPECT_TRUE(out.ok) << c.what << ": " << out.notice;
      // Has to stop the test on failure, since the next line dereferences the pattern.
      ASSERT_TRUE(out.pattern) << c.what;
      const RecurrencePattern &p = *out.pattern;
      EXPECT_EQ(p.frequency, c.frequency) << c.what;
      EXPECT_EQ(p.pattern_type, c.type) << c.what;
      EXPECT_EQ(p.interval, c.interval) << c.what;
      EXPECT_EQ(p.unit, c.unit) << c.what;
      EXPECT_EQ(p.day_mask, c.day_mask) << c.what;
      EXPECT_EQ(p.day_of_month, c.day_of_month) << c.what;
      EXPECT_EQ(p.nth, c.nth) << c.what;
      EXPECT_EQ(p.end_type, c.end) << c.what;
      EXPECT_EQ(p.occurrence_count, c.count) << c.what;
      EXPECT_EQ(p.first_day_of_week, 1u) << c.what;
      EXPECT_EQ(p.start, 2024y / January / 1) << c.what;
      EXPECT_EQ(p.end, 2024y / December / 31) << c.what;
      // Only the longer blob of the two has an appointment part. A blob that ends right after the
      // pattern is complete, not cut.
      EXPECT_EQ(out.appointment.has_value(), blob.size() > c.blob.size()) << c.what;
    }
  }
}

// The pattern lists one modified date while the appointment part declares no exceptions, and
// decoding still succeeds: the two counts are not held against each other. 29 February checks that
// a leap day survives the conversion from minutes.
TEST(Recurrence, DeletedAndModifiedDates) {
  const std::string blob =
      Pattern(0x200A, 0, 1440, Blob(), 0x2022, 30,
              {Minutes1601(2024, 1, 3), Minutes1601(2024, 2, 29)}, {Minutes1601(2024, 1, 5)}) +
      Appointment(0x3009, 0);
  const DecodedRecurrence out = DecodeRecurrence(blob);
  EXPECT_TRUE(out.ok) << out.notice;
  ASSERT_TRUE(out.pattern);
  EXPECT_EQ(out.pattern->deleted,
            (std::vector<year_month_day>{2024y / January / 3, 2024y / February / 29}));
  EXPECT_EQ(out.pattern->modified, (std::vector<year_month_day>{2024y / January / 5}));
}

// An ExceptionInfo: on 2024-01-10, moved to 14:00-15:00, with `fields`
// after the flags.
Blob ExceptionInfo(std::uint16_t flags, const Blob &fields = {}) {
  Blob b;
  b.U32(Minutes1601(2024, 1, 10, 14)).U32(Minutes1601(2024, 1, 10, 15));
  // The original start is 9:00, the series' own start time, while the two times before it give the
  // moved slot.
  b.U32(Minutes1601(2024, 1, 10, 9)).U16(flags).Raw(fields.bytes());
  return b;
}

// 50 bytes long, a size that the offsets and byte counts in the expected notices below include.
const std::string kDaily = Pattern(0x200A, 0, 1440, Blob(), 0x2023, 0);

TEST(Recurrence, EachOverrideFlagReadsItsFieldOnly) {
  struct Case {
    std::uint16_t flag;
    Blob field;
  };
  // An 8-bit text has two lengths in front, the first one greater than the second: "Lunch" is
  // stored as 6, 5 and then its five characters. The body flag has no field in this record, so its
  // blob is empty.
  const Case cases[] = {
      {kOverrideSubject, Blob().U16(6).U16(5).Raw("Lunch")},
      {kOverrideMeetingType, Blob().U32(3)},
      {kOverrideReminderDelta, Blob().U32(15)},
      {kOverrideReminderSet, Blob().U32(1)},
      {kOverrideLocation, Blob().U16(7).U16(6).Raw("Room 1")},
      {kOverrideBusyStatus, Blob().U32(2)},
      {kOverrideAttachment, Blob().U32(1)},
      {kOverrideSubType, Blob().U32(1)},
      {kOverrideColour, Blob().U32(4)},
      {kOverrideBody, Blob()},
  };
  for (const Case &c : cases) {
    // A second exception after the first: a field read at the wrong length
    // would misplace it.
    Blob exceptions = ExceptionInfo(c.flag, c.field);
    exceptions.Raw(ExceptionInfo(kOverrideBusyStatus, Blob().U32(3)).bytes());
    // Writer 0x3008: an ExtendedException without a ChangeHighlight each,
    // with the texts of the first where it overrides one.
    Blob extended;
    // Size of the first exception's reserved block, which is empty.
    extended.U32(0);
    // Dates and texts are present only if the exception overrides its subject or location. For any
    // other flag the record ends with the empty block, and extra bytes here would be taken for the
    // next exception.
    if ((c.flag & (kOverrideSubject | kOverrideLocation)) != 0) {
      extended.U32(Minutes1601(2024, 1, 10, 14)).U32(Minutes1601(2024, 1, 10, 15));
      // One text is enough, since each case sets a single flag. The 1 counts UTF-16 units, and the
      // closing zero is the size of the reserved block after the texts.
      extended.U32(Minutes1601(2024, 1, 10, 9)).U16(1).Utf16("L").U32(0);
    }
    // The second exception changes only the busy status, so its extended record is just an empty
    // reserved block.
    extended.U32(0);
    const DecodedRecurrence out =
        DecodeRecurrence(kDaily + Appointment(0x3008, 2, exceptions, extended));
    EXPECT_TRUE(out.ok) << c.flag << ": " << out.notice;
    ASSERT_TRUE(out.appointment) << c.flag;
    // The checks below index both exceptions, so the test has to stop here if either is absent.
    ASSERT_EQ(out.appointment->exceptions.size(), 2u) << c.flag;
    const RecurrenceException &e = out.appointment->exceptions[0];
    EXPECT_EQ(e.override_flags, c.flag);
    EXPECT_EQ(e.start, local_days{2024y / January / 10} + 14h) << c.flag;
    EXPECT_EQ(e.end, local_days{2024y / January / 10} + 15h) << c.flag;
    EXPECT_EQ(e.original_start, local_days{2024y / January / 10} + 9h) << c.flag;
    // Gives the expected value for the flag under test and nullopt for the others. Each comparison
    // thus also shows that a field whose flag is clear stays unset.
    const auto value = [&](std::uint16_t flag, std::optional<std::uint32_t> expected) {
      return c.flag == flag ? expected : std::nullopt;
    };
    EXPECT_EQ(e.subject_8bit,
              c.flag == kOverrideSubject ? std::optional<std::string>("Lunch") : std::nullopt);
    EXPECT_EQ(e.meeting_type, value(kOverrideMeetingType, 3));
    EXPECT_EQ(e.reminder_delta, value(kOverrideReminderDelta, 15));
    EXPECT_EQ(e.reminder_set, value(kOverrideReminderSet, 1));
    EXPECT_EQ(e.location_8bit,
              c.flag == kOverrideLocation ? std::optional<std::string>("Room 1") : std::nullopt);
    EXPECT_EQ(e.busy_status, value(kOverrideBusyStatus, 2));
    EXPECT_EQ(e.attachment, value(kOverrideAttachment, 1));
    EXPECT_EQ(e.sub_type, value(kOverrideSubType, 1));
    EXPECT_EQ(e.colour, value(kOverrideColour, 4));
    EXPECT_EQ(e.subject,
              c.flag == kOverrideSubject ? std::optional<std::string>("L") : std::nullopt);
    EXPECT_EQ(e.location,
              c.flag == kOverrideLocation ? std::optional<std::string>("L") : std::nullopt);
    // This value is found only if the first exception's field was consumed at its exact length.
    EXPECT_EQ(out.appointment->exceptions[1].busy_status, 3u) << c.flag;
  }
}

// The two exceptions of ExtendedExceptions(): a subject and location one,
// and a colour one.
Blob TwoExceptions() {
  // The fields follow in the order subject, location, colour. The first record is 14 + 9 + 5 + 4 =
  // 32 bytes and the second 14 + 4 = 18. The location is "?" in the 8-bit text so that it can be
  // told apart from its Unicode form.
  Blob b = ExceptionInfo(kOverrideSubject | kOverrideLocation | kOverrideColour,
                         Blob().U16(6).U16(5).Raw("Lunch").U16(2).U16(1).Raw("?").U32(7));
  b.Raw(ExceptionInfo(kOverrideColour, Blob().U32(2)).bytes());
  return b;
}

TEST(Recurrence, ExtendedExceptionsGiveTheUnicodeTexts) {
  // Writer 0x3009: a ChangeHighlight first (size 8: the value and 4 more
  // bytes), a reserved block of 3 bytes.
  Blob extended;
  // Only the first 4 of the 8 highlight bytes are the value, so the decoder has to step over the
  // rest by the declared size. The non-empty reserved block tests the same for "abc".
  extended.U32(8).U32(0x11).U32(0).U32(3).Raw("abc");
  // The dates repeat those of the ExceptionInfo record, and the texts are accepted only when they
  // agree.
  extended.U32(Minutes1601(2024, 1, 10, 14)).U32(Minutes1601(2024, 1, 10, 15));
  extended.U32(Minutes1601(2024, 1, 10, 9));
  // Lengths count UTF-16 units: U+00C4 is one unit here and two bytes in the UTF-8 result.
  extended.U16(5).Utf16("Lunch").U16(1).U16(0x00C4).U32(0);
  extended.U32(0).U32(0);  // the second: a highlight of size 0, no block, no texts
  const DecodedRecurrence out =
      DecodeRecurrence(kDaily + Appointment(0x3009, 2, TwoExceptions(), extended));
  EXPECT_TRUE(out.ok) << out.notice;
  ASSERT_TRUE(out.appointment);
  ASSERT_EQ(out.appointment->exceptions.size(), 2u);
  const RecurrenceException &first = out.appointment->exceptions[0];
  EXPECT_EQ(first.subject_8bit, "Lunch");
  EXPECT_EQ(first.location_8bit, "?");
  EXPECT_EQ(first.colour, 7u);
  EXPECT_EQ(first.change_highlight, 0x11u);
  EXPECT_EQ(first.subject, "Lunch");
  EXPECT_EQ(first.location, "\xC3\x84");  // U+00C4
  const RecurrenceException &second = out.appointment->exceptions[1];
  EXPECT_EQ(second.colour, 2u);
  // A highlight of size 0 means that there is no value, which is not the same as a value of 0.
  EXPECT_EQ(second.change_highlight, std::nullopt);
  EXPECT_EQ(second.subject, std::nullopt);

  // Writer 0x3008: no ChangeHighlight.
  Blob older;
  older.U32(0);
  older.U32(Minutes1601(2024, 1, 10, 14)).U32(Minutes1601(2024, 1, 10, 15));
  older.U32(Minutes1601(2024, 1, 10, 9)).U16(2).Utf16("Hi").U16(0).U32(0);
  older.U32(0);
  const DecodedRecurrence old_out =
      DecodeRecurrence(kDaily + Appointment(0x3008, 2, TwoExceptions(), older));
  EXPECT_TRUE(old_out.ok) << old_out.notice;
  ASSERT_TRUE(old_out.appointment);
  EXPECT_EQ(old_out.appointment->exceptions[0].subject, "Hi");
  // The location is overridden with an empty text, so the result is an empty string and not
  // nullopt.
  EXPECT_EQ(old_out.appointment->exceptions[0].location, "");
  EXPECT_EQ(old_out.appointment->exceptions[0].change_highlight, std::nullopt);

  // Dates that are not the exception's: a notice, the 8-bit fields kept.
  Blob moved;
  // The sizes are all consistent and only the dates 1, 2 and 3 are wrong, so the notice can come
  // from nothing else.
  moved.U32(0).U32(0).U32(1).U32(2).U32(3).U16(0).U16(0).U32(0).U32(0).U32(0);
  const DecodedRecurrence moved_out =
      DecodeRecurrence(kDaily + Appointment(0x3009, 2, TwoExceptions(), moved));
  EXPECT_FALSE(moved_out.ok);
  EXPECT_EQ(moved_out.notice,
            "recurrence: an extended exception's dates differ from its exception's");
  ASSERT_TRUE(moved_out.appointment);
  EXPECT_EQ(moved_out.appointment->exceptions[0].subject_8bit, "Lunch");
  EXPECT_EQ(moved_out.appointment->exceptions[0].subject, std::nullopt);
}

// Cuts a valid blob at every length short of the whole and checks that each part of the result
// appears only once its last byte is there.
TEST(Recurrence, ACutBlobGivesANoticeAndOnlyWhatWasReadWhole) {
  Blob extended;
  // The highlight size is 4 here, just the value, followed by an empty reserved block.
  extended.U32(4).U32(0x11).U32(0);
  extended.U32(Minutes1601(2024, 1, 10, 14)).U32(Minutes1601(2024, 1, 10, 15));
  extended.U32(Minutes1601(2024, 1, 10, 9));
  extended.U16(5).Utf16("Lunch").U16(1).Utf16("?").U32(0);
  extended.U32(0).U32(0);
  const std::string pattern = Pattern(0x200B, 1, 1, Blob().U32(0x02), 0x2022, 5,
                                      {Minutes1601(2024, 1, 8)}, {Minutes1601(2024, 1, 10)});
  const std::string whole = pattern + Appointment(0x3009, 2, TwoExceptions(), extended);
  // Proves the uncut blob valid, so that each failure in the loop is due to the cut.
  ASSERT_TRUE(DecodeRecurrence(whole).ok) << DecodeRecurrence(whole).notice;
  // The appointment's header is 18 bytes, the second exception 18.
  const std::size_t first_exception_end = pattern.size() + 18 + TwoExceptions().bytes().size() - 18;
  // The pattern is 62 bytes: the basic 50, a day mask and two dates. The appointment header ends
  // at 80, the first exception at 80 + 32 = 112 and the second at 130.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    if (cut == pattern.size()) continue;  // the pattern alone is a task's, and whole
    const DecodedRecurrence out = DecodeRecurrence(whole.substr(0, cut));
    EXPECT_FALSE(out.ok) << cut;
    // A cut shows up in one of two ways: a field runs past the end, or a declared count needs more
    // bytes than remain.
    EXPECT_TRUE(out.notice.starts_with("recurrence: the blob ends at byte ") ||
                out.notice.find(" declared, with ") != std::string::npos)
        << cut << out.notice;
    // From byte 62 on the pattern is complete and is kept, whatever goes wrong in the appointment
    // part.
    EXPECT_EQ(out.pattern.has_value(), cut >= pattern.size()) << cut;
    if (out.pattern) {
      EXPECT_EQ(out.pattern->deleted, (std::vector<year_month_day>{2024y / January / 8}));
      EXPECT_EQ(out.pattern->end, 2024y / December / 31);
    }
    if (out.appointment) {
      EXPECT_EQ(out.appointment->start_offset, 9h) << cut;
      EXPECT_EQ(out.appointment->end_offset, 10h) << cut;
      const auto &exceptions = out.appointment->exceptions;
      // No exceptions for cuts below 112, one from 112 to 129, and two from 130 on, even while the
      // extended part is still cut.
      EXPECT_EQ(exceptions.size(),
                cut < first_exception_end ? 0u : 1u + (cut >= first_exception_end + 18))
          << cut;
      for (const RecurrenceException &e : exceptions) {
        // Colour is the last field of both records, so its presence shows that the exception was
        // read to its end.
        EXPECT_NE(e.colour, std::nullopt) << cut;
      }
    }
  }
}

// A declared count has to be checked against the remaining bytes before space is reserved for it.
TEST(Recurrence, CountsBeyondTheBytesAllocateNothing) {
  struct Case {
    std::string blob;
    std::string notice;
  };
  std::string deleted = Pattern(0x200A, 0, 1440, Blob(), 0x2023, 0);
  // The deleted count sits 12 bytes before the end dates (8) and the
  // modified count (4).
  const std::size_t deleted_at = deleted.size() - 16;
  deleted.replace(deleted_at, 4, "\xFF\xFF\xFF\xFF");
  // The count ends at offset 38, so padding to 100 leaves the 62 bytes named in the notice, far
  // too few for the declared dates.
  deleted.resize(100, '\0');
  std::string modified = Pattern(0x200A, 0, 1440, Blob(), 0x2023, 0);
  // The length 4 is passed because the bytes include zeros, at which a plain C string would end.
  // The count is at offset 38, leaving 8 bytes for the start and end dates.
  modified.replace(modified.size() - 12, 4, "\x00\x00\x00\x40", 4);
  // In the third case the 8 bytes left are the two empty reserved blocks. In the fourth, 50 bytes
  // of pattern, 18 of header, 50 of exceptions and 4 of block size end at byte 122, where the
  // declared block would begin. In the fifth only the last block's 4 bytes remain, fewer than the
  // two sizes an extended exception of writer 0x3009 starts with.
  const Case cases[] = {
      {deleted, "recurrence: 4294967295 deleted instance dates declared, with 62 bytes left"},
      {modified, "recurrence: 1073741824 modified instance dates declared, with 8 bytes left"},
      {kDaily + Appointment(0x3008, 0xFFFF),
       "recurrence: 65535 exceptions declared, with 8 bytes left"},
      {kDaily + Blob().U32(0x3006).U32(0x3009).U32(0).U32(0).U16(2).bytes() +
           TwoExceptions().bytes() + Blob().U32(0xFFFFFFF0).bytes(),
       "recurrence: the blob ends at byte 122, in the first reserved block"},
      {kDaily + Appointment(0x3009, 1, ExceptionInfo(0)),
       "recurrence: 1 extended exceptions declared, with 4 bytes left"},
  };
  for (const Case &c : cases) {
    const DecodedRecurrence out = DecodeRecurrence(c.blob);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.notice, c.notice);
    if (out.appointment) {
      // Looks at the capacity, not the size, since reserving for the declared 65535 would leave
      // the size unchanged and still take the memory.
      EXPECT_LT(out.appointment->exceptions.capacity(), 16u);
    }
  }
}

TEST(Recurrence, ValuesNoPatternHasAreNotices) {
  // Overwrites `size` bytes of kExample, low byte first, without changing its length. The offsets
  // used below are 0 for the reader version, 4 for the frequency, 6 for the pattern type, 22 for
  // the end type, 30 for the first day of the week and 58 for the appointment's reader version.
  const auto with = [](std::size_t at, std::uint32_t value, int size) {
    std::string blob = kExample;
    for (int i = 0; i < size; ++i) blob[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return blob;
  };
  struct Case {
    std::string blob;
    std::string notice;
    // Whether the pattern is still returned: a fault in the appointment part or after the end
    // leaves it in place, one inside the pattern does not.
    bool pattern;
  };
  // In the day mask 0x80 is bit 7, one above Saturday, and gets a different notice from an empty
  // mask. The subject lengths 5 and 5 fail because the first has to be one more than the second.
  const Case cases[] = {
      {with(0, 0x3005, 2), "recurrence: reader version 0x3005, not 0x3004", false},
      {with(4, 0x2009, 2), "recurrence: unknown frequency 0x2009", false},
      {with(6, 0x0005, 2), "recurrence: unknown pattern type 0x0005", false},
      {with(22, 0x2024, 4), "recurrence: unknown end type 0x00002024", false},
      {with(30, 7, 4), "recurrence: first day of the week 7 outside 0 to 6", false},
      {with(58, 0x3007, 4), "recurrence: appointment reader version 0x00003007, not 0x00003006",
       true},
      {kExample + "x", "recurrence: 1 bytes after the end", true},
      {Pattern(0x200C, 2, 1, Blob().U32(0), 0x2023, 0),
       "recurrence: day of the month 0 outside 1 to 31", false},
      {Pattern(0x200C, 3, 1, Blob().U32(4).U32(6), 0x2023, 0),
       "recurrence: week of the month 6 outside 1 to 5", false},
      {Pattern(0x200B, 1, 1, Blob().U32(0x80), 0x2023, 0),
       "recurrence: day mask 0x00000080 names no day", false},
      {Pattern(0x200B, 1, 1, Blob().U32(0), 0x2023, 0), "recurrence: the day mask names no day",
       false},
      {kDaily + Appointment(0x3008, 1,
                            ExceptionInfo(kOverrideSubject, Blob().U16(5).U16(5).Raw("Lunch"))),
       "recurrence: an exception's subject lengths 5 and 5 disagree", true},
  };
  for (const Case &c : cases) {
    const DecodedRecurrence out = DecodeRecurrence(c.blob);
    EXPECT_FALSE(out.ok) << c.notice;
    EXPECT_EQ(out.notice, c.notice);
    EXPECT_EQ(out.pattern.has_value(), c.pattern) << c.notice;
  }
}

TEST(Recurrence, Names) {
  EXPECT_EQ(FrequencyName(Frequency::kYearly), "yearly");
  EXPECT_EQ(PatternTypeName(PatternType::kHijriMonthEnd), "hijri-month-end");
  EXPECT_EQ(PatternTypeName(PatternType::kMonthNth), "month-nth");
  EXPECT_EQ(CalendarTypeName(6), "hijri");
  // A calendar type without a name gives an empty string.
  EXPECT_EQ(CalendarTypeName(0x0D), "");
}

}  // namespace
}  // namespace msgview::calendar
