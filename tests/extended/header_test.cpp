// The header of an extended document: the kind by the whole class, the
// sender, the dates, and values that are empty or only spaces.
#include "ext_message.h"

namespace extended_test {
namespace {

// Builds messages in an in-memory host and checks what their header properties turn into. For the
// kind, a Driver renders the message and the test then reads the result off the filter; the other
// tests compare the calls that Extended returns with the lines expected. Where no line is due the
// expected list stays empty, so a stray label fails just as a wrong value does. Most suites take
// their cases from a table, with a struct for the input and the outcome and one test body that
// stores the streams before the read.
struct KindCase {
  const char *messageClass;
  uint32_t kind;
};

class ExtendedKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ExtendedKind, ByTheWholeClass) {
  MemStorage storage;
  PutNote(storage, Props(), GetParam().messageClass);
  Driver driver(storage, DriverOptions::Extended());
  // The kind is read only after a render that succeeded; ASSERT ends the test here otherwise.
  ASSERT_EQ(driver.Render(), VW_STATUS_OK);
  EXPECT_EQ(VwExtendedOf(driver.proc()).kind, GetParam().kind) << GetParam().messageClass;
}

// Case is ignored, and a class matches by whole dotted parts: IPM.Note.SMIME.MultipartSigned is
// still a note, while IPM.Notebook is only a message. In the same way IPM.TaskRequest.Accept is a
// task request and not a task. IPM alone counts as a note; an empty or unknown class gives the
// general message kind.
INSTANTIATE_TEST_SUITE_P(
    Classes, ExtendedKind,
    ::testing::Values(KindCase{"IPM.Note", VW_XKIND_NOTE}, KindCase{"ipm.note", VW_XKIND_NOTE},
                      KindCase{"IPM.Note.SMIME.MultipartSigned", VW_XKIND_NOTE},
                      KindCase{"IPM", VW_XKIND_NOTE}, KindCase{"IPM.Notebook", VW_XKIND_MESSAGE},
                      KindCase{"IPM.Appointment", VW_XKIND_APPOINTMENT},
                      KindCase{"IPM.Schedule.Meeting.Request", VW_XKIND_MEETING_REQUEST},
                      KindCase{"IPM.Schedule.Meeting.Canceled", VW_XKIND_MEETING_REQUEST},
                      KindCase{"IPM.Contact", VW_XKIND_CONTACT},
                      KindCase{"IPM.DistList", VW_XKIND_DISTRIBUTION_LIST},
                      KindCase{"IPM.Task", VW_XKIND_TASK},
                      KindCase{"IPM.TaskRequest.Accept", VW_XKIND_TASK_REQUEST},
                      KindCase{"IPM.Activity", VW_XKIND_JOURNAL},
                      KindCase{"IPM.StickyNote", VW_XKIND_STICKY_NOTE},
                      KindCase{"IPM.Post", VW_XKIND_POST},
                      KindCase{"REPORT.IPM.Note.NDR", VW_XKIND_REPORT},
                      KindCase{"IPM.Other", VW_XKIND_MESSAGE}, KindCase{"", VW_XKIND_MESSAGE}));

TEST(ExtendedKind, AWideClassCounts) {
  MemStorage storage;
  // PutNote stores the class as an 8-bit string, so this message is put together by hand with the
  // class in a wide stream only.
  storage.Put(Str(0x001A), W(u"IPM.Task"));
  storage.Put(kProps, Props());
  Driver driver(storage, DriverOptions::Extended());
  ASSERT_EQ(driver.Render(), VW_STATUS_OK);
  EXPECT_EQ(VwExtendedOf(driver.proc()).kind, VW_XKIND_TASK);
}

TEST(ExtendedKind, AHostThatTricklesGivesTheWholeClass) {
  // Both classes need more than their first bytes. Three bytes of the first give "IPM", which on
  // its own would be a note, so a reader that took one short read for the whole value would report
  // the wrong kind.
  for (const char *messageClass : {"IPM.Schedule.Meeting.Request", "REPORT.IPM.Note.NDR"}) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(std::string(messageClass) + (wide ? " wide" : ""));
      MemStorage storage;
      if (wide) {
        // Widens the class one char to one unit, which is right because these names are ASCII.
        storage.Put(Str(0x001A),
                    W(std::u16string(messageClass, messageClass + std::strlen(messageClass))));
      } else {
        storage.Put(kClass8, A(messageClass));
      }
      storage.Put(kProps, Props());
      // Three is odd, so in the wide stream a read also ends in the middle of a two-byte unit.
      storage.faults().shortReadMax = 3;
      Driver driver(storage, DriverOptions::Extended());
      ASSERT_EQ(driver.Render(), VW_STATUS_OK);
      // The first letter is enough to tell the two classes of the loop apart.
      EXPECT_EQ(VwExtendedOf(driver.proc()).kind,
                messageClass[0] == 'R' ? VW_XKIND_REPORT : VW_XKIND_MEETING_REQUEST);
    }
  }
}

