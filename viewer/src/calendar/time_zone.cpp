/*
 * Turns the stored bytes of a time zone into checked rules and applies such rules to UTC instants.
 * Both decoders read through a Cursor and pass a rule through CheckRule before they hand it out,
 * and the conversions rely on the ranges it enforces. Converting under a definition first picks a
 * record by the UTC year, then goes on as for a single rule, which asks ChangeIn for the year's
 * two changes.
 */
#include "calendar/time_zone.h"

#include <utility>

#include "calendar/bytes.h"

namespace msgview::calendar {
namespace {

constexpr std::uint8_t kDefinitionMajor = 0x02;
constexpr std::uint16_t kDefinitionReserved = 0x0002;
constexpr std::uint8_t kRuleMajor = 0x02;
constexpr std::uint8_t kRuleMinor = 0x01;
constexpr std::uint16_t kRuleReserved = 0x003E;
// The sum of the reads in the rule loop: 1 + 1 + 2 + 2 + 2 + 14 + 12 + 16 + 16. The loop ignores
// their results, so this size and those reads must change together.
constexpr std::size_t kRuleSize = 66;
constexpr std::size_t kRuleGap = 14;  // the zero bytes after wYear
// cbHeader counts the reserved word, cchKeyName, the key name and cRules.
constexpr std::size_t kHeaderFixed = 2 + 2 + 2;
// A bias beyond a day is not a zone's.
constexpr std::int32_t kMaxBias = 24 * 60;

bool ReadSystemTime(Cursor &in, SystemTime *t) {
  return in.U16(&t->year) && in.U16(&t->month) && in.U16(&t->day_of_week) && in.U16(&t->day) &&
         in.U16(&t->hour) && in.U16(&t->minute) && in.U16(&t->second) && in.U16(&t->milliseconds);
}

// Reads the biases and the two dates; false when cut.
bool ReadBiases(Cursor &in, ZoneRule *rule) {
  // Takes only the three biases; the callers read the dates, since a TimeZoneStruct has a year
  // word before each date and a rule record has none.
  return in.I32(&rule->bias) && in.I32(&rule->standard_bias) && in.I32(&rule->daylight_bias);
}

// Empty when `t` is a change a year can have (or no change: month 0), else
// what is wrong with it.
std::string CheckChange(const SystemTime &t, std::string_view which) {
  // Without a month there is no change, so the other fields pass unchecked.
  if (t.month == 0) return {};
  const std::string of = std::string(which) + " date's ";
  if (t.month > 12) return of + "month " + std::to_string(t.month) + " outside 1 to 12";
  if (t.year == 0 && (t.day < 1 || t.day > 5)) {
    return of + "week " + std::to_string(t.day) + " outside 1 to 5";
  }
  if (t.year != 0 && (t.day < 1 || t.day > 31)) {
    return of + "day " + std::to_string(t.day) + " outside 1 to 31";
  }
  if (t.day_of_week > 6) return of + "weekday " + std::to_string(t.day_of_week) + " outside 0 to 6";
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) {
    return of + "time " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + " not a time";
  }
  return {};
}

std::string CheckRule(const ZoneRule &rule) {
  for (const std::int32_t bias : {rule.bias, rule.standard_bias, rule.daylight_bias}) {
    if (bias < -kMaxBias || bias > kMaxBias) {
      return "bias " + std::to_string(bias) + " beyond a day";
    }
  }
  std::string wrong = CheckChange(rule.standard_date, "standard");
  if (wrong.empty()) wrong = CheckChange(rule.daylight_date, "daylight");
  // ToLocal needs both changes once there is a daylight date. A standard date alone is accepted,
  // as HasDaylight looks only at the daylight one.
  if (wrong.empty() && rule.daylight_date.month != 0 && rule.standard_date.month == 0) {
    wrong = "daylight saving starts but never ends";
  }
  return wrong;
}

}  // namespace

