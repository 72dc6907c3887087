// The property scan, seen through the instance after VwStreamSection, and
// the reader's host calls.
#include <algorithm>

#include "render_helpers.h"

namespace render_test {
namespace {

using Events = std::vector<HostEvent>;

// What one scan leaves in the instance, in the order the braced results below use: importance,
// sensitivity, list stream, value prefix, detail stream. The defaulted comparison covers all five,
// so a test that expects one value also checks that the other four kept theirs.
struct ScanResult {
  uint32_t importance;
  uint32_t sensitivity;
  std::string listStreamName;
  std::string listValuePrefix;
  std::string detailStreamName;
  bool operator==(const ScanResult &) const = default;
};

void PrintTo(const ScanResult &r, std::ostream *os) {
  *os << "{importance " << r.importance << ", sensitivity " << r.sensitivity << ", list \""
      << r.listStreamName << "\", prefix \"" << r.listValuePrefix << "\", detail \""
      << r.detailStreamName << "\"}";
}

// The names become strings owned by the result, so it stays valid after the driver is gone;
// ScanFresh relies on this.
ScanResult ResultOf(const FilterProc *proc) {
  return {proc->importance, proc->sensitivity, proc->listStreamName, proc->listValuePrefix,
          proc->detailStreamName};
}

// Scans `properties` in a message of class `messageClass` on `driver`.
ScanResult Scan(Driver &driver, MemStorage &storage) {
  // Switching the storage keeps the driver's instance, so one driver can scan several messages in
  // turn and show what carries over between them.
  driver.UseStorage(storage);
  EXPECT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.Section(), VW_STATUS_OK);
  const ReadPosition pos = driver.GetData();
  // After the section call the position must be at its start: no child stream open and an empty
  // buffer. The property stream must have been opened once and closed once, so each storage passed
  // in is one that has not been scanned before. These are EXPECT checks because the fatal kind
  // cannot be used in a function that returns a value.
  EXPECT_EQ(pos.childOpen, 0u);
  EXPECT_EQ(pos.child, nullptr);
  EXPECT_EQ(pos.bufBase, 0u);
  EXPECT_EQ(pos.bufIndex, 0u);
  EXPECT_EQ(pos.bufFill, 0u);
  EXPECT_EQ(storage.opens(kPropertyStream), 1);
  EXPECT_EQ(storage.closes(kPropertyStream), 1);
  return ResultOf(driver.proc());
}

ScanResult ScanFresh(const char *messageClass, const std::string &properties,
                     const Faults &faults = {}) {
  // The faults are in place before the driver opens the message, so numbered read faults count the
  // read of the class stream as call 1. The message is declared before the driver and therefore
  // outlives it.
  Message message(messageClass, properties);
  message.storage.faults() = faults;
  Driver driver(message.storage);
  return Scan(driver, message.storage);
}

// The value importance and sensitivity have when the stream holds no entry for them. It cannot be
// 0, since 0 is a real importance.
constexpr uint32_t kNone = 255;
const std::string kList1 = SubstgName(0x9001101Eu);
const std::string kList2 = SubstgName(0x9002101Eu);

struct ScanCase {
  const char *what;
  const char *messageClass;
  std::string properties;
  ScanResult expected;
};

void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.what; }

class PropertyScan : public ::testing::TestWithParam<ScanCase> {};

// The scan skips a 32-byte header and walks entries of 16 bytes: tag, flags, value and one more
// word. Importance, sensitivity and list tags are recorded as they come, so the last one of a kind
// wins. The class matters because markers count in appointments alone.
TEST_P(PropertyScan, RecordsWhatTheStreamHolds) {
  EXPECT_EQ(ScanFresh(GetParam().messageClass, GetParam().properties), GetParam().expected);
}

// A header with no entries after it; the first entry would start at offset 32.
const std::string kHeader(32, '\0');

