#include "time_text.h"

namespace msgfilter::extended {

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;
constexpr int64_t kLastYear = 4499;

void Put(char *out, uint32_t value, uint32_t digits) {
  // Fills from the right, so 7 in two digits gives "07".
  for (uint32_t k = digits; k-- > 0;) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

bool FormatTime(uint64_t ticks, char *out) {
  if (ticks == 0) return false;
  const auto seconds = static_cast<int64_t>(ticks / kTicksPerSecond);
  const int64_t days = seconds / kSecondsPerDay - kDaysTo1970;
  const int64_t rest = seconds % kSecondsPerDay;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, which puts a leap day at the end of the counted year. For 2023-11-01,
  // doy is 245 and mp is 8, giving day 245 - 245 + 1 = 1 and month 11.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year > kLastYear) return false;
  Put(out, static_cast<uint32_t>(year), 4);
  out[4] = '-';
  Put(out + 5, static_cast<uint32_t>(month), 2);
  out[7] = '-';
  Put(out + 8, static_cast<uint32_t>(day), 2);
  out[10] = 'T';
  Put(out + 11, static_cast<uint32_t>(rest / 3600), 2);
  out[13] = ':';
  Put(out + 14, static_cast<uint32_t>(rest / 60 % 60), 2);
  out[16] = ':';
  Put(out + 17, static_cast<uint32_t>(rest % 60), 2);
  out[19] = 'Z';
  out[20] = '\0';
  return true;
}

bool FormatDate(uint64_t ticks, char *out) {
  if (!FormatTime(ticks, out)) return false;
  out[10] = '\0';
  return true;
}

}  // namespace msgfilter::extended
