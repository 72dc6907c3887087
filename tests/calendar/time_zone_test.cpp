// Time zones: the TimeZoneStruct and the zone definitions of a few real
// zones, local time across their changes (W. Europe's last Sundays, US
// Eastern's second and first Sundays, a zone without daylight saving, a
// southern one), and values cut short or holding no zone.
#include "calendar/time_zone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "blob.h"

namespace msgview::calendar {
namespace {

using calendar_test::Blob;
using namespace std::chrono;

// Builds binary time zone values field by field with Blob, decodes them and checks the result, so
// each expected number can be traced to a written byte. Two layouts share the 16-byte dates of
// PutChange: the 48-byte struct from TimeZone, and the longer value from Definition, whose header
// and key name are followed by rules from Rule. ToLocal is then checked with the decoded rules,
// ChangeIn with dates written out in place. Damaged values must give an exact notice and keep only
// the expected part. The tests patch bytes at fixed offsets, so the helpers' write order matters.
struct Change {
  std::uint16_t month, day_of_week, week, hour;
};

// Writes eight 16-bit fields: year, month, weekday, week, hour, minute, second, millisecond. Year
// 0 makes the date recur by weekday and week; a nonzero year would turn the week field into a day
// of the month. Returns `b` so that calls can be chained.
Blob &PutChange(Blob &b, const Change &c) {
  return b.U16(0).U16(c.month).U16(c.day_of_week).U16(c.week).U16(c.hour).U16(0).U16(0).U16(0);
}

// Lays out three biases at bytes 0, 4 and 8, a year word at 12, the standard date at 14, another
// year word at 30 and the daylight date at 32, ending at 48. A bias is the minutes added to local
// time to get UTC, so zones east of Greenwich have negative ones.
std::string TimeZone(std::int32_t bias, std::int32_t daylight_bias, const Change &standard,
                     const Change &daylight) {
  Blob b;
  b.U32(static_cast<std::uint32_t>(bias)).U32(0).U32(static_cast<std::uint32_t>(daylight_bias));
  b.U16(0);
  // The chained U16(0) is the year word in front of the daylight date; without it the daylight
  // fields would sit two bytes early.
  PutChange(b, standard).U16(0);
  PutChange(b, daylight);
  return b.bytes();
}

// Each change is given on the clock in force just before it. October's 03:00 is daylight time
// (UTC+2) and March's 02:00 is standard time (UTC+1), so both fall at 01:00 UTC.
const std::string kWestEurope = TimeZone(-60, -60, {10, 0, 5, 3}, {3, 0, 5, 2});
const std::string kUsEastern = TimeZone(300, -60, {11, 0, 1, 2}, {3, 0, 2, 2});
// Month 0 in both dates means the zone has no changes, which HasDaylight reports as false.
const std::string kTokyo = TimeZone(-540, 0, {0, 0, 0, 0}, {0, 0, 0, 0});
// Daylight saving starts in October and ends in April, so within one calendar year its end comes
// before its start.
const std::string kSydney = TimeZone(-600, -60, {4, 0, 1, 3}, {10, 0, 1, 2});

// EXPECT_TRUE records a failed decode without stopping the test, so the default rule is returned
// rather than dereferencing an empty optional.
ZoneRule Zone(const std::string &bytes) {
  const DecodedTimeZone decoded = DecodeTimeZoneStruct(bytes);
  EXPECT_TRUE(decoded.ok) << decoded.notice;
  return decoded.zone ? decoded.zone->rule : ZoneRule{};
}

TEST(TimeZone, TheStructsFields) {
  const DecodedTimeZone out = DecodeTimeZoneStruct(kWestEurope);
  ASSERT_TRUE(out.ok) << out.notice;
  ASSERT_TRUE(out.zone);
  const ZoneRule &rule = out.zone->rule;
  EXPECT_EQ(rule.bias, -60);
  EXPECT_EQ(rule.standard_bias, 0);
  EXPECT_EQ(rule.daylight_bias, -60);
  EXPECT_EQ(rule.standard_date.month, 10);
  // `day` holds the week number here, because the date's year is 0: 5 means the last such weekday,
  // not the 5th.
  EXPECT_EQ(rule.standard_date.day, 5);
  EXPECT_EQ(rule.standard_date.hour, 3);
  EXPECT_EQ(rule.daylight_date.month, 3);
  EXPECT_EQ(rule.daylight_date.hour, 2);
  EXPECT_TRUE(rule.HasDaylight());
  EXPECT_FALSE(Zone(kTokyo).HasDaylight());
}

TEST(TimeZone, TheYearsChanges) {
  // Week 5 is the last: March 2024 has five Sundays, October 2024 four.
  EXPECT_EQ(ChangeIn(2024, {0, 3, 0, 5, 2, 0, 0, 0}), local_days{2024y / March / 31} + 2h);
  // October 2024 has Sundays on the 6th, 13th, 20th and 27th, so week 5 must fall back to the
  // fourth.
  EXPECT_EQ(ChangeIn(2024, {0, 10, 0, 5, 3, 0, 0, 0}), local_days{2024y / October / 27} + 3h);
  EXPECT_EQ(ChangeIn(2024, {0, 3, 0, 2, 2, 0, 0, 0}), local_days{2024y / March / 10} + 2h);
  EXPECT_EQ(ChangeIn(2024, {0, 11, 0, 1, 2, 0, 0, 0}), local_days{2024y / November / 3} + 2h);
  EXPECT_EQ(ChangeIn(2023, {0, 3, 0, 5, 2, 0, 0, 0}), local_days{2023y / March / 26} + 2h);
  // A rule with its year names a day of the month (one the month lacks: its
  // last day).
  EXPECT_EQ(ChangeIn(2024, {2024, 4, 0, 14, 1, 30, 0, 0}), local_days{2024y / April / 14} + 90min);
  // The weekday field plays no part when the year is set: it says Sunday (0), yet 28 February 2023
  // is a Tuesday.
  EXPECT_EQ(ChangeIn(2023, {2023, 2, 0, 30, 0, 0, 0, 0}), local_days{2023y / February / 28});
}

// Changes are checked one second apart. On 31 March, 00:59:59 UTC is 01:59:59 in W. Europe, and a
// second later it is 03:00. In October 02:59:59 is followed by 02:00, so the local hour repeats
// and only the offset and the daylight flag tell the two apart.
TEST(TimeZone, LocalTimeAcrossTheChanges) {
  struct Case {
    const char *zone_name;
    const std::string *zone;
    sys_seconds utc;
    local_seconds local;
    // Minutes east of UTC, the opposite sign of the bias: US Eastern in summer has 300 - 60 = 240,
    // hence -240.
    int offset;
    bool daylight;
  };
  const auto utc = [](year_month_day d, seconds s) { return sys_days{d} + s; };
  const auto local = [](year_month_day d, seconds s) { return local_days{d} + s; };
  const Case cases[] = {
      {"W. Europe", &kWestEurope, utc(2024y / January / 15, 12h), local(2024y / January / 15, 13h),
       60, false},
      {"W. Europe", &kWestEurope, utc(2024y / March / 31, 59min + 59s),
       local(2024y / March / 31, 1h + 59min + 59s), 60, false},
      {"W. Europe", &kWestEurope, utc(2024y / March / 31, 1h), local(2024y / March / 31, 3h), 120,
       true},
      {"W. Europe", &kWestEurope, utc(2024y / October / 27, 59min + 59s),
       local(2024y / October / 27, 2h + 59min + 59s), 120, true},
      {"W. Europe", &kWestEurope, utc(2024y / October / 27, 1h), local(2024y / October / 27, 2h),
       60, false},
      {"US Eastern", &kUsEastern, utc(2024y / March / 10, 6h + 59min + 59s),
       local(2024y / March / 10, 1h + 59min + 59s), -300, false},
      {"US Eastern", &kUsEastern, utc(2024y / March / 10, 7h), local(2024y / March / 10, 3h), -240,
       true},
      {"US Eastern", &kUsEastern, utc(2024y / November / 3, 5h + 59min + 59s),
       local(2024y / November / 3, 1h + 59min + 59s), -240, true},
      {"US Eastern", &kUsEastern, utc(2024y / November / 3, 6h), local(2024y / November / 3, 1h),
       -300, false},
      // The local year, not the UTC one, picks the changes.
      {"US Eastern", &kUsEastern, utc(2025y / January / 1, 3h), local(2024y / December / 31, 22h),
       -300, false},
      {"Tokyo", &kTokyo, utc(2024y / July / 1, 20h), local(2024y / July / 2, 5h), 540, false},
      {"Tokyo", &kTokyo, utc(2024y / January / 1, 0h), local(2024y / January / 1, 9h), 540, false},
      // South: daylight saving across the new year.
      {"Sydney", &kSydney, utc(2024y / January / 10, 0h), local(2024y / January / 10, 11h), 660,
       true},
      {"Sydney", &kSydney, utc(2024y / April / 6, 15h + 59min + 59s),
       local(2024y / April / 7, 2h + 59min + 59s), 660, true},
      {"Sydney", &kSydney, utc(2024y / April / 6, 16h), local(2024y / April / 7, 2h), 600, false},
      {"Sydney", &kSydney, utc(2024y / July / 1, 0h), local(2024y / July / 1, 10h), 600, false},
      {"Sydney", &kSydney, utc(2024y / October / 5, 15h + 59min + 59s),
       local(2024y / October / 6, 1h + 59min + 59s), 600, false},
      {"Sydney", &kSydney, utc(2024y / October / 5, 16h), local(2024y / October / 6, 3h), 660,
       true},
  };
  for (const Case &c : cases) {
    const LocalTime out = ToLocal(c.utc, Zone(*c.zone));
    EXPECT_EQ(out.time, c.local) << c.zone_name << " " << c.utc.time_since_epoch().count();
    EXPECT_EQ(out.offset, minutes{c.offset})
        << c.zone_name << " " << c.utc.time_since_epoch().count();
    EXPECT_EQ(out.daylight, c.daylight) << c.zone_name << " " << c.utc.time_since_epoch().count();
  }
}

TEST(TimeZone, ValuesThatAreNoZoneAreNotices) {
  // Overwrites one little-endian 16-bit field. At byte 0 this changes only the low half of the
  // 32-bit bias: -60 is 0xFFFFFFC4, and 0x7FFF in its low half gives 0xFFFF7FFF, or -32769.
  const auto with = [](std::size_t at, std::uint16_t value) {
    std::string bytes = kWestEurope;
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  struct Case {
    std::string bytes;
    std::string notice;
    bool zone;
  };
  // Bytes 16 and 20 are the standard date's month and week, 36 and 40 the daylight date's weekday
  // and hour. Clearing the month at 16 leaves a start in March with no end. A surplus byte is
  // reported but the zone is kept, since its 48 bytes are whole.
  const Case cases[] = {
      {"", "time zone: 0 bytes, not 48", false},
      {kWestEurope.substr(0, 47), "time zone: 47 bytes, not 48", false},
      {kWestEurope + "x", "time zone: 49 bytes, not 48", true},
      {with(16, 13), "time zone: standard date's month 13 outside 1 to 12", false},
      {with(20, 0), "time zone: standard date's week 0 outside 1 to 5", false},
      {with(20, 6), "time zone: standard date's week 6 outside 1 to 5", false},
      {with(36, 7), "time zone: daylight date's weekday 7 outside 0 to 6", false},
      {with(40, 24), "time zone: daylight date's time 24:0 not a time", false},
      {with(16, 0), "time zone: daylight saving starts but never ends", false},
      {with(0, 0x7FFF), "time zone: bias -32769 beyond a day", false},
  };
  for (const Case &c : cases) {
    const DecodedTimeZone out = DecodeTimeZoneStruct(c.bytes);
    // `ok` is false even where a zone was decoded, so callers must look at `ok` and `zone`
    // separately.
    EXPECT_FALSE(out.ok) << c.notice;
    EXPECT_EQ(out.notice, c.notice);
    EXPECT_EQ(out.zone.has_value(), c.zone) << c.notice;
  }
}

// A zone definition of `key` with `rules` (each 66 bytes, built by Rule).
std::string Definition(std::string_view key, std::uint16_t count, const Blob &rules) {
  Blob b;
  // The header size leaves out the four bytes up to and including itself: a reserved word, the key
  // length and the count make 6, plus two bytes per UTF-16 unit. Rules therefore start at 10 + 2 *
  // key.size(). Using size() as the unit count holds for ASCII keys.
  b.U8(2).U8(1).U16(static_cast<std::uint32_t>(6 + 2 * key.size())).U16(2);
  b.U16(static_cast<std::uint32_t>(key.size())).Utf16(key).U16(count).Raw(rules.bytes());
  return b.bytes();
}

Blob &Rule(Blob &b, std::uint16_t flags, std::uint16_t year, std::int32_t bias,
           const Change &standard, const Change &daylight) {
  // The size 0x3E is 62, the 66 bytes of the rule less the four that hold version and size. Unlike
  // the struct in TimeZone, no extra year words stand before the two dates.
  b.U8(2).U8(1).U16(0x3E).U16(flags).U16(year).Raw(std::string(14, '\0'));
  b.U32(static_cast<std::uint32_t>(bias)).U32(0).U32(static_cast<std::uint32_t>(-60));
  PutChange(b, standard);
  return PutChange(b, daylight);
}

// US Eastern before 2007 (first Sunday of April, last of October) and from
// 2007 on, the effective rule.
std::string Eastern() {
  Blob rules;
  Rule(rules, 0, 0, 300, {10, 0, 5, 2}, {4, 0, 1, 2});
  Rule(rules, kRuleEffective | kRuleRecurring, 2007, 300, {11, 0, 1, 2}, {3, 0, 2, 2});
  return Definition("Eastern Standard Time", 2, rules);
}

TEST(ZoneDefinition, KeyNameRulesAndTheRuleOfAYear) {
  const DecodedZoneDefinition out = DecodeZoneDefinition(Eastern());
  ASSERT_TRUE(out.ok) << out.notice;
  ASSERT_TRUE(out.definition);
  const ZoneDefinition &zone = *out.definition;
  EXPECT_EQ(zone.key_name, "Eastern Standard Time");
  ASSERT_EQ(zone.rules.size(), 2u);
  EXPECT_EQ(zone.rules[0].year, 0);
  EXPECT_EQ(zone.rules[1].year, 2007);
  EXPECT_EQ(zone.rules[1].flags, kRuleEffective | kRuleRecurring);
  EXPECT_EQ(zone.rules[1].rule.bias, 300);
  EXPECT_EQ(zone.rules[1].rule.daylight_bias, -60);
  EXPECT_EQ(zone.Effective(), &zone.rules[1]);
  // The rule with the latest year not after the one asked for applies, so 2030 still gets the rule
  // of 2007, and 2006 the one of year 0.
  EXPECT_EQ(zone.ForYear(2006), &zone.rules[0]);
  EXPECT_EQ(zone.ForYear(2007), &zone.rules[1]);
  EXPECT_EQ(zone.ForYear(2030), &zone.rules[1]);

  // 2006-03-12 is the second Sunday of March: still standard time then.
  EXPECT_FALSE(ToLocal(sys_days{2006y / March / 12} + 12h, zone).daylight);
  // 2 April 2006 is the first Sunday of April; 12:00 UTC is 08:00 daylight time, well past the
  // change at 02:00.
  EXPECT_TRUE(ToLocal(sys_days{2006y / April / 2} + 12h, zone).daylight);
  EXPECT_TRUE(ToLocal(sys_days{2024y / March / 10} + 12h, zone).daylight);
  EXPECT_EQ(ToLocal(sys_days{2024y / March / 10} + 12h, zone).time,
            local_days{2024y / March / 10} + 8h);

  // A header longer than its fields: the rules start where it says.
  Blob rules;
  Rule(rules, kRuleEffective, 0, -60, {10, 0, 5, 3}, {3, 0, 5, 2});
  // The extra word follows the rule count, so the header grows from 8 to 10 bytes; the patch of
  // byte 2 declares that.
  std::string longer = Definition("W", 1, Blob().U16(0xABCD).Raw(rules.bytes()));
  longer[2] = 10;
  const DecodedZoneDefinition long_out = DecodeZoneDefinition(longer);
  EXPECT_TRUE(long_out.ok) << long_out.notice;
  ASSERT_TRUE(long_out.definition);
  ASSERT_EQ(long_out.definition->rules.size(), 1u);
  EXPECT_EQ(long_out.definition->rules[0].rule.bias, -60);
}

TEST(ZoneDefinition, CutAtEveryByteKeepsTheRulesReadWhole) {
  const std::string whole = Eastern();
  // The 10 fixed header bytes plus the 21 UTF-16 units of the key name, so the rules start at byte
  // 52.
  const std::size_t rules_at = 10 + 2 * 21;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const DecodedZoneDefinition out = DecodeZoneDefinition(whole.substr(0, cut));
    EXPECT_FALSE(out.ok) << cut;
    EXPECT_FALSE(out.notice.empty()) << cut;
    if (cut < rules_at) {
      EXPECT_FALSE(out.definition) << cut;
      EXPECT_TRUE(out.notice.starts_with("zone definition: the value ends at byte ")) << cut;
    } else {
      ASSERT_TRUE(out.definition) << cut;
      EXPECT_EQ(out.definition->key_name, "Eastern Standard Time");
      // The declared count is checked against the bytes left before a rule is read, so even a cut
      // that leaves the first rule whole keeps none.
      EXPECT_TRUE(out.definition->rules.empty()) << cut;
      EXPECT_EQ(out.notice, "zone definition: 2 rules declared, with " +
                                std::to_string(cut - rules_at) + " bytes left");
    }
  }
}

TEST(ZoneDefinition, GarbageIsANotice) {
  Blob bad_month;
  Rule(bad_month, 0, 0, 300, {10, 0, 5, 2}, {4, 0, 1, 2});
  Rule(bad_month, kRuleEffective, 2007, 300, {14, 0, 1, 2}, {3, 0, 2, 2});
  Blob backwards;
  Rule(backwards, 0, 2007, 300, {10, 0, 5, 2}, {4, 0, 1, 2});
  Rule(backwards, kRuleEffective, 2006, 300, {10, 0, 5, 2}, {4, 0, 1, 2});
  std::string bad_version = Eastern();
  // Byte 52 is the major version of the first rule, right after the header.
  bad_version[52] = 3;
  std::string short_header = Eastern();
  // The real header size is 48; 20 cannot cover the 42 bytes of the key name.
  short_header[2] = 20;
  struct Case {
    std::string bytes;
    std::string notice;
    std::size_t rules;  // kept beside the notice
  };
  // Rules are kept up to the first bad one, so a fault in rule 2 leaves one. The first value needs
  // an explicit length because it contains a zero byte.
  const Case cases[] = {
      {std::string("\x03\x01\x30\x00", 4), "zone definition: major version 3, not 2", 0},
      {short_header, "zone definition: a header of 20 bytes cannot hold a key name of 21 units", 0},
      {Definition("K", 0xFFFF, Blob()), "zone definition: 65535 rules declared, with 0 bytes left",
       0},
      {Definition("K", 0, Blob()), "zone definition: no rules", 0},
      {Definition("K", 2, bad_month),
       "zone definition: rule 2: standard date's month 14 outside 1 to 12", 1},
      {Definition("K", 2, backwards), "zone definition: rule 2 for 2006 after one for 2007", 1},
      {bad_version, "zone definition: rule 1: version 3.1 and size 0x003E, not 2.1 and 0x003E", 0},
      {Eastern() + "zz", "zone definition: 2 bytes after the rules", 2},
  };
  for (const Case &c : cases) {
    const DecodedZoneDefinition out = DecodeZoneDefinition(c.bytes);
    EXPECT_FALSE(out.ok) << c.notice;
    EXPECT_EQ(out.notice, c.notice);
    // A missing definition and one without rules both count as 0 here; the notice tells them
    // apart.
    EXPECT_EQ(out.definition ? out.definition->rules.size() : 0u, c.rules) << c.notice;
  }
}

}  // namespace
}  // namespace msgview::calendar
