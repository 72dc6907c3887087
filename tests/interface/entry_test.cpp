// The exported names, the entry table and the information answers of the
// loaded library.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <filter_library.h>

namespace msgfilter::test {

using testhost::FilterLibrary;
namespace {

const FilterLibrary &Lib() { return FilterLibrary::Get(); }

// The names are looked up as strings, so a renamed or missing export shows as a failed test and
// not as a link error.
const char *const kExportedNames[] = {
    "VwAllocProc",      "VwDoSpecial",        "VwFreeProc",      "VwGetData",     "VwGetInfo",
    "VwGetRtns",        "VwGetSectionData",   "VwLocalDown",     "VwLocalUp",     "VwSetData",
    "VwSetSectionData", "VwSetSoRtn",         "VwSetUser",       "VwStreamClose", "VwStreamOpen",
    "VwStreamRead",     "VwStreamReadRecord", "VwStreamSection", "VwStreamSeek",  "VwStreamTell",
};

TEST(Exports, TwentyNamesOverFifteenRoutines) {
  // A set keeps one entry per address, so its size is the number of distinct routines. Five names
  // share one routine and two share another, which leaves 20 - 4 - 1 = 15.
  std::set<void *> addresses;
  for (const char *name : kExportedNames) {
    void *address = Lib().Symbol(name);
    // The test stops at a missing name, as a null address would otherwise enter the set and be
    // counted as a routine.
    ASSERT_NE(address, nullptr) << name;
    addresses.insert(address);
  }
  EXPECT_EQ(addresses.size(), 15u);
  // The count alone would also come out right with other names sharing a routine, so the aliases
  // are checked by name.
  EXPECT_EQ(Lib().Symbol("VwStreamSeek"), Lib().Symbol("VwStreamTell"));
  for (const char *name :
       {"VwGetSectionData", "VwSetSectionData", "VwStreamClose", "VwStreamReadRecord"}) {
    EXPECT_EQ(Lib().Symbol(name), Lib().Symbol("VwDoSpecial")) << name;
  }
  EXPECT_NE(Lib().Symbol("VwDoSpecial"), Lib().Symbol("VwStreamSeek"));
}

TEST(Exports, TrivialRoutinesAnswerTheirFixedValues) {
  const FilterRtns &rtns = Lib().Rtns();
  EXPECT_EQ(rtns.streamSeek(), 0);
  EXPECT_EQ(rtns.streamTell(), 0);
  EXPECT_EQ(rtns.noOp14(), 1);
  // NoOpRoutine in an output slot is called with the routine's own arguments.
  auto as_break = reinterpret_cast<SoBreakFn>(Lib().NoOp());
  EXPECT_EQ(as_break(VW_BREAK_PASS, 0, 7, 8), 1);
}

// The table as a host provides it: room for more slots than any version
// fills, every slot holding a guard value first.
constexpr int kTableRoom = 24;
using RawTable = std::array<void *, kTableRoom>;

// The value differs from slot to slot, 0xA5A50003 for slot 3, so an entry that was moved is
// noticed as well as one that was overwritten. It is only compared and not called.
void *Guard(int slot) {
  return reinterpret_cast<void *>(static_cast<uintptr_t>(0xA5A50000u + slot));
}

RawTable GuardedTable() {
  RawTable table;
  for (int slot = 0; slot < kTableRoom; ++slot) table[slot] = Guard(slot);
  return table;
}

// Checks the table slot by slot for several versions: what must be filled, and what must still
// hold its guard because the host's table may end there.
TEST(GetRtns, FillsAsManySlotsAsTheVersionAsks) {
  auto get_rtns = reinterpret_cast<VwGetRtnsFn>(Lib().Symbol("VwGetRtns"));
  void *const noop = Lib().Symbol("VwDoSpecial");
  void *const seek_tell = Lib().Symbol("VwStreamSeek");
  // The first 18 slots are the same for all versions tried. Slots 15 and 16 are expected to be
  // written as null, which the guards tell apart from slots left alone.
  void *const always[18] = {
      Lib().Symbol("VwStreamOpen"),
      Lib().Symbol("VwStreamSection"),
      Lib().Symbol("VwStreamRead"),
      seek_tell,
      seek_tell,
      Lib().Symbol("VwGetInfo"),
      Lib().Symbol("VwGetData"),
      Lib().Symbol("VwSetData"),
      Lib().Symbol("VwLocalUp"),
      Lib().Symbol("VwLocalDown"),
      Lib().Symbol("VwAllocProc"),
      Lib().Symbol("VwFreeProc"),
      Lib().Symbol("VwSetUser"),
      Lib().Symbol("VwSetSoRtn"),
      noop,
      nullptr,
      nullptr,
      noop,
  };
  // The versions lie on both sides of the steps at 19 and 22, with the smallest and largest 16-bit
  // values as extremes.
  const unsigned versions[] = {0, 18, 19, 20, 21, 22, 23, 65535};
  for (unsigned version : versions) {
    SCOPED_TRACE(version);
    // A fresh table for every version; otherwise slots filled for an earlier version would hide
    // that a later call left them out.
    RawTable table = GuardedTable();
    auto *filter_rtns = reinterpret_cast<FilterRtns *>(table.data());
    EXPECT_EQ(get_rtns(filter_rtns, static_cast<uint16_t>(version)), filter_rtns);
    for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(table[slot], always[slot]) << slot;
    // Version 18 must leave this slot alone, and 19 is the first to fill it.
    EXPECT_EQ(table[18], version >= 19 ? noop : Guard(18));
    // Versions 20 and 21 add nothing to 19. From 22 on, three more slots are written, all with
    // null.
    for (int slot = 19; slot <= 21; ++slot) {
      EXPECT_EQ(table[slot], version >= 22 ? nullptr : Guard(slot)) << slot;
    }
    // Even version 65535 must stop after slot 21, so a version newer than the library knows does
    // not make it write past the entries it has.
    EXPECT_EQ(table[22], Guard(22));
    EXPECT_EQ(table[23], Guard(23));
  }
}

// What one information request writes: `size` bytes, checked by `check`.
struct InfoCase {
  uint16_t request;
  // In the cases below this is 1 for a request that is answered and 0 for one that is not, which
  // then has size 0 and no check.
  int32_t result;
  std::size_t size;
  bool (*check)(const uint8_t *answer);
};

// The bytes are copied out because the answer is a plain byte buffer, and the value is read in the
// machine's own byte order.
uint16_t Word16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint32_t Word32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes are unsigned, which keeps the argument of isdigit in the range it accepts.
bool IsDigits(const uint8_t *p, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isdigit(p[i])) return false;
  }
  return true;
}
// Expects digits, so the callers run IsDigits over the same bytes first.
int Number(const uint8_t *p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// "Mmm dd yyyy": a month abbreviation, a day with a blank before a single
// digit, a four-digit year, then a zero byte.
bool IsBuildDate(const uint8_t *p) {
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  bool month = false;
  for (const char *m : kMonths) month = month || std::memcmp(p, m, 3) == 0;
  // The text has fixed columns: in "Dec  8 2026" the blanks are at 3 and 6, the year starts at 7
  // and the zero byte is at 11.
  if (!month || p[3] != ' ' || p[6] != ' ' || p[11] != 0) return false;
  int day;
  if (p[4] == ' ') {
    if (!IsDigits(p + 5, 1)) return false;
    day = p[5] - '0';
  } else {
    // A leading zero is refused, so "08" fails while a blank and "8" pass. A blank and "0" get
    // through the branch above but fail the range test at the end.
    if (!IsDigits(p + 4, 2) || p[4] == '0') return false;
    day = Number(p + 4, 2);
  }
  return day >= 1 && day <= 31 && IsDigits(p + 7, 4);
}

// "hh:mm:ss" then a zero byte.
bool IsBuildTime(const uint8_t *p) {
  // The digit tests come before Number is used. Seconds may reach 60, which allows for a leap
  // second.
  return IsDigits(p, 2) && p[2] == ':' && IsDigits(p + 3, 2) && p[5] == ':' && IsDigits(p + 6, 2) &&
         p[8] == 0 && Number(p, 2) <= 23 && Number(p + 3, 2) <= 59 && Number(p + 6, 2) <= 60;
}

// Tries the two checkers on known texts, since a checker that accepted everything would let the
// GetInfo tests pass for nothing.
TEST(BuildStampChecks, RejectMalformedTexts) {
  EXPECT_TRUE(IsBuildDate(reinterpret_cast<const uint8_t *>("Dec  8 2026")));
  EXPECT_TRUE(IsBuildDate(reinterpret_cast<const uint8_t *>("Jan 31 1999")));
  EXPECT_FALSE(IsBuildDate(reinterpret_cast<const uint8_t *>("Dec 08 2026")));
  EXPECT_FALSE(IsBuildDate(reinterpret_cast<const uint8_t *>("dec 18 2026")));
  EXPECT_FALSE(IsBuildDate(reinterpret_cast<const uint8_t *>("2026-12-18 ")));
  EXPECT_TRUE(IsBuildTime(reinterpret_cast<const uint8_t *>("23:59:59")));
  EXPECT_FALSE(IsBuildTime(reinterpret_cast<const uint8_t *>("24:00:00")));
  EXPECT_FALSE(IsBuildTime(reinterpret_cast<const uint8_t *>("1:02:03 ")));
}

// Requests 1 to 13 are answered; 0 and 14 are the neighbours just outside. The sizes 12 and 9
// count the zero byte that closes the date and the time.
const InfoCase kInfoCases[] = {
    {0, 0, 0, nullptr},
    {1, 1, 2, [](const uint8_t *a) { return Word16(a) == sizeof(ReadPosition); }},
    {2, 1, 2, [](const uint8_t *a) { return Word16(a) == offsetof(FilterProc, soRtns); }},
    {3, 1, 2, [](const uint8_t *a) { return Word16(a) == 803; }},
    {4, 1, 2, [](const uint8_t *a) { return Word16(a) == 400; }},
    {5, 1, 2, [](const uint8_t *a) { return Word16(a) == 440; }},
    {6, 1, 2, [](const uint8_t *a) { return Word16(a) == 1; }},
    {7, 1, 2, [](const uint8_t *a) { return Word16(a) == 1143; }},
    {8, 1, 12, IsBuildDate},
    {9, 1, 9, IsBuildTime},
    {10, 1, 2, [](const uint8_t *a) { return Word16(a) == 0; }},
    {11, 1, 2, [](const uint8_t *a) { return Word16(a) == 0; }},
    {12, 1, 4, [](const uint8_t *a) { return Word32(a) == 0x12345678u; }},
    {13, 1, 4, [](const uint8_t *a) { return Word32(a) == 0; }},
    {14, 0, 0, nullptr},
    {255, 0, 0, nullptr},
    {65535, 0, 0, nullptr},
};

TEST(GetInfo, WritesExactlyEachAnswer) {
  // The answer is written 16 bytes into the buffer, so a write before its start is caught as well
  // as one after its end.
  constexpr std::size_t kLead = 16;
  for (const InfoCase &c : kInfoCases) {
    SCOPED_TRACE(c.request);
    // Two fills, so that a byte written with the guard's own value is seen.
    for (uint8_t guard : {uint8_t{0xCC}, uint8_t{0x00}}) {
      std::array<uint8_t, 64> buffer;
      buffer.fill(guard);
      EXPECT_EQ(Lib().Rtns().getInfo(buffer.data() + kLead, c.request), c.result);
      for (std::size_t i = 0; i < buffer.size(); ++i) {
        // For the 12-byte answer, bytes 16 to 27 are passed over here. For a refused request
        // nothing is, so the whole buffer must be untouched.
        if (i >= kLead && i < kLead + c.size) continue;
        ASSERT_EQ(buffer[i], guard) << "byte " << i << " outside the answer";
      }
      if (c.check != nullptr) {
        EXPECT_TRUE(c.check(buffer.data() + kLead));
      }
    }
  }
}

TEST(GetInfo, AnswersWrittenInFull) {
  // Every byte of an answer is written: with 0xCC and 0x00 fills the two
  // results agree byte for byte.
  for (const InfoCase &c : kInfoCases) {
    if (c.size == 0) continue;
    SCOPED_TRACE(c.request);
    // Sixteen bytes are enough, as the longest answer in the table has 12. A byte left unwritten
    // would differ between the two buffers.
    std::array<uint8_t, 16> a, b;
    a.fill(0xCC);
    b.fill(0x00);
    Lib().Rtns().getInfo(a.data(), c.request);
    Lib().Rtns().getInfo(b.data(), c.request);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), c.size), 0);
  }
}