// Past the end, each 16-bit half reads as 0xFFFF. A value cut after the bytes 02 00 thus becomes
// 0xFFFF0002, one cut off entirely 0xFFFFFFFF, and a missing tag is all ones, which ends the
// table. A marker has an identifier 0x80nn, type 0003 and value 0xFFFFFFFF. The entry after it is
// used up as a name without being tested: an importance tag there leaves importance at 255, an
// all-ones tag does not stop the scan, and a marker at the very end yields the name ending in
// FFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Entries, PropertyScan,
    ::testing::Values(
        ScanCase{"empty stream", "IPM.Note", "", {kNone, kNone, "", "", ""}},
        ScanCase{"header only", "IPM.Note", kHeader, {kNone, kNone, "", "", ""}},
        ScanCase{"short header", "IPM.Note", std::string(20, '\x01'), {kNone, kNone, "", "", ""}},
        ScanCase{"importance and sensitivity",
                 "IPM.Note",
                 PropertyStream().Entry(kTagImportance, 2).Entry(kTagSensitivity, 3),
                 {2, 3, "", "", ""}},
        ScanCase{"later entries overwrite earlier ones",
                 "IPM.Note",
                 PropertyStream()
                     .Entry(kTagImportance, 2)
                     .Entry(kTagSensitivity, 1)
                     .Entry(kTagImportance, 0)
                     .Entry(kTagSensitivity, 0x12345678u),
                 {0, 0x12345678u, "", "", ""}},
        ScanCase{"the header is not read",
                 "IPM.Note",
                 std::string(U32(kTagImportance) + U32(0) + U32(2) + U32(0) + std::string(16, 0)) +
                     U32(kTagSensitivity) + U32(0) + U32(2) + U32(0),
                 {kNone, 2, "", "", ""}},
        ScanCase{
            "a tag of all ones ends the table",
            "IPM.Note",
            PropertyStream().Entry(kTagSensitivity, 1).Entry(0xFFFFFFFFu).Entry(kTagImportance, 2),
            {kNone, 1, "", "", ""}},
        ScanCase{"ends after an entry's flags",
                 "IPM.Note",
                 PropertyStream().Raw(U32(kTagImportance) + U32(0)),
                 {0xFFFFFFFFu, kNone, "", "", ""}},
        ScanCase{"ends inside a value",
                 "IPM.Note",
                 PropertyStream().Raw(U32(kTagImportance) + U32(0) + std::string("\x02\x00", 2)),
                 {0xFFFF0002u, kNone, "", "", ""}},
        ScanCase{"ends after a tag",
                 "IPM.Note",
                 PropertyStream().Entry(kTagSensitivity, 2).Raw(U32(kTagImportance)),
                 {0xFFFFFFFFu, 2, "", "", ""}},
        ScanCase{"two multi-valued strings: the later one",
                 "IPM.Note",
                 PropertyStream().Entry(0x9001101Eu, 8).Entry(0x9002101Eu, 8),
                 {kNone, kNone, kList2, kList2 + "-", ""}},
        ScanCase{"a multi-valued 16-bit string is not a list",
                 "IPM.Note",
                 PropertyStream().Entry(0x9001101Fu, 8),
                 {kNone, kNone, "", "", ""}},
        ScanCase{"marker outside an appointment is one ordinary entry",
                 "IPM.Note",
                 PropertyStream().Entry(0x80000003u, 0xFFFFFFFFu).Entry(kTagImportance, 2),
                 {2, kNone, "", "", ""}},
        ScanCase{"marker in an appointment names the next entry",
                 "IPM.Appointment",
                 PropertyStream()
                     .Entry(0x80000003u, 0xFFFFFFFFu)
                     .Entry(kDetailTag, 9)
                     .Entry(kTagSensitivity, 2),
                 {kNone, 2, "", "", SubstgName(kDetailTag)}},
        ScanCase{"any marker identifier 0x80nn",
                 "IPM.Appointment",
                 PropertyStream().Entry(0x80AB0003u, 0xFFFFFFFFu).Entry(0x0E1D001Eu),
                 {kNone, kNone, "", "", SubstgName(0x0E1D001Eu)}},
        ScanCase{"0x81 is no marker",
                 "IPM.Appointment",
                 PropertyStream().Entry(0x81000003u, 0xFFFFFFFFu).Entry(kTagImportance, 0),
                 {0, kNone, "", "", ""}},
        ScanCase{"marker of another value names nothing",
                 "IPM.Appointment",
                 PropertyStream().Entry(0x80000003u, 5).Entry(kTagImportance, 2),
                 {2, kNone, "", "", ""}},
        ScanCase{"the entry after a marker is never tested",
                 "IPM.Appointment",
                 PropertyStream().Entry(0x80000003u, 0xFFFFFFFFu).Entry(kTagImportance, 0),
                 {kNone, kNone, "", "", SubstgName(kTagImportance)}},
        ScanCase{"nor tested for the end of the table",
                 "IPM.Appointment",
                 PropertyStream()
                     .Entry(0x80000003u, 0xFFFFFFFFu)
                     .Entry(0xFFFFFFFFu)
                     .Entry(kTagImportance, 2),
                 {2, kNone, "", "", "__substg1.0_FFFFFFFF"}},
        ScanCase{"a marker as the last entry",
                 "IPM.Appointment",
                 PropertyStream().Entry(kTagSensitivity, 1).Entry(0x80000003u, 0xFFFFFFFFu),
                 {kNone, 1, "", "", "__substg1.0_FFFFFFFF"}},
        ScanCase{"a marker in an activity is an ordinary entry",
                 "IPM.Activity",
                 PropertyStream().Entry(0x80000003u, 0xFFFFFFFFu).Entry(kTagImportance, 2),
                 {2, kNone, "", "", ""}}));

