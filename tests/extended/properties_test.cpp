// The property dump (VW_EXTENDED_PROPERTIES): one record per entry of the
// message's, each recipient's and each attachment's property stream, in
// stream order; values named by their streams, multi-valued strings one
// record per value, named properties with their set and LID or string name;
// damage as notices and records without data; resumption after any record.
#include <functional>
#include <vector>

#include "ext_message.h"

namespace extended_test {
namespace {

using testhost::Property;

constexpr uint32_t kDump = VW_EXTENDED_PROPERTIES;
constexpr uint32_t kData = VW_PROPERTY_HAS_DATA;
constexpr uint32_t kNamed = VW_PROPERTY_NAMED;
constexpr uint32_t kMulti = VW_PROPERTY_MULTI_VALUE;
// Both 32-bit halves are nonzero and different, so a dump that swapped or dropped one would fail:
// the low half 0xC2F3E800 comes back in the sixth number of the record, the high half 0x01D5B5A0
// in the seventh.
constexpr uint64_t kTime = 0x01D5B5A0C2F3E800ull;
constexpr uint32_t kTagObject = 0x3701000Du;
const std::string kStrings = "__nameid_version1.0/__substg1.0_00040102";
// Sets are compared in the text form of the dump: the first four bytes of the GUID, one hyphen,
// then the other twelve bytes in lower case without further breaks.
const std::string kCommonSet = "00062008-00000000c000000000000046";
const std::string kPublicSet = "00020329-00000000c000000000000046";

// Eight digits, zero-padded and in upper case, because stream names in the storage spell the tag
// that way; 0x0037001F becomes "0037001F". The buffer holds those digits and the terminator with
// room to spare.
std::string Hex8(uint32_t tag) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", tag);
  return text;
}
std::string Substg(uint32_t tag, const std::string &base = "") {
  // The base has to end in a slash when it names a recipient or attachment storage; empty means
  // the top level of the message.
  return base + "__substg1.0_" + Hex8(tag);
}

// The fixture: a message with a string, a time, a number, a boolean, a
// binary, a multi-valued string named by a string, a string named by a
// LID, a named property the map lacks, multi-valued numbers and an empty
// multi-valued string; one recipient, one attachment.
struct Fixture {
  MemStorage storage;
  // Both ids are handed out by the map while the constructor runs, so tests build their tags from
  // these fields instead of fixed numbers.
  uint16_t keywords = 0;
  uint16_t flagRequest = 0;
  Fixture() {
    NamedMap map;
    // The set is added first because the LID entry below refers to it by the index returned here.
    const uint16_t common = map.AddSet(NamedMap::kCommon);
    keywords = map.AddString(2, u"Keywords");
    flagRequest = map.Add(common, 0x8530);
    map.PutInto(storage);
    storage.Put(kClass8, A("IPM.Note"));
    // The order of the values is the order of the expected records. The counts declare one
    // recipient and one attachment. The second argument of a string is its byte length with the
    // two-byte terminator: "Hi" gives 2 * 2 + 2 = 6. A third argument replaces the entry flags,
    // which are otherwise 6.
    storage.Put(kProps, Props()
                            .Counts(1, 1)
                            .Value(0x0037001Fu, 6)
                            .Value(0x00390040u, kTime)
                            .Value(0x00170003u, 2)
                            .Value(0x0E1F000Bu, 1, 2)
                            .Value(0x00710102u, 3)
                            .Value(Tag(keywords, 0x101F), 8)
                            .Value(Tag(flagRequest, 0x001F), 20)
                            .Value(0x81000003u, 7)
                            .Value(0x68001003u, 8)
                            .Value(0x3A4F101Fu, 0));
    storage.Put(Substg(0x0037001Fu), W(u"Hi"));
    storage.Put(Substg(0x00710102u), std::string("\x01\x02\x03", 3));
    const std::string list = Substg(Tag(keywords, 0x101F));
    // The stream under the bare tag holds only the lengths, one 32-bit number per value: 6 for
    // "Re" and 4 for "X", terminators counted. Its own size, 2 * 4 = 8, is what the property entry
    // states; the text sits in the numbered streams that follow.
    storage.Put(list, testhost::U32(6) + testhost::U32(4));
    storage.Put(list + "-00000000", W(u"Re"));
    storage.Put(list + "-00000001", W(u"X"));
    storage.Put(Substg(Tag(flagRequest, 0x001F)), W(u"Follow up"));
    // Numbers of fixed size need no streams per value: both lie in this one stream of 8 bytes, so
    // the dump gives one record without the multi-value flag.
    storage.Put(Substg(0x68001003u), testhost::U32(5) + testhost::U32(6));
    const std::string recip = Recip(0) + "/";
    // The property streams of recipients and attachments start with an 8-byte header that has no
    // counts, unlike that of the message.
    storage.Put(recip + kProps, Props(8).Value(kTagRecipientType, 1).Value(0x3001001Fu, 8));
    storage.Put(Substg(0x3001001Fu, recip), W(u"Ann"));
    const std::string attach = Attach(0) + "/";
    storage.Put(attach + kProps, Props(8).Value(kTagAttachMethod, 1).Value(0x37010102u, 5));
    storage.Put(Substg(0x37010102u, attach), "hello");
  }
  // The cast comes before the shift because a uint16_t is promoted to int, and an id of 0x8000 or
  // more shifted by 16 would not fit a signed int. Id 0x8000 with type 0x101F gives 0x8000101F.
  static uint32_t Tag(uint16_t id, uint16_t type) { return static_cast<uint32_t>(id) << 16 | type; }
};

TEST(PropertyDump, EveryPropertyOfTheMessageItsRecipientAndItsAttachment) {
  Fixture f;
  const std::string list = Substg(Fixture::Tag(f.keywords, 0x101F));
  const uint32_t keywordsTag = Fixture::Tag(f.keywords, 0x101F);
  const uint32_t flagTag = Fixture::Tag(f.flagRequest, 0x001F);
  // "4+16" is the offset and byte length of the name in the string stream: the name follows its
  // own 4-byte length, and the eight letters of "Keywords" take 16 bytes.
  const std::string keywordsName = kPublicSet + " name 4+16 " + kStrings;
  const std::string recip = Recip(0) + "/";
  const std::string attach = Attach(0) + "/";
  // The nine numbers are the place, the index of the recipient or attachment, the tag, the record
  // flags, the entry flags, the low and high half of the entry's value, the data size, and the
  // value index in the upper 16 bits over the value count in the lower. The LID 0x8530 appears in
  // decimal, 34096.
  const Calls expected = {
      Property({0, 0, 0x0037001Fu, kData, 6, 6, 0, 6, 0}, Substg(0x0037001Fu)),
      Property({0, 0, 0x00390040u, 0, 6, static_cast<uint32_t>(kTime),
                static_cast<uint32_t>(kTime >> 32), 0, 0}),
      Property({0, 0, 0x00170003u, 0, 6, 2, 0, 0, 0}),
      Property({0, 0, 0x0E1F000Bu, 0, 2, 1, 0, 0, 0}),
      Property({0, 0, 0x00710102u, kData, 6, 3, 0, 3, 0}, Substg(0x00710102u)),
      Property({0, 0, keywordsTag, kData | kNamed | VW_PROPERTY_STRING_NAME | kMulti, 6, 8, 0, 6,
                0 << 16 | 2},
               list + "-00000000", keywordsName),
      Property({0, 0, keywordsTag, kData | kNamed | VW_PROPERTY_STRING_NAME | kMulti, 6, 8, 0, 4,
                1 << 16 | 2},
               list + "-00000001", keywordsName),
      Property({0, 0, flagTag, kData | kNamed, 6, 20, 0, 20, 0}, Substg(flagTag),
               kCommonSet + " lid 34096"),
      Property({0, 0, 0x81000003u, kNamed | VW_PROPERTY_UNMAPPED, 6, 7, 0, 0, 0}),
      Property({0, 0, 0x68001003u, kData, 6, 8, 0, 8, 0}, Substg(0x68001003u)),
      Property({0, 0, 0x3A4F101Fu, kMulti, 6, 0, 0, 0, 0}),
      Property({VW_WHERE_RECIPIENT, 0, kTagRecipientType, 0, 6, 1, 0, 0, 0}),
      Property({VW_WHERE_RECIPIENT, 0, 0x3001001Fu, kData, 6, 8, 0, 8, 0},
               Substg(0x3001001Fu, recip)),
      Property({VW_WHERE_ATTACHMENT, 0, kTagAttachMethod, 0, 6, 1, 0, 0, 0}),
      Property({VW_WHERE_ATTACHMENT, 0, 0x37010102u, kData, 6, 5, 0, 5, 0},
               Substg(0x37010102u, attach)),
  };
  const Calls calls = Extended(f.storage, kDump);
  EXPECT_TRUE(SameCalls(calls, expected)) << testhost::FormatCalls(calls);
}

TEST(PropertyDump, AnEmbeddedMessageIsNamedAndAnOleStorageIsNot) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 2));
  // Both attachments carry the same object tag and differ only in the method, 5 or 6, and in what
  // their substorage contains.
  for (uint32_t i : {0u, 1u}) {
    const std::string attach = Attach(i) + "/";
    storage.Put(attach + kProps,
                Props(8).Value(kTagAttachMethod, i == 0 ? 5 : 6).Value(kTagObject, 0xFFFFFFFFu));
  }
  // The embedded message has its property stream; the OLE storage only data.
  storage.Put(Attach(0) + "/" + kEmbedded + "/" + kProps, Props(24));
  // The substorage has the same name as the embedded one but no property stream. Its record still
  // gives the name, without the data and embedded flags.
  storage.Put(Attach(1) + "/" + kEmbedded + "/CONTENTS", "ole");
  const Calls calls = Extended(storage, kDump);
  const Calls want = {
      Property({VW_WHERE_ATTACHMENT, 0, kTagAttachMethod, 0, 6, 5, 0, 0, 0}),
      Property({VW_WHERE_ATTACHMENT, 0, kTagObject, VW_PROPERTY_EMBEDDED | VW_PROPERTY_HAS_DATA, 6,
                0xFFFFFFFFu, 0, 0, 0},
               Attach(0) + "/" + kEmbedded),
      Property({VW_WHERE_ATTACHMENT, 1, kTagAttachMethod, 0, 6, 6, 0, 0, 0}),
      Property({VW_WHERE_ATTACHMENT, 1, kTagObject, 0, 6, 0xFFFFFFFFu, 0, 0, 0},
               Attach(1) + "/" + kEmbedded),
  };
  EXPECT_TRUE(SameCalls(calls, want)) << testhost::FormatCalls(calls);
}

