// Times as the extended rendering writes them.
#ifndef MSGFILTER_SRC_EXTENDED_TIME_TEXT_H
#define MSGFILTER_SRC_EXTENDED_TIME_TEXT_H

#include <cstdint>

namespace msgfilter::extended {

inline constexpr uint32_t kTimeTextSize = 21;  // "2023-11-01T00:48:31Z" and a zero

// Writes the FILETIME `ticks` (100 ns since 1601-01-01 UTC) as RFC 3339 UTC
// with seconds. False, with nothing written, for 0 and for times from the
// year 4500 on, which mail software stores to mean "none".
bool FormatTime(uint64_t ticks, char *out);

// Writes the day of the FILETIME `ticks` (its UTC date) as YYYY-MM-DD; false
// as FormatTime is.
bool FormatDate(uint64_t ticks, char *out);

}  // namespace msgfilter::extended

#endif