// A long property stream: `count` filler entries with the interesting ones
// spread through it, the last of each kind deciding.
std::string LongProperties(uint32_t count) {
  // With 4200 entries the deciding ones are k = 3993 for importance, 3691 for sensitivity and 3391
  // for the list, whose tag becomes 0x9D3F101E. Up to 200 entries only k = 5 is special. Storing k
  // as the value shows which entry the scan took last.
  PropertyStream stream;
  for (uint32_t k = 0; k < count; ++k) {
    switch (k % 997) {
      case 5:
        stream.Entry(kTagImportance, k);
        break;
      case 400:
        stream.Entry(0x9000101Eu + (k << 16), k);
        break;
      case 700:
        stream.Entry(kTagSensitivity, k);
        break;
      default:
        // Filler whose words look like tags the scan would act on if it lost
        // its place by a byte or two.
        stream.Entry(0x10010003u, 0x00170003u, 0x00036000u, 0x101E101Eu);
    }
  }
  return stream;
}

TEST(PropertyScanLong, ReadsStreamsBeyond2048And65535Bytes) {
  // 126 entries make exactly one block, 32 + 16 * 126 = 2048 bytes, and 127 spill into a second.
  // 200 stay within two blocks, and 4200 give 67,232 bytes, more than a 16-bit offset can hold.
  for (uint32_t count : {126u, 127u, 200u, 4200u}) {
    SCOPED_TRACE(count);
    const std::string properties = LongProperties(count);
    ASSERT_EQ(properties.size(), 32 + 16 * count);
    const ScanResult result = ScanFresh("IPM.Note", properties);
    // The expected values come from a separate walk over the same rule, starting from what an
    // empty stream would leave.
    uint32_t importance = kNone, sensitivity = kNone;
    std::string list;
    for (uint32_t k = 0; k < count; ++k) {
      if (k % 997 == 5) importance = k;
      if (k % 997 == 700) sensitivity = k;
      if (k % 997 == 400) list = SubstgName(0x9000101Eu + (k << 16));
    }
    EXPECT_EQ(result.importance, importance);
    EXPECT_EQ(result.sensitivity, sensitivity);
    EXPECT_EQ(result.listStreamName, list);
  }
}

// Every delivery pattern a host may use gives the same result as whole reads.
TEST(PropertyScanLong, ShortReadsLoseNothing) {
  const std::string properties = LongProperties(4200);  // 67,232 bytes
  const ScanResult whole = ScanFresh("IPM.Note", properties);
  // Odd sizes leave one byte over at the end of a read, splitting a 16-bit half between two reads;
  // 1 does so every time. 15, 16 and 17 lie around the size of an entry, and 2047 is one short of
  // a full block.
  for (uint32_t max : {1u, 2u, 3u, 5u, 15u, 16u, 17u, 1000u, 2047u}) {
    Faults faults;
    faults.shortReadMax = max;
    EXPECT_EQ(ScanFresh("IPM.Note", properties, faults), whole) << "reads of at most " << max;
  }
  Faults scripted;
  scripted.shortReadName = kPropertyStream;
  scripted.readScript = {2048, 1, 1, 7, 1, 2000, 1, 3, 1, 1, 1, 33};
  EXPECT_EQ(ScanFresh("IPM.Note", properties, scripted), whole);
}