// Damaged forms: each gives a notice or a record without data, never a
// crash, and the rest of the dump is still there.
TEST(PropertyDump, DamagedStreamsGiveNoticesAndRecordsWithoutData) {
  // Each case carries this property, so its record shows that the damage did not cost the sound
  // entries.
  const Call importance = Property({0, 0, 0x00170003u, 0, 6, 2, 0, 0, 0});
  const Call recipient = Property({VW_WHERE_RECIPIENT, 0, kTagRecipientType, 0, 6, 1, 0, 0, 0});
  struct Case {
    const char *what;
    std::function<void(MemStorage &)> put;
    Calls want;
  };
  const std::vector<Case> cases = {
      {"a recipient storage missing below the declared count",
       [](MemStorage &s) {
         // Two recipients are declared and only number 0 is stored, so the notice carries index 1
         // and comes after the record of the one that exists.
         PutNote(s, Props().Counts(2, 0).Value(0x00170003u, 2));
         PutRecipient(s, 0, 1, u"", u"");
       },
       {importance, recipient, Notice(VW_NOTICE_RECIPIENT, 1)}},
      {"an attachment storage missing below the declared count",
       [](MemStorage &s) { PutNote(s, Props().Counts(0, 1).Value(0x00170003u, 2)); },
       {importance, Notice(VW_NOTICE_ATTACHMENT, 0)}},
      {"a property stream cut within an entry",
       [](MemStorage &s) {
         // An entry takes 16 bytes, so the 7 left over cannot form one; they end the list with
         // neither a record nor a notice.
         PutNote(s, std::string(Props().Value(0x00170003u, 2)) + std::string(7, '\x11'));
       },
       {importance}},
      {"a multi-valued string without its value stream",
       [](MemStorage &s) {
         PutNote(s, Props().Value(0x00170003u, 2).Value(0x3A4F101Fu, 4));
         // The length stream promises one value of 4 bytes, but the numbered stream is absent. The
         // record still names it and counts 0 of 1, with data size 0.
         s.Put(Substg(0x3A4F101Fu), testhost::U32(4));
       },
       {importance, Property({0, 0, 0x3A4F101Fu, kMulti, 6, 4, 0, 0, 0 << 16 | 1},
                             Substg(0x3A4F101Fu) + "-00000000")}},
      {"a string name past the end of the string stream",
       [](MemStorage &s) {
         NamedMap map;
         // The low bit marks a string name, the bits above it hold the set index, and the upper
         // half holds the property index. Offset 100 lies outside a string stream to which no name
         // was added, so the record loses the string-name flag too.
         const uint16_t id = map.Raw(100, 0u << 16 | 2u << 1 | 1u);
         map.PutInto(s);
         PutNote(s, Props().Value(0x00170003u, 2).Value(Fixture::Tag(id, 0x0003), 1));
       },
       {importance, Property({0, 0, 0x80000003u, kNamed | VW_PROPERTY_UNMAPPED, 6, 1, 0, 0, 0})}},
      {"a set past the end of the GUID stream",
       [](MemStorage &s) {
         NamedMap map;
         // Set index 9 needs an entry in the GUID stream, and this map has added no set.
         const uint16_t id = map.Raw(0x8530, 0u << 16 | 9u << 1);
         map.PutInto(s);
         PutNote(s, Props().Value(0x00170003u, 2).Value(Fixture::Tag(id, 0x0003), 1));
       },
       {importance, Property({0, 0, 0x80000003u, kNamed | VW_PROPERTY_UNMAPPED, 6, 1, 0, 0, 0})}},
      {"a map entry that names another property index",
       [](MemStorage &s) {
         NamedMap map;
         const uint16_t common = map.AddSet(NamedMap::kCommon);
         // The entry stands first in the map, where index 0 belongs to id 0x8000, but it claims
         // index 5. The property is therefore reported as unmapped and not given the LID.
         map.Raw(0x8530, 5u << 16 | static_cast<uint32_t>(common) << 1);
         map.PutInto(s);
         PutNote(s, Props().Value(0x00170003u, 2).Value(0x80000003u, 1));
       },
       {importance, Property({0, 0, 0x80000003u, kNamed | VW_PROPERTY_UNMAPPED, 6, 1, 0, 0, 0})}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MemStorage storage;
    c.put(storage);
    storage.Put(kClass8, A("IPM.Note"));
    const Calls calls = Extended(storage, kDump);
    EXPECT_TRUE(SameCalls(calls, c.want)) << testhost::FormatCalls(calls);
  }
}

// Entries that repeat one multi-valued tag name one stream of values again
// and again; the part lists VW_PROPERTY_MAX_VALUES values past the first of
// each property, then ends with the notice, and the recipient that follows
// is still dumped.
TEST(PropertyDump, RepeatedMultiValuedEntriesAreBoundedByTheValuesOfOnePart) {
  MemStorage storage;
  Props props = Props().Counts(1, 0);
  constexpr uint32_t kValues = 4096;
  constexpr int kRepeats = 9;
  // Every entry states 4096 * 4 = 16384 bytes, the exact size of the shared length stream, so the
  // limit on values is what stops the dump and not a size mismatch.
  for (int i = 0; i < kRepeats; ++i) props.Value(0x3A4F101Fu, kValues * 4);
  PutNote(storage, props);
  std::string lengths;
  for (uint32_t i = 0; i < kValues; ++i) lengths += testhost::U32(2);
  storage.Put(Substg(0x3A4F101Fu), lengths);
  PutRecipient(storage, 0, 1, u"", u"");
  storage.Put(kClass8, A("IPM.Note"));
  const Calls calls = Extended(storage, kDump);

  // Eight whole properties spend 8 * 4095 values past their first; the
  // ninth gives its first and 7 more.
  constexpr std::size_t kListed = 8 * kValues + 1 + (VW_PROPERTY_MAX_VALUES - 8 * (kValues - 1));
  // The two extra calls are the notice and the recipient's record. This must stop the test on
  // failure, since the lines below index up to the last call.
  ASSERT_EQ(calls.size(), kListed + 2);
  for (std::size_t i = 0; i < kListed; ++i) {
    ASSERT_EQ(calls[i].routine, VW_SO_PROPERTY) << i;
    // The value index restarts with each repeated entry: call 4097 is value 1 of the second
    // property. The count in the lower half stays 4096 even for the ninth, which is cut short.
    const uint32_t value = static_cast<uint32_t>(i < 8 * kValues ? i % kValues : i - 8 * kValues);
    ASSERT_EQ(calls[i].args[8], value << 16 | kValues) << i;
  }
  EXPECT_TRUE(
      SameCalls({calls[kListed]}, {Notice(VW_NOTICE_PROPERTIES_CUT, VW_PROPERTY_MAX_VALUES)}));
  EXPECT_TRUE(SameCalls({calls[kListed + 1]},
                        {Property({VW_WHERE_RECIPIENT, 0, kTagRecipientType, 0, 6, 1, 0, 0, 0})}));
}

// A position taken after any read, restored into a second instance,
// renders exactly the rest: the passes stop after every record, values of
// a multi-valued property among them.
TEST(PropertyDump, ARestoredPositionRendersExactlyTheRest) {
  Fixture whole;
  const Calls all = Extended(whole.storage, kDump);
  // Guards against a dump so short that the resumption checks below would prove little.
  ASSERT_GT(all.size(), 10u);

  Fixture stopped;
  Driver driver(stopped.storage, DriverOptions::Extended(kDump));
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  ASSERT_EQ(driver.Section(), VW_STATUS_OK);
  // Drops what opening and the section produced, so that the calls compared later come from the
  // reads alone.
  driver.out().Clear();
  // One scripted answer for each expected record, so every record ends its pass.
  driver.out().ScriptBreaks(VW_BREAK_LINE, std::vector<int32_t>(all.size(), 1));
  std::vector<ReadPosition> positions;
  for (int reads = 0; driver.GetData().fieldState != VW_EXTENDED_FINISHED; ++reads) {
    // Keeps a dump that never reaches the finished state from looping forever.
    ASSERT_LT(reads, 100);
    ASSERT_EQ(driver.Read(), VW_STATUS_OK);
    positions.push_back(driver.GetData());
  }
  // The break calls differ between a dump in one pass and one in many, so they are removed before
  // comparing.
  const Calls passes = testhost::WithoutPassBreaks(driver.out().calls());
  ASSERT_TRUE(SameCalls(passes, all)) << testhost::FormatCalls(passes);
  // One record a read, and one last read that finds the end.
  ASSERT_EQ(positions.size(), all.size() + 1);

  for (std::size_t i = 0; i < positions.size(); ++i) {
    SCOPED_TRACE("after read " + std::to_string(i + 1));
    Fixture again;
    Driver restored(again.storage, DriverOptions::Extended(kDump));
    ASSERT_EQ(restored.Open(), VW_STATUS_OK);
    ASSERT_EQ(restored.Section(), VW_STATUS_OK);
    // The position is set only after opening and the section, just before the read that has to
    // continue from it.
    restored.SetData(positions[i]);
    restored.out().Clear();
    ASSERT_EQ(restored.Read(), VW_STATUS_OK);
    // The last record's position and the finished one both leave nothing to render. Without the
    // limit, the final position would put the start of the range one past the end of the list.
    const std::size_t done = std::min(i + 1, all.size());
    const Calls rest(all.begin() + static_cast<std::ptrdiff_t>(done), all.end());
    EXPECT_TRUE(SameCalls(testhost::WithoutPassBreaks(restored.out().calls()), rest));
  }
}

}  // namespace
}  // namespace extended_test
