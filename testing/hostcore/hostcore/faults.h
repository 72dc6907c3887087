// The faults an in-memory host injects into one document, shared by the
// tests, the exhaustive fault table (tests/faults) and the filter fuzzer.
// Call numbers count from 1 over the host's calls of that kind, whatever the
// stream; names compare without regard to ASCII case and are paths from the
// root ("a/b") for nested streams.
#ifndef MSGFILTER_TESTING_HOSTCORE_FAULTS_H
#define MSGFILTER_TESTING_HOSTCORE_FAULTS_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostcore/names.h"

namespace hostcore {

struct Faults {
  // query
  bool refuseQuery = false;           // every query answers 1
  std::set<uint32_t> failQueryCalls;  // ... these query calls answer 1

  // open: answers 1 for these names and for these open calls
  std::set<std::string, NameLess> failOpenNames;
  std::set<uint32_t> failOpenCalls;

  // read: answers 1 for these names and for these read calls
  std::set<std::string, NameLess> failReadNames;
  std::set<uint32_t> failReadCalls;

  // Short reads, of every stream or only of `shortReadName` if set.
  std::optional<std::string> shortReadName;
  uint32_t shortReadMax = 0;         // deliver at most this many bytes (0: off)
  std::vector<uint32_t> readScript;  // per read call: at most this many bytes;
                                     // after the script, reads are whole
  // One read call (0: none) delivers at most `shortReadCount` bytes, or with
  // `shortReadHalf` half of what it asked for (at least one byte).
  uint32_t shortReadAt = 0;
  uint32_t shortReadCount = 0;
  bool shortReadHalf = false;

  // Reports this count after every read that delivers data (of
  // `overReportName` if set), while delivering only what was asked for: a
  // host breaking its contract. Reads at the end still report 0.
  std::optional<uint32_t> overReportCount;
  std::optional<std::string> overReportName;
  // Read call `overReportAt` (0: none), when it delivers data, reports the
  // size asked for plus `overReportBy`.
  uint32_t overReportAt = 0;
  uint32_t overReportBy = 0;

  // tell: answers 1 for these names, these tell calls, or every call
  std::set<std::string, NameLess> failTellNames;
  std::set<uint32_t> failTellCalls;
  bool failEveryTell = false;

  // A failing call leaves junk where a sensible host leaves nothing: the
  // count of a read (0xDEADBEEF), the position of a tell (0x5A5A5A5A), the
  // child of an open (the address 0x8).
  bool junkOnFail = false;

  // After this many host calls (0: no limit) the filter counts as looping:
  // from then on every read delivers nothing and every open fails.
  uint64_t callLimit = 0;
};

}  // namespace hostcore

#endif
