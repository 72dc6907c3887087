// The time zones an appointment stores, decoded once for every output:
// the TimeZoneStruct (named property 0x8233 of PSETID_Appointment, 48
// bytes) and the zone definitions (0x825E the start's, 0x825F the end's,
// 0x8260 the series'), and local time under one of their rules.
//
// TimeZoneStruct: lBias i32, lStandardBias i32, lDaylightBias i32 (minutes;
// UTC = local + bias + the season's bias), wStandardYear u16, stStandardDate
// SYSTEMTIME (16 bytes), wDaylightYear u16, stDaylightDate SYSTEMTIME.
// SYSTEMTIME: wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond,
// wMilliseconds, u16 each. With wYear 0 it is a yearly rule: the wDay-th (5:
// the last) wDayOfWeek of wMonth at wHour:wMinute. A zero month: no
// daylight saving.
//
// Zone definition: u8 major 0x02, u8 minor, u16 cbHeader (the bytes of the
// next four fields), u16 reserved 0x0002, u16 cchKeyName + as many UTF-16
// units, u16 cRules, then at 4 + cbHeader cRules TZRule records of 66 bytes:
// u8 0x02, u8 0x01, u16 0x003E, u16 flags, u16 wYear, 14 bytes, lBias,
// lStandardBias, lDaylightBias, stStandardDate, stDaylightDate.
#ifndef MSGVIEW_CALENDAR_TIME_ZONE_H
#define MSGVIEW_CALENDAR_TIME_ZONE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgview::calendar {

struct SystemTime {
  std::uint16_t year = 0;  // 0: a yearly rule
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;  // 0 Sunday
  std::uint16_t day = 0;          // a yearly rule: the week of the month, 5 the last
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;

  bool operator==(const SystemTime &) const = default;
};

// One zone's offsets and the two changes of a year. The daylight date is
// when daylight saving starts, in standard time; the standard date when it
// ends, in daylight time.
struct ZoneRule {
  std::int32_t bias = 0;  // minutes: UTC = local + bias + the season's bias
  std::int32_t standard_bias = 0;
  std::int32_t daylight_bias = 0;
  SystemTime standard_date;
  SystemTime daylight_date;
  bool HasDaylight() const { return daylight_date.month != 0; }
  bool operator==(const ZoneRule &) const = default;
};

struct TimeZoneStruct {
  ZoneRule rule;
  std::uint16_t standard_year = 0;
  std::uint16_t daylight_year = 0;

  bool operator==(const TimeZoneStruct &) const = default;
};

struct DecodedTimeZone {
  bool ok = false;
  std::string notice;  // "time zone: ..."; empty when ok
  std::optional<TimeZoneStruct> zone;

  bool operator==(const DecodedTimeZone &) const = default;
};

inline constexpr std::size_t kTimeZoneStructSize = 48;

DecodedTimeZone DecodeTimeZoneStruct(std::string_view bytes);

enum ZoneRuleFlag : std::uint16_t {
  kRuleRecurring = 0x0001,  // the rule for recurring items
  kRuleEffective = 0x0002,  // the zone's rule in force
};

struct ZoneRuleRecord {
  std::uint16_t flags = 0;
  std::uint16_t year = 0;  // the rule holds from this year on
  ZoneRule rule;

  bool operator==(const ZoneRuleRecord &) const = default;
};

struct ZoneDefinition {
  std::string key_name;               // UTF-8, e.g. "W. Europe Standard Time"
  std::vector<ZoneRuleRecord> rules;  // by year, as stored

  // The rule marked effective (the last one when none is marked); null only
  // without rules.
  const ZoneRuleRecord *Effective() const;
  // The rule that holds in `year`: the last one from a year up to it, else
  // the first; null only without rules.
  const ZoneRuleRecord *ForYear(int year) const;

  bool operator==(const ZoneDefinition &) const = default;
};

struct DecodedZoneDefinition {
  bool ok = false;
  std::string notice;  // "zone definition: ..."; empty when ok
  // The key name and the rules read whole, also beside a notice.
  std::optional<ZoneDefinition> definition;

  bool operator==(const DecodedZoneDefinition &) const = default;
};

DecodedZoneDefinition DecodeZoneDefinition(std::string_view bytes);

struct LocalTime {
  std::chrono::local_seconds time;
  std::chrono::minutes offset{0};  // local = UTC + offset
  bool daylight = false;
};

// `utc` in the zone: the year's changes applied (the N-th weekday of the
// month at the hour; week 5 the last). A rule with a wYear names its day of
// the month.
LocalTime ToLocal(std::chrono::sys_seconds utc, const ZoneRule &zone);
// The same under the definition's rule for the UTC year.
LocalTime ToLocal(std::chrono::sys_seconds utc, const ZoneDefinition &zone);

// The change of `rule` (its daylight or standard date, as the decoders
// accept one: month 1 to 12, week 1 to 5) in `year`, in the local time it
// is written in.
std::chrono::local_seconds ChangeIn(int year, const SystemTime &rule);

}  // namespace msgview::calendar

#endif