DecodedTimeZone DecodeTimeZoneStruct(std::string_view bytes) {
  DecodedTimeZone out;
  // The reads below take 12 + 2 + 16 + 2 + 16 bytes and their results are ignored, so a shorter
  // value must leave here.
  if (bytes.size() < kTimeZoneStructSize) {
    out.notice = "time zone: " + std::to_string(bytes.size()) + " bytes, not 48";
    return out;
  }
  Cursor in(bytes);
  TimeZoneStruct zone;
  // Within the 48 bytes checked above.
  ReadBiases(in, &zone.rule);
  in.U16(&zone.standard_year);
  ReadSystemTime(in, &zone.rule.standard_date);
  in.U16(&zone.daylight_year);
  ReadSystemTime(in, &zone.rule.daylight_date);
  if (std::string wrong = CheckRule(zone.rule); !wrong.empty()) {
    out.notice = "time zone: " + std::move(wrong);
    return out;
  }
  out.zone = zone;
  // Surplus bytes cost the ok but not the zone: 50 bytes give both a zone and a notice.
  if (bytes.size() > kTimeZoneStructSize) {
    out.notice = "time zone: " + std::to_string(bytes.size()) + " bytes, not 48";
    return out;
  }
  out.ok = true;
  return out;
}

DecodedZoneDefinition DecodeZoneDefinition(std::string_view bytes) {
  DecodedZoneDefinition out;
  // Moves the whole result out, so whatever should accompany the notice must be in out.definition
  // before the call.
  const auto fail = [&out](std::string detail) {
    out.notice = "zone definition: " + std::move(detail);
    return std::move(out);
  };
  const auto cut = [&fail](const Cursor &in, std::string_view what) {
    return fail("the value ends at byte " + std::to_string(in.size()) + ", in " +
                std::string(what));
  };
  Cursor in(bytes);
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint16_t header = 0;
  std::uint16_t reserved = 0;
  std::uint16_t key_count = 0;
  if (!(in.U8(&major) && in.U8(&minor) && in.U16(&header))) return cut(in, "the header");
  if (major != kDefinitionMajor) return fail("major version " + std::to_string(major) + ", not 2");
  // Counted from the start of the value, past the four bytes just read: a key name of 3 units
  // needs a header of 12, which puts the rules at 16.
  const std::size_t rules_at = 4 + static_cast<std::size_t>(header);
  if (!(in.U16(&reserved) && in.U16(&key_count))) return cut(in, "the header");
  if (reserved != kDefinitionReserved)
    return fail("reserved word " + Hex16(reserved) + ", not 0x0002");
  if (header < kHeaderFixed + 2 * static_cast<std::size_t>(key_count)) {
    return fail("a header of " + std::to_string(header) + " bytes cannot hold a key name of " +
                std::to_string(key_count) + " units");
  }
  ZoneDefinition definition;
  std::uint16_t rule_count = 0;
  if (!in.Utf16(key_count, &definition.key_name)) return cut(in, "the key name");
  if (!in.U16(&rule_count)) return cut(in, "the rule count");
  // Surplus header bytes are skipped. The comparison comes first so that the subtraction cannot go
  // below zero.
  if (in.at() > rules_at || !in.Skip(rules_at - in.at())) return cut(in, "the header");
  // Checked before the reserve, so that a count without the bytes to back it allocates nothing; 3
  // rules need 198 bytes.
  if (static_cast<std::uint64_t>(rule_count) * kRuleSize > in.left()) {
    out.definition = std::move(definition);
    return fail(std::to_string(rule_count) + " rules declared, with " + std::to_string(in.left()) +
                " bytes left");
  }
  definition.rules.reserve(rule_count);
  for (std::uint16_t k = 0; k < rule_count; ++k) {
    // Within the bytes counted above.
    std::uint8_t rule_major = 0;
    std::uint8_t rule_minor = 0;
    std::uint16_t rule_reserved = 0;
    ZoneRuleRecord record;
    in.U8(&rule_major);
    in.U8(&rule_minor);
    in.U16(&rule_reserved);
    in.U16(&record.flags);
    in.U16(&record.year);
    in.Skip(kRuleGap);
    ReadBiases(in, &record.rule);
    ReadSystemTime(in, &record.rule.standard_date);
    ReadSystemTime(in, &record.rule.daylight_date);
    std::string wrong;
    if (rule_major != kRuleMajor || rule_minor != kRuleMinor || rule_reserved != kRuleReserved) {
      wrong = "version " + std::to_string(rule_major) + "." + std::to_string(rule_minor) +
              " and size " + Hex16(rule_reserved) + ", not 2.1 and 0x003E";
    } else {
      wrong = CheckRule(record.rule);
    }
    if (!wrong.empty()) {
      out.definition = std::move(definition);
      return fail("rule " + std::to_string(k + 1) + ": " + wrong);
    }
    // ForYear depends on ascending years. Equal years pass, and the later record then wins there.
    if (!definition.rules.empty() && record.year < definition.rules.back().year) {
      // The text reads definition.rules, so it must be built before the definition is moved away.
      std::string detail = "rule " + std::to_string(k + 1) + " for " + std::to_string(record.year) +
                           " after one for " + std::to_string(definition.rules.back().year);
      out.definition = std::move(definition);
      return fail(std::move(detail));
    }
    definition.rules.push_back(record);
  }
  out.definition = std::move(definition);
  if (rule_count == 0) return fail("no rules");
  if (in.left() != 0) return fail(std::to_string(in.left()) + " bytes after the rules");
  out.ok = true;
  return out;
}