// Refill events as the reader makes them with reads of at most `max` bytes,
// for a stream of `size` bytes; `max` is 2 or more.
Events ReaderEvents(uint32_t size, uint32_t max) {
  // A model of the reader that works on offsets alone. It first measures the size by seeking to
  // the end, then reads a block and takes 16-bit halves from offset 32. A limit of 1 does not fit,
  // because the real reader then reads twice per refill.
  const std::string p = kPropertyStream;
  Events events{SeekEvent(p, VW_SEEK_END, 0), TellEvent(p), SeekEvent(p, VW_SEEK_SET, 0)};
  uint32_t fill = std::min(size, max);
  events.push_back(ReadEvent(p, 2048, fill));
  // The index starts behind the header even when the first block is shorter. With max 2 the test
  // below fails at once, and the first refill seeks straight to offset 32.
  uint32_t base = 0, index = 32;
  int endReads = 0;
  while (endReads < 2) {
    if (index + 2 > fill) {
      // The base moves by what was used, not by what was delivered, so a lone leftover byte is
      // read again. With max 3, a block read at 32 yields one half and the next seek goes to 34.
      base += index;
      index = 0;
      fill = base < size ? std::min(size - base, max) : 0;
      events.push_back(SeekEvent(p, VW_SEEK_SET, base));
      events.push_back(ReadEvent(p, 2048, fill));
    }
    // At the end nothing advances, so the second half of the end tag repeats the seek and the
    // empty read at the same offset.
    if (fill == 0) {
      ++endReads;  // the end tag is two halves, each finding the end
      continue;
    }
    index += 2;
  }
  events.push_back(CloseEvent(p));
  return events;
}

// The stream is 32 + 2 * 16 = 64 bytes. With whole blocks the first read covers it and just the
// two end reads follow; with max 2 there are 16 refills from offset 32 on before them.
TEST(PropertyReader, ReadsOfTwoBytesOrMoreMakeNoExtraCalls) {
  const std::string properties = PropertyStream().Entry(kTagImportance, 2).Entry(0x12340003u);
  for (uint32_t max : {2u, 3u, 4u, 2048u}) {
    SCOPED_TRACE(max);
    Message message("IPM.Note", properties);
    message.storage.faults().shortReadName = kPropertyStream;
    message.storage.faults().shortReadMax = max;
    Driver driver(message.storage);
    ASSERT_EQ(driver.Open(), VW_STATUS_OK);
    // Drops the calls made while opening, so the record starts with the section's own.
    message.storage.ClearEvents();
    driver.Section();
    Events events = message.storage.events();
    events.pop_back();  // the list stream's open
    EXPECT_EQ(events, ReaderEvents(64, max));
    EXPECT_EQ(driver.proc()->importance, 2u);
  }
}

// The two low value bytes differ, so a swapped or repeated byte would show: 0x0102 or 0x0101 in
// place of 0x0201.
TEST(PropertyReader, OneByteReadsAreReadOnUntilASecondByte) {
  // Entry: importance 0x0201. One byte per read: each refill reads again
  // into the rest of the buffer for the second byte.
  const std::string properties = PropertyStream().Entry(kTagImportance, 0x0201);
  Message message("IPM.Note", properties);
  message.storage.faults().shortReadName = kPropertyStream;
  message.storage.faults().shortReadMax = 1;
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  message.storage.ClearEvents();
  driver.Section();
  EXPECT_EQ(driver.proc()->importance, 0x0201u);

  const std::string p = kPropertyStream;
  Events expected{SeekEvent(p, VW_SEEK_END, 0), TellEvent(p), SeekEvent(p, VW_SEEK_SET, 0),
                  ReadEvent(p, 2048, 1)};
  // The entry's 16 bytes are 8 halves, at offsets 32 to 46. The second read asks for 2047 because
  // one byte of the buffer is taken. At offset 48 an empty read is not followed by another.
  for (uint32_t offset = 32; offset < 48; offset += 2) {
    expected.push_back(SeekEvent(p, VW_SEEK_SET, offset));
    expected.push_back(ReadEvent(p, 2048, 1));
    expected.push_back(ReadEvent(p, 2047, 1));
  }
  for (int half = 0; half < 2; ++half) {
    expected.push_back(SeekEvent(p, VW_SEEK_SET, 48));
    expected.push_back(ReadEvent(p, 2048, 0));
  }
  expected.push_back(CloseEvent(p));
  expected.push_back(OpenEvent("", 1));
  EXPECT_EQ(message.storage.events(), expected);
}