// The sender: the representing party when it has a name, else the sender;
// its SMTP address before the stored one.
struct FromCase {
  const char *name;
  // Property ids with their text, stored as wide strings. The representing party has its name in
  // 0x0042, its address in 0x0065 and its SMTP address in 0x5D02; the sender has them in 0x0C1A,
  // 0x0C1F and 0x5D01.
  std::vector<std::pair<uint16_t, std::u16string>> strings;
  // Either may be empty on its own; when both are, no From line is expected.
  std::u16string shownName, shownAddress;
  uint32_t kind = VW_ADDRESS_STORED;  // VW_SPAN_ADDRESS's value
};

class ExtendedFrom : public ::testing::TestWithParam<FromCase> {};

TEST_P(ExtendedFrom, Line) {
  MemStorage storage;
  PutNote(storage);
  for (const auto &[id, text] : GetParam().strings) storage.Put(Str(id), W(text));
  Calls expected;
  // With neither a name nor an address, expected stays empty: the label has to be missing too, not
  // only the party.
  if (!GetParam().shownName.empty() || !GetParam().shownAddress.empty()) {
    expected = FieldHeader(VW_XLABEL_FROM) +
               Party(VW_ROLE_FROM, GetParam().shownName, GetParam().shownAddress, GetParam().kind) +
               Calls{LineBreak()};
  }
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// The representing party's name decides. An address in 0x0065 without a name, or a name of spaces,
// passes the line to the sender, who may then have only a name or only an address. Once the party
// is chosen, its SMTP address replaces the stored one and the span's kind changes to
// VW_ADDRESS_SMTP. A blank name with no sender at all leaves no line.
INSTANTIATE_TEST_SUITE_P(
    Parties, ExtendedFrom,
    ::testing::Values(
        FromCase{
            "RepresentingBeforeSender",
            {{0x0042, u"Boss"}, {0x0065, u"boss@x.org"}, {0x0C1A, u"Ann"}, {0x0C1F, u"ann@x.org"}},
            u"Boss",
            u"boss@x.org"},
        FromCase{"SenderWhenRepresentingHasNoName",
                 {{0x0065, u"boss@x.org"}, {0x0C1A, u"Ann"}, {0x0C1F, u"ann@x.org"}},
                 u"Ann",
                 u"ann@x.org"},
        FromCase{"SmtpBeforeStored",
                 {{0x0C1A, u"Ann"}, {0x0C1F, u"/O=EX/CN=ANN"}, {0x5D01, u"ann@x.org"}},
                 u"Ann",
                 u"ann@x.org",
                 VW_ADDRESS_SMTP},
        FromCase{"RepresentingSmtp",
                 {{0x0042, u"Boss"}, {0x0065, u"/O=EX/CN=B"}, {0x5D02, u"boss@x.org"}},
                 u"Boss",
                 u"boss@x.org",
                 VW_ADDRESS_SMTP},
        FromCase{"NameOnly", {{0x0C1A, u"Ann Smith"}}, u"Ann Smith", u""},
        FromCase{"AddressOnly", {{0x0C1F, u"ann@x.org"}}, u"", u"ann@x.org"},
        FromCase{"SpacesAreNoName", {{0x0042, u"   "}, {0x0C1F, u"ann@x.org"}}, u"", u"ann@x.org"},
        FromCase{"Nobody", {{0x0042, u" "}}, u"", u""}),
    [](const auto &info) { return std::string(info.param.name); });

// A message sent on behalf of its own sender may keep the representing
// party's name alone: when the two parties are one (the same entry id or
// search key, byte for byte), the address is the sender's. Each case runs
// with the top-level property stream listing its streams and without, and
// with a host that reads three bytes at a time.
struct SamePartyCase {
  const char *name;
  // 0x0041 and 0x0C19 are the entry ids of the representing party and the sender, 0x003B and
  // 0x0C1D their search keys.
  std::vector<std::pair<uint16_t, std::string>> ids;  // binary streams
  std::vector<std::pair<uint16_t, std::u16string>> strings;
  // Empty when the representing party's name is to stand alone, without borrowing the sender's
  // address.
  std::u16string shownAddress;
  uint32_t kind = VW_ADDRESS_STORED;
};

class ExtendedFromSameParty : public ::testing::TestWithParam<SamePartyCase> {};

TEST_P(ExtendedFromSameParty, Address) {
  for (const bool listed : {false, true}) {
    for (const uint32_t shortReads : {0u, 3u}) {
      MemStorage storage;
      Props props;
      // Stores a stream and adds its entry to props at the same time, so the two cannot disagree.
      // The entries reach the message only in the listed pass.
      const auto put = [&](uint16_t id, uint16_t type, const std::string &bytes) {
        storage.Put(Str(id, type), bytes);
        // The entry's value is the stream's size in bytes, terminator included for the strings and
        // 0 for an empty id.
        props.Value(static_cast<uint32_t>(id) << 16 | type, bytes.size());
      };
      // Both names are stored in each case, and the line shows Boss throughout; the cases differ
      // only in the address beside it.
      put(0x0042, 0x001F, W(u"Boss"));
      put(0x0C1A, 0x001F, W(u"Ann"));
      for (const auto &[id, text] : GetParam().strings) put(id, 0x001F, W(text));
      for (const auto &[id, bytes] : GetParam().ids) put(id, 0x0102, bytes);
      // Has to follow the put calls, because the property stream is stored as props stands at this
      // moment.
      PutNote(storage, listed ? std::string(props) : std::string(Props()));
      storage.faults().shortReadMax = shortReads;
      const Calls expected =
          FieldHeader(VW_XLABEL_FROM) +
          Party(VW_ROLE_FROM, u"Boss", GetParam().shownAddress, GetParam().kind) +
          Calls{LineBreak()};
      EXPECT_TRUE(SameCalls(Extended(storage), expected))
          << (listed ? "listed" : "not listed") << ", short reads " << shortReads;
    }
  }
}

// The length is given because the id starts with zero bytes; built from the literal alone, the
// string would end at the first of them and be empty.
const std::string kEntryId("\0\0\0\0\x81\x2B\x1F\xA4\xBE\xA3\x10\x19", 12);
// Differs from kEntryId in the last byte only, 1A for 19, so a comparison that stopped early would
// take the two for one.
const std::string kOtherEntryId("\0\0\0\0\x81\x2B\x1F\xA4\xBE\xA3\x10\x1A", 12);

// One matching pair is enough: the search keys join the parties even when the entry ids differ.
// The sender's address is borrowed only if the representing party has none, and the SMTP one is
// preferred. Lengths have to agree, so 12 bytes do not match the same 12 with an X after them, and
// two empty ids are equal but prove nothing. Equal ids of 1024 bytes match, while equal ids of
// 1025 count as no match.
INSTANTIATE_TEST_SUITE_P(
    Parties, ExtendedFromSameParty,
    ::testing::Values(
        SamePartyCase{"SameEntryId",
                      {{0x0041, kEntryId}, {0x0C19, kEntryId}},
                      {{0x0C1F, u"ann@x.org"}},
                      u"ann@x.org"},
        SamePartyCase{"SameSearchKeyOtherEntryId",
                      {{0x0041, kEntryId},
                       {0x0C19, kOtherEntryId},
                       {0x003B, "SMTP:ANN@X.ORG"},
                       {0x0C1D, "SMTP:ANN@X.ORG"}},
                      {{0x0C1F, u"ann@x.org"}},
                      u"ann@x.org"},
        SamePartyCase{"TheSendersSmtpAddressFirst",
                      {{0x0041, kEntryId}, {0x0C19, kEntryId}},
                      {{0x0C1F, u"/O=EX/CN=ANN"}, {0x5D01, u"ann@x.org"}},
                      u"ann@x.org",
                      VW_ADDRESS_SMTP},
        SamePartyCase{"TheRepresentingAddressStays",
                      {{0x0041, kEntryId}, {0x0C19, kEntryId}},
                      {{0x0065, u"boss@x.org"}, {0x0C1F, u"ann@x.org"}},
                      u"boss@x.org"},
        SamePartyCase{"OtherParties",
                      {{0x0041, kEntryId},
                       {0x0C19, kOtherEntryId},
                       {0x003B, "SMTP:BOSS@X.ORG"},
                       {0x0C1D, "SMTP:ANN@X.ORG"}},
                      {{0x0C1F, u"ann@x.org"}},
                      u""},
        SamePartyCase{"OnlyOneEntryId", {{0x0041, kEntryId}}, {{0x0C1F, u"ann@x.org"}}, u""},
        SamePartyCase{"EmptyIdsNameNobody",
                      {{0x0041, ""}, {0x0C19, ""}, {0x003B, ""}, {0x0C1D, ""}},
                      {{0x0C1F, u"ann@x.org"}},
                      u""},
        SamePartyCase{"AnIdThatStartsTheOther",
                      {{0x0041, kEntryId}, {0x0C19, kEntryId + "X"}},
                      {{0x0C1F, u"ann@x.org"}},
                      u""},
        // The two are compared side by side in the filter's buffer: up to
        // 1024 bytes each.
        SamePartyCase{"LongestIdCompared",
                      {{0x0041, std::string(1024, 'k')}, {0x0C19, std::string(1024, 'k')}},
                      {{0x0C1F, u"ann@x.org"}},
                      u"ann@x.org"},
        SamePartyCase{"LongerIdNotCompared",
                      {{0x0041, std::string(1025, 'k')}, {0x0C19, std::string(1025, 'k')}},
                      {{0x0C1F, u"ann@x.org"}},
                      u""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedFrom, AContactHasNone) {
  MemStorage storage;
  PutNote(storage, Props(), "IPM.Contact");
  // The sender's name would give a note its From line; for a contact it leaves no call at all.
  storage.Put(Str(0x0C1A), W(u"Ann"));
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

// A contact's full name is its display name; a card without one keeps the
// name in its subject, as the classic rendering shows it.
TEST(ExtendedContact, TheFullNameFallsBackToTheSubject) {
  MemStorage storage;
  PutNote(storage, Props(), "IPM.Contact");
  storage.Put(Str(0x0037), W(u"Fergus Hollyhock"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_FULL_NAME, u"Fergus Hollyhock")));
  // Added to the same storage and read again with a new Driver. The display name now takes the
  // line, and the subject, though still stored, gets no line of its own.
  storage.Put(Str(0x3001), W(u"Hollyhock, Fergus"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_FULL_NAME, u"Hollyhock, Fergus")));
}

// FILETIME as RFC 3339 in UTC.
struct TimeCase {
  const char *name;
  // Units of 100 nanoseconds since the start of 1601.
  uint64_t ticks;
  const char16_t *text;  // nullptr: no line
};

constexpr uint64_t kTicksPerSecond = 10000000;
// From 1601 to 1970 there are 369 years with 89 leap days: 134774 days of 86400 seconds make
// 11644473600.
constexpr uint64_t kTo1970 = 11644473600ull * kTicksPerSecond;

class ExtendedTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ExtendedTime, SentAndReceived) {
  MemStorage storage;
  // The received time is one second after the sent one, so swapping the two values would fail.
  // Where no line is expected both get the same ticks: a second added to the Zero case would make
  // it a valid time in 1601.
  PutNote(storage,
          Props()
              .Value(kTagSent, GetParam().ticks)
              .Value(kTagReceived, GetParam().text != nullptr ? GetParam().ticks + kTicksPerSecond
                                                              : GetParam().ticks));
  Calls expected;
  if (GetParam().text != nullptr) {
    // Index 18 is the last digit of the seconds, so 00:48:31 becomes 00:48:32. Raising it carries
    // nothing over, so the seconds of a new case must not end in 9.
    std::u16string received = GetParam().text;
    // One second later: the cases end in a second below 59.
    received[18] = static_cast<char16_t>(received[18] + 1);
    expected = XField(VW_XLABEL_SENT, GetParam().text) + XField(VW_XLABEL_RECEIVED, received);
  }
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Parts of a second are dropped, so tick 1 shows as the first second of 1601, while 0 means no
// time. LeapDay adds 86390 seconds to midnight and stays on 29 February. The year 4500 begins
// 91483603200 seconds after 1601; that moment and anything as large as the last case give no line.
INSTANTIATE_TEST_SUITE_P(
    Times, ExtendedTime,
    ::testing::Values(
        TimeCase{"Epoch1601", 1, u"1601-01-01T00:00:00Z"},
        TimeCase{"Epoch1970", kTo1970, u"1970-01-01T00:00:00Z"},
        TimeCase{"Ordinary", 133432733110000000ull, u"2023-11-01T00:48:31Z"},
        TimeCase{"LeapDay", kTo1970 + (1709164800ull + 3600 * 23 + 60 * 59 + 50) * kTicksPerSecond,
                 u"2024-02-29T23:59:50Z"},
        TimeCase{"LeapDay2000", kTo1970 + 951782400ull * kTicksPerSecond, u"2000-02-29T00:00:00Z"},
        TimeCase{"Zero", 0, nullptr},
        TimeCase{"Year4500", 91483603200ull * kTicksPerSecond, nullptr},
        TimeCase{"Largest", 0xFFFFFFFFFFFFFFFFull - kTicksPerSecond, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Together with the Year4500 case this fixes the limit from both sides, one second apart.
TEST(ExtendedTime, TheLastSecondOfYear4499IsShown) {
  MemStorage storage;
  // 4500-01-01T00:00:00Z is 91453305600 s after 1601; one second before it.
  PutNote(storage, Props().Value(kTagSent, (91483603200ull - 1) * kTicksPerSecond));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_XLABEL_SENT, u"4499-12-31T23:59:59Z")));
}

TEST(ExtendedTime, TheFirstEntryOfATagCounts) {
  MemStorage storage;
  // The second entry is a valid time as well and would show as 1601-01-01T00:00:00Z if the last
  // one won.
  PutNote(storage, Props().Value(kTagSent, kTo1970).Value(kTagSent, 1));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_XLABEL_SENT, u"1970-01-01T00:00:00Z")));
}