const ZoneRuleRecord *ZoneDefinition::Effective() const {
  for (const ZoneRuleRecord &record : rules) {
    if ((record.flags & kRuleEffective) != 0) return &record;
  }
  return rules.empty() ? nullptr : &rules.back();
}

const ZoneRuleRecord *ZoneDefinition::ForYear(int year) const {
  if (rules.empty()) return nullptr;
  const ZoneRuleRecord *found = &rules.front();
  for (const ZoneRuleRecord &record : rules) {
    // There is no early exit, so the last fitting record stays: with rules for 2007 and 2010, the
    // year 2009 gives the first, 2015 the second, and 2005 keeps the front one set above.
    if (record.year <= year) found = &record;
  }
  return found;
}

std::chrono::local_seconds ChangeIn(int year, const SystemTime &rule) {
  using namespace std::chrono;
  const std::chrono::year y{year};
  const std::chrono::month m{rule.month};
  local_days day;
  // The stored year only decides how the day is read; the date itself is built in the year passed
  // in.
  if (rule.year != 0) {
    // A day of the month; one the month lacks is its last day.
    const year_month_day date = y / m / std::chrono::day{rule.day};
    day = date.ok() ? local_days{date} : local_days{y / m / last};
  } else {
    const weekday wd{rule.day_of_week};
    // Week 5 is not used as an index, because a month may have only four such weekdays. For
    // Sundays in March 2024, week 2 is the 10th and week 5 the 31st.
    if (rule.day >= 5) {
      day = local_days{y / m / wd[last]};
    } else {
      day = local_days{y / m / wd[rule.day]};
    }
  }
  return day + hours{rule.hour} + minutes{rule.minute} + seconds{rule.second};
}

LocalTime ToLocal(std::chrono::sys_seconds utc, const ZoneRule &zone) {
  using namespace std::chrono;
  const auto local_at = [&utc](std::int32_t bias) {
    return local_seconds{utc.time_since_epoch()} - minutes{bias};
  };
  LocalTime out;
  const std::int32_t standard = zone.bias + zone.standard_bias;
  out.offset = minutes{-standard};
  out.time = local_at(standard);
  if (!zone.HasDaylight()) return out;

  // The year the changes are taken from: the local standard time's.
  const int year = static_cast<int>(year_month_day{floor<days>(out.time)}.year());
  // Each change as UTC: the daylight date is written in standard time, the
  // standard date in daylight time.
  const std::int32_t daylight = zone.bias + zone.daylight_bias;
  // Adding the bias in force just before a change turns its local time into UTC. With sums of -60
  // for standard and -120 for daylight, a start at 02:00 and an end at 03:00 both fall at 01:00
  // UTC.
  const sys_seconds starts{
      (ChangeIn(year, zone.daylight_date) + minutes{standard}).time_since_epoch()};
  const sys_seconds ends{
      (ChangeIn(year, zone.standard_date) + minutes{daylight}).time_since_epoch()};
  // North: daylight between the two in the year; south: across the new year.
  out.daylight = starts < ends ? (utc >= starts && utc < ends) : (utc >= starts || utc < ends);
  if (out.daylight) {
    out.offset = minutes{-daylight};
    out.time = local_at(daylight);
  }
  return out;
}

LocalTime ToLocal(std::chrono::sys_seconds utc, const ZoneDefinition &zone) {
  using namespace std::chrono;
  // At 23:30 UTC on 31 December 2009 this picks the record for 2009, even where local time is
  // already in 2010.
  const int year = static_cast<int>(year_month_day{floor<days>(utc)}.year());
  const ZoneRuleRecord *record = zone.ForYear(year);
  if (record == nullptr) return LocalTime{local_seconds{utc.time_since_epoch()}, minutes{0}, false};
  return ToLocal(utc, record->rule);
}

}  // namespace msgview::calendar