TEST(PropertyReader, AScriptedSingleByteInTheMiddleLosesNothing) {
  // Whole reads but one: the second refill delivers a single byte, and the
  // read after it the rest. Values on both sides must be intact.
  const std::string properties =
      LongProperties(300) + PropertyStream().Entry(kTagImportance, 0xA1B2C3D4u).bytes().substr(32);
  // The single byte lands at offset 2048, the first byte of a tag, since entry 126 starts there.
  // The appended importance is the last entry, at offset 4832, so it replaces the 5 stored by
  // entry 5, and it comes out right only if the reader kept its place.
  Faults faults;
  faults.shortReadName = kPropertyStream;
  faults.readScript = {2048, 1, 2048};
  const ScanResult result = ScanFresh("IPM.Note", properties, faults);
  EXPECT_EQ(result.importance, 0xA1B2C3D4u);
  EXPECT_EQ(result, ScanFresh("IPM.Note", properties));
}

TEST(PropertyReader, AnOddTrailingByteHasAZeroHighByte) {
  // The last refill delivers one byte, 0x1E. Had its high byte come from the
  // buffer's stale second byte (0x10, from the header), the tag would read
  // 0xFFFF101E and name a list stream.
  std::string properties = PropertyStream().Entry(kTagSensitivity, 2).Raw("\x1E");
  // The header is skipped by the scan, so the planted byte has no effect of its own. It stays in
  // the buffer because the last refill overwrites just the first byte. With a zero high byte the
  // tag is 0xFFFF001E, which is neither a list nor the end.
  properties[1] = '\x10';
  EXPECT_EQ(ScanFresh("IPM.Note", properties), (ScanResult{kNone, 2, "", "", ""}));
}

// A failed read counts as the end of the stream, so entries already taken stay recorded and the
// section call still succeeds, which Scan checks.
TEST(PropertyReader, AFailingReadEndsTheData) {
  Faults faults;
  faults.failReadNames = {kPropertyStream};
  EXPECT_EQ(ScanFresh("IPM.Note", PropertyStream().Entry(kTagImportance, 2), faults),
            (ScanResult{kNone, kNone, "", "", ""}));
  // The read after the first block fails: the data ends there.
  Faults later;
  // The first read delivers 48 bytes, the header and the importance entry. Calls 3 and 4 both have
  // to fail because the two halves of the next tag each make their own read; if call 4 worked, it
  // would deliver data again.
  later.shortReadName = kPropertyStream;
  later.readScript = {48};
  later.failReadCalls = {3, 4};  // the class stream's read is call 1
  EXPECT_EQ(ScanFresh("IPM.Note",
                      PropertyStream().Entry(kTagImportance, 2).Entry(kTagSensitivity, 1), later),
            (ScanResult{2, kNone, "", "", ""}));
}

// The stream holds 48 bytes, and the host reports 5000 for a request of 2048. The importance value
// lies in the first block and must come out unchanged.
TEST(PropertyReader, AnOverReportedCountIsTakenAsTheSizeAsked) {
  Faults faults;
  faults.overReportName = kPropertyStream;
  faults.overReportCount = 5000;
  Message message("IPM.Note", PropertyStream().Entry(kTagImportance, 2));
  message.storage.faults() = faults;
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  driver.Section();  // reading 2048-byte blocks forever would never end
  EXPECT_EQ(driver.proc()->importance, 2u);
}

// The second message has no list and no marker. Scanning it on the same instance resets
// importance, sensitivity and the list stream name, but the value prefix and the detail name are
// written only when an entry sets them, so those of the first message remain.
TEST(PropertyScan, ASecondDocumentKeepsTheListPrefixAndDetailName) {
  Message first("IPM.Appointment", PropertyStream()
                                       .Entry(0x9001101Eu)
                                       .Entry(0x80000003u, 0xFFFFFFFFu)
                                       .Entry(kDetailTag)
                                       .Entry(kTagImportance, 2));
  Message second("IPM.Appointment", PropertyStream().Entry(kTagSensitivity, 1));
  Driver driver(first.storage);
  EXPECT_EQ(Scan(driver, first.storage),
            (ScanResult{2, kNone, kList1, kList1 + "-", SubstgName(kDetailTag)}));
  EXPECT_EQ(Scan(driver, second.storage),
            (ScanResult{kNone, 1, "", kList1 + "-", SubstgName(kDetailTag)}));
  // The second document asks for the list stream by its empty name.
  EXPECT_EQ(second.storage.events().back(), OpenEvent("", 1));
}

}  // namespace
}  // namespace render_test
