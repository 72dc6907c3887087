// The recurrence of an appointment (named property 0x8216 of
// PSETID_Appointment, the AppointmentRecurrencePattern), decoded once for
// every output that shows it. Little-endian; dates are minutes since
// 1601-01-01 00:00 local time.
//
// RecurrencePattern: ReaderVersion u16 (0x3004), WriterVersion u16,
// RecurFrequency u16, PatternType u16, CalendarType u16, FirstDateTime u32,
// Period u32, SlidingFlag u32, the pattern type's fields (week: u32 day
// mask; month, month-end: u32 day of month; month-nth: u32 day mask, u32 N;
// day: none), EndType u32, OccurrenceCount u32, FirstDOW u32, the deleted
// and the modified instance dates (u32 count + u32 each), StartDate u32,
// EndDate u32.
//
// The appointment part: ReaderVersion2 u32 (0x3006), WriterVersion2 u32,
// StartTimeOffset u32, EndTimeOffset u32 (minutes after local midnight),
// ExceptionCount u16 and as many ExceptionInfo records, ReservedBlock1Size
// u32 + block, one ExtendedException per exception (a ChangeHighlight
// first from writer 0x3009 on; an older writer's starts at its reserved
// block), ReservedBlock2Size u32 + block.
//
// Every count is checked against the bytes left before anything is
// allocated for it. Decoding stops at the first fault with one notice; what
// it keeps was read whole: the pattern only when all of it was read (a
// pattern without its last deleted date would show an occurrence that is
// gone), the appointment part with the exceptions read whole before the
// fault.
#ifndef MSGVIEW_CALENDAR_RECURRENCE_H
#define MSGVIEW_CALENDAR_RECURRENCE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/bytes.h"

namespace msgview::calendar {

enum class Frequency : std::uint16_t {
  kDaily = 0x200A,
  kWeekly = 0x200B,
  kMonthly = 0x200C,
  kYearly = 0x200D,
};

enum class PatternType : std::uint16_t {
  kDay = 0x0000,
  kWeek = 0x0001,
  kMonth = 0x0002,     // on a day of the month
  kMonthNth = 0x0003,  // on the N-th (5: last) of the days in the mask
  kMonthEnd = 0x0004,  // on the month's last day
  kHijriMonth = 0x000A,
  kHijriMonthNth = 0x000B,
  kHijriMonthEnd = 0x000C,
};

enum class EndType : std::uint8_t {
  kOnDate,      // 0x2021: the series ends on its end date
  kAfterCount,  // 0x2022: after its occurrence count
  kNever,       // 0x2023 or 0xFFFFFFFF
};

// The unit of RecurrencePattern.Period as the pattern reads it.
enum class IntervalUnit : std::uint8_t { kMinutes, kDays, kWeeks, kMonths, kYears };

// Day mask bits: bit 0 Sunday ... bit 6 Saturday.
inline constexpr std::uint32_t kAllDays = 0x7F;

struct RecurrencePattern {
  std::uint16_t writer_version = 0;
  Frequency frequency = Frequency::kDaily;
  PatternType pattern_type = PatternType::kDay;
  std::uint16_t calendar_type = 0;  // 0 the default (Gregorian); see CalendarTypeName
  std::uint32_t first_date_time = 0;
  std::uint32_t period = 0;  // as stored: minutes (daily), weeks (weekly), months
  // Period in its unit, which follows the pattern type: a day pattern in
  // whole days (minutes when not whole), a week pattern in weeks (a daily
  // series on weekdays is one), the others in months, a yearly series' in
  // years (months when not a multiple of 12).
  std::uint32_t interval = 0;
  IntervalUnit unit = IntervalUnit::kDays;
  std::uint32_t sliding_flag = 0;
  std::uint32_t day_mask = 0;      // week and month-nth patterns
  std::uint32_t day_of_month = 0;  // month and month-end patterns (1 to 31)
  std::uint32_t nth = 0;           // month-nth patterns: 1 to 4, 5 the last
  EndType end_type = EndType::kNever;
  std::uint32_t occurrence_count = 0;
  std::uint32_t first_day_of_week = 0;  // 0 Sunday ... 6 Saturday
  std::vector<std::chrono::year_month_day> deleted;
  std::vector<std::chrono::year_month_day> modified;
  std::chrono::year_month_day start;
  std::chrono::year_month_day end;

  bool operator==(const RecurrencePattern &) const = default;
};

// ExceptionInfo.OverrideFlags: which fields an exception overrides.
enum OverrideFlag : std::uint16_t {
  kOverrideSubject = 0x0001,
  kOverrideMeetingType = 0x0002,
  kOverrideReminderDelta = 0x0004,
  kOverrideReminderSet = 0x0008,
  kOverrideLocation = 0x0010,
  kOverrideBusyStatus = 0x0020,
  kOverrideAttachment = 0x0040,
  kOverrideSubType = 0x0080,
  kOverrideColour = 0x0100,
  kOverrideBody = 0x0200,  // an exceptional body: no field in the record
};

// One changed occurrence: its ExceptionInfo and, where the blob has one,
// its ExtendedException. A field is present when its flag is set.
struct RecurrenceException {
  LocalMinutes start;
  LocalMinutes end;
  LocalMinutes original_start;
  std::uint16_t override_flags = 0;
  std::optional<std::string> subject_8bit;  // in the message's code page
  std::optional<std::uint32_t> meeting_type;
  std::optional<std::uint32_t> reminder_delta;  // minutes before the start
  std::optional<std::uint32_t> reminder_set;
  std::optional<std::string> location_8bit;
  std::optional<std::uint32_t> busy_status;
  std::optional<std::uint32_t> attachment;
  std::optional<std::uint32_t> sub_type;  // 1: all day
  std::optional<std::uint32_t> colour;
  // From the ExtendedException (UTF-8 from UTF-16).
  std::optional<std::uint32_t> change_highlight;
  std::optional<std::string> subject;
  std::optional<std::string> location;

  bool operator==(const RecurrenceException &) const = default;
};

struct AppointmentPart {
  std::uint32_t writer_version = 0;
  std::chrono::minutes start_offset{0};  // after local midnight
  std::chrono::minutes end_offset{0};
  std::vector<RecurrenceException> exceptions;

  bool operator==(const AppointmentPart &) const = default;
};

struct DecodedRecurrence {
  bool ok = false;     // every byte decoded, no notice
  std::string notice;  // the first fault, e.g. "recurrence: ..."; empty when ok
  std::optional<RecurrencePattern> pattern;
  // Absent when the pattern could not be read or the blob ends after it.
  std::optional<AppointmentPart> appointment;

  bool operator==(const DecodedRecurrence &) const = default;
};

DecodedRecurrence DecodeRecurrence(std::string_view bytes);

// "daily", "weekly", ...; "month-nth", "hijri-month-end", ...; the name of a
// CalendarType value ("gregorian", "hijri", ...), empty for one unknown.
std::string_view FrequencyName(Frequency frequency);
std::string_view PatternTypeName(PatternType type);
std::string_view CalendarTypeName(std::uint16_t type);

}  // namespace msgview::calendar

#endif