TEST(GetInfo, ByteOrderAnswerInMemoryOrder) {
  uint8_t answer[4] = {};
  ASSERT_EQ(Lib().Rtns().getInfo(answer, VW_INFO_BYTE_ORDER), 1);
  const uint32_t probe = 1;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  // A 1 in the first byte of the probe means a little-endian machine, where 0x12345678 lies in
  // memory as 78 56 34 12. On other machines only the return value is tested.
  if (first == 1) {
    const uint8_t little[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(answer, little, 4), 0);
  }
}

TEST(GetInfo, LayoutAnswersMatchTheBuiltLayout) {
  uint16_t size = 0;
  uint16_t offset = 0;
  Lib().Rtns().getInfo(&size, VW_INFO_POSITION_SIZE);
  Lib().Rtns().getInfo(&offset, VW_INFO_SORTN_OFFSET);
  EXPECT_EQ(size, sizeof(ReadPosition));
  EXPECT_EQ(offset, offsetof(FilterProc, soRtns));
  // The comparisons above follow the header, so they would still hold if a structure changed on
  // both sides. The plain numbers fix the 32-bit layout itself.
  if (VW_LAYOUT_32) {
    EXPECT_EQ(size, 36);
    EXPECT_EQ(offset, 3020);
    EXPECT_EQ(sizeof(FilterProc), 3492u);
  }
}

}  // namespace
}  // namespace msgfilter::test