// A value that is empty or only spaces (and controls) has no line, whatever
// its field.
struct EmptyCase {
  const char *name;
  // The raw bytes of the stream, so that a case can leave out the terminator or hold half a unit.
  std::string bytes;
};

class ExtendedEmpty : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(ExtendedEmpty, NoLine) {
  MemStorage storage;
  PutNote(storage);
  // The same bytes go into several fields at once, the subject and the sender's name among them; a
  // single line from one of them fails the case.
  for (uint16_t id : {0x0037, 0x0C1A, 0x3A17, 0x3A16, 0x3A51}) {
    storage.Put(Str(id), GetParam().bytes);
  }
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

// A stream with no bytes and one with only its zero unit are both empty. U+007F and U+0085 count
// as blank along with tab, CR and LF. A single byte is no whole UTF-16 unit, so its x is not
// shown.
INSTANTIATE_TEST_SUITE_P(Values, ExtendedEmpty,
                         ::testing::Values(EmptyCase{"Nothing", ""},
                                           EmptyCase{"Terminator", W(u"")},
                                           EmptyCase{"Spaces", W(u"    ")},
                                           EmptyCase{"SpacesAndControls", W(u" \t\r\n \x7F\x85 ")},
                                           EmptyCase{"OddByte", std::string(1, 'x')}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedEmpty, AValueWithTextAfterMoreThanABlockOfSpacesHasItsLine) {
  MemStorage storage;
  PutNote(storage);
  // The x comes after 3000 bytes of spaces, so judging the value by its first block would drop the
  // line. The spaces before it are expected in the output unchanged.
  const std::u16string text = std::u16string(1500, u' ') + u"x";
  storage.Put(Str(0x0037), W(text));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_SUBJECT, text)));
}

TEST(ExtendedHeader, ImportanceSensitivityAndFlagInOrder) {
  MemStorage storage;
  // The stored numbers come out as words: 2 as High, 3 as Confidential and, for 0x1090, 2 as
  // Flagged. The subject is put last but its line comes first, so the order is the rendering's own
  // and not that of storing.
  PutNote(storage, Props()
                       .Value(testhost::kTagImportance, 2)
                       .Value(testhost::kTagSensitivity, 3)
                       .Value(0x10900003u, 2));
  storage.Put(Str(0x0037), W(u"S"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_SUBJECT, u"S") +
                                               XField(VW_LABEL_IMPORTANCE, u"High") +
                                               XField(VW_LABEL_SENSITIVITY, u"Confidential") +
                                               XField(VW_LABEL_FLAG_STATUS, u"Flagged")));
}

}  // namespace
}  // namespace extended_test
