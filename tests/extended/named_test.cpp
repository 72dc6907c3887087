// Named properties, found through the message's map: the fields of
// appointments, tasks and contacts, the flag request; without a map entry a
// property in the named range is not shown; a damaged map is a notice, and
// its named fields are left out.
#include "ext_message.h"

namespace extended_test {
namespace {

// Times are stored as counts of 100 ns units since 1601, so a second is ten million of them.
constexpr uint64_t kTicksPerSecond = 10000000;
// The seconds between 1601-01-01 and 1970-01-01, in ticks. The ull suffix keeps the product in 64
// bits, which it needs at about 1.16e17.
constexpr uint64_t kTo1970 = 11644473600ull * kTicksPerSecond;
constexpr uint64_t kDay = 86400ull * kTicksPerSecond;
// 1704672000 s is exactly 19730 days of 86400 s, so this is midnight UTC. The day tests below rely
// on that when they add hours or whole days.
const uint64_t kMonday = kTo1970 + 1704672000ull * kTicksPerSecond;  // 2024-01-08

// Puts the property id in the upper half and the type in the lower: Tag(0x820D, 0x0040) is
// 0x820D0040. The cast comes before the shift because an id from 0x8000 up, promoted to a signed
// int, would not fit once shifted by 16.
uint32_t Tag(uint16_t id, uint16_t type) { return static_cast<uint32_t>(id) << 16 | type; }

// The calls of VwStreamSection after its 21 definition calls.
Calls SectionExtras(Driver &driver) {
  EXPECT_EQ(driver.Open(), VW_STATUS_OK);
  // Drops what Open has written, so that the calls compared below come from Section alone.
  driver.out().Clear();
  EXPECT_EQ(driver.Section(), VW_STATUS_OK);
  Calls calls = driver.out().calls();
  const Calls start = testhost::SectionStartCalls();
  // EXPECT_GE does not end the function, so both places below that cut the list clamp with
  // std::min. With 5 calls where 21 are due, the test fails but no iterator passes the end.
  EXPECT_GE(calls.size(), start.size());
  EXPECT_TRUE(SameCalls(Calls(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                 calls.size(), start.size()))),
                        start));
  return Calls(calls.begin() + static_cast<std::ptrdiff_t>(std::min(calls.size(), start.size())),
               calls.end());
}

// Reads on with the driver that SectionExtras has already opened and taken through Section, so it
// has to be called after it. Clearing the output first keeps the section's calls out of the
// result.
Calls ReadAfterSection(Driver &driver) {
  driver.out().Clear();
  EXPECT_EQ(driver.Read(), VW_STATUS_OK);
  return testhost::WithoutPassBreaks(driver.out().calls());
}

TEST(ExtendedNamed, AnAppointment) {
  MemStorage storage;
  NamedMap map;
  // Another set first, so that the appointment set's index is not 3.
  map.AddSet(NamedMap::kTask);
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  const uint16_t common = map.AddSet(NamedMap::kCommon);
  // This entry takes the first id of the named range, so Location gets a later one. Code that
  // assumed a fixed id, or the position of an entry, would not find the fields.
  map.Add(set, 0x1234);  // not looked up
  const uint16_t location = map.Add(set, 0x8208);
  const uint16_t start = map.Add(set, 0x820D);
  const uint16_t end = map.Add(set, 0x820E);
  const uint16_t allDay = map.Add(set, 0x8215);
  const uint16_t recurrence = map.Add(set, 0x8232);
  const uint16_t flag = map.Add(common, 0x8530);
  map.PutInto(storage);
  // The start is 09:00 UTC and the end is midnight of the next day. For 09:00 the nearest midnight
  // is 9 hours back rather than 15 ahead, which gives 2024-01-08; the end is already a midnight
  // and gives 2024-01-09.
  PutNote(storage,
          Props()
              .Value(Tag(start, 0x0040), kMonday + 9 * 3600 * kTicksPerSecond)
              .Value(Tag(end, 0x0040), kMonday + kDay)
              .Value(Tag(allDay, 0x000B), 1),
          "IPM.Appointment");
  storage.Put(Str(0x0037), W(u"Review"));
  storage.Put(Str(location), W(u"Room 4"));
  // Stored with the 8-bit string type, while the other strings here are wide. Both come out as the
  // same kind of text in the expected calls.
  storage.Put(Str(recurrence, 0x001E), A("every Monday"));
  storage.Put(Str(flag), W(u"Follow up"));
  // The order is that of the output, not of the map or the streams: the flag request was added to
  // the map last and is expected second, right after the subject.
  const Calls expected =
      XField(VW_LABEL_SUBJECT, u"Review") + XField(VW_LABEL_FOLLOW_UP, u"Follow up") +
      // An all-day event's start and end are days, of the nearest midnight
      // when it stores no zone.
      XField(VW_LABEL_LOCATION, u"Room 4") + XField(VW_XLABEL_START, u"2024-01-08") +
      XField(VW_XLABEL_END, u"2024-01-09") + XField(VW_XLABEL_ALL_DAY, u"Yes") +
      XField(VW_XLABEL_RECURRENCE, u"every Monday");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedNamed, AllDayFalseHasNoLineAndTheFieldsBelongToTheirKind) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  const uint16_t location = map.Add(set, 0x8208);
  const uint16_t allDay = map.Add(set, 0x8215);
  map.PutInto(storage);
  // The property is stored with the value 0, so the absent line is due to the value and not to a
  // missing property.
  PutNote(storage, Props().Value(Tag(allDay, 0x000B), 0), "IPM.Appointment");
  storage.Put(Str(location), W(u"Room 4"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_LOCATION, u"Room 4")));

  // The same streams in a note: an appointment's fields are not shown.
  MemStorage note;
  // The same map goes into the second storage, so the ids in `location` and `allDay` still name
  // the same properties. All day is now true, which leaves the kind of item as the reason for the
  // empty result.
  map.PutInto(note);
  PutNote(note, Props().Value(Tag(allDay, 0x000B), 1));
  note.Put(Str(location), W(u"Room 4"));
  EXPECT_TRUE(SameCalls(Extended(note), Calls{}));
}

TEST(ExtendedNamed, ATask) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kTask);
  const uint16_t status = map.Add(set, 0x8101);
  const uint16_t percent = map.Add(set, 0x8102);
  const uint16_t due = map.Add(set, 0x8105);
  map.PutInto(storage);
  // Type 0x0040 is a time, 0x0003 a 32-bit integer and 0x0005 a double. The percentage is stored
  // as a fraction: 0.255 is 25.5 percent and is shown rounded, as 26%. The due date keeps its time
  // of day although it is midnight, unlike the days of an all-day event.
  PutNote(storage,
          Props()
              .Value(Tag(due, 0x0040), kMonday)
              .Value(Tag(status, 0x0003), 1)
              .Double(Tag(percent, 0x0005), 0.255),
          "IPM.Task");
  storage.Put(Str(0x0037), W(u"Write"));
  const Calls expected =
      XField(VW_LABEL_SUBJECT, u"Write") + XField(VW_XLABEL_DUE, u"2024-01-08T00:00:00Z") +
      XField(VW_XLABEL_STATUS, u"In progress") + XField(VW_XLABEL_PERCENT_COMPLETE, u"26%");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// One pair of stored values with the text expected for each. The two texts are independent, so one
// field may be shown while the other has no line.
struct TaskValues {
  uint32_t status;
  double percent;
  const char16_t *statusText;   // nullptr: no line
  const char16_t *percentText;  // nullptr: no line
};

class ExtendedTaskValues : public ::testing::TestWithParam<TaskValues> {};

TEST_P(ExtendedTaskValues, Shown) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kTask);
  const uint16_t status = map.Add(set, 0x8101);
  const uint16_t percent = map.Add(set, 0x8102);
  map.PutInto(storage);
  // The class is a task request rather than a plain task, and the same two fields are expected for
  // it.
  PutNote(storage,
          Props()
              .Value(Tag(status, 0x0003), GetParam().status)
              .Double(Tag(percent, 0x0005), GetParam().percent),
          "IPM.TaskRequest");
  // Starts empty and grows by one line for each text that is set, status before percentage. With
  // both pointers null the whole output has to be empty.
  Calls expected;
  if (GetParam().statusText != nullptr) expected += XField(VW_XLABEL_STATUS, GetParam().statusText);
  if (GetParam().percentText != nullptr) {
    expected += XField(VW_XLABEL_PERCENT_COMPLETE, GetParam().percentText);
  }
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Statuses 0 to 4 have a text; 5 and 0xFFFFFFFF lie outside and give no line. A fraction is shown
// from 0 to 1: 0.004 rounds down to 0%, while 1.5, -0.1 and NaN give no line. The NaN case still
// expects its status, so a bad percentage must not take the other field with it.
INSTANTIATE_TEST_SUITE_P(Values, ExtendedTaskValues,
                         ::testing::Values(TaskValues{0, 0.0, u"Not started", u"0%"},
                                           TaskValues{2, 1.0, u"Complete", u"100%"},
                                           TaskValues{3, 0.5, u"Waiting on someone else", u"50%"},
                                           TaskValues{4, 0.004, u"Deferred", u"0%"},
                                           TaskValues{5, 1.5, nullptr, nullptr},
                                           TaskValues{0xFFFFFFFFu, -0.1, nullptr, nullptr},
                                           TaskValues{1, std::numeric_limits<double>::quiet_NaN(),
                                                      u"In progress", nullptr}));

TEST(ExtendedNamed, AContactsCard) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAddress);
  // Added to the map first but expected near the end of the card, so the order of the map must not
  // show through.
  const uint16_t fileUnder = map.Add(set, 0x8005);
  const uint16_t email1 = map.Add(set, 0x8083);
  const uint16_t email2 = map.Add(set, 0x8093);
  const uint16_t email3 = map.Add(set, 0x80A3);
  const uint16_t work = map.Add(set, 0x801B);
  const uint16_t page = map.Add(set, 0x802B);
  map.PutInto(storage);
  // The birthday is stored under a fixed tag, not a named one. Its value is midnight of
  // 1970-01-01, so the day is the same whichever way it is rounded.
  PutNote(storage, Props().Value(0x3A420040u, kTo1970), "IPM.Contact");
  storage.Put(Str(0x0037), W(u"not shown for a contact"));
  storage.Put(Str(0x3001), W(u"Ann Smith"));
  storage.Put(Str(0x3A06), W(u"Ann"));
  storage.Put(Str(0x3A11), W(u"Smith"));
  storage.Put(Str(0x3A16), W(u"Acme"));
  storage.Put(Str(email1), W(u"ann@acme.com"));
  storage.Put(Str(email2), W(u"ann@home.org"));
  storage.Put(Str(email3, 0x001E), A("a@b.c"));
  storage.Put(Str(0x3A08), W(u"+1 555 0100"));
  // The CR LF inside the value becomes a single line break, and a second one ends the field. That
  // is why the expected calls build this field from its parts instead of using XField.
  storage.Put(Str(work), W(u"1 Main St\r\nSpringfield"));
  // A second web page under a fixed id. The expected card has one web page line, with the value of
  // the named property stored next.
  storage.Put(Str(0x3A51), W(u"http://ignored.example"));
  storage.Put(Str(page), W(u"http://ann.example"));
  storage.Put(Str(fileUnder), W(u"Smith, Ann"));
  const Calls expected =
      XField(VW_LABEL_FULL_NAME, u"Ann Smith") + XField(VW_XLABEL_GIVEN_NAME, u"Ann") +
      XField(VW_XLABEL_SURNAME, u"Smith") + XField(VW_LABEL_COMPANY, u"Acme") +
      XField(VW_XLABEL_EMAIL1, u"ann@acme.com") + XField(VW_XLABEL_EMAIL2, u"ann@home.org") +
      XField(VW_XLABEL_EMAIL3, u"a@b.c") + XField(VW_LABEL_BUSINESS_PHONE, u"+1 555 0100") +
      FieldHeader(VW_XLABEL_WORK_ADDRESS) + Units(u"1 Main St") + Calls{LineBreak()} +
      Units(u"Springfield") + Calls{LineBreak()} +
      XField(VW_LABEL_WEB_PAGE, u"http://ann.example") + XField(VW_LABEL_FILE_AS, u"Smith, Ann") +
      XField(VW_XLABEL_BIRTHDAY, u"1970-01-01");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedNamed, APropertyInTheNamedRangeWithoutAMapEntryIsNotShown) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  // Gives 0x8000 a meaning that no field uses, so the string stored under 0x8000 below belongs to
  // a known but unwanted property.
  map.Add(set, 0x1111);  // 0x8000: something else
  map.PutInto(storage);
  PutNote(storage, Props().Value(0x820D0040u, kMonday), "IPM.Appointment");
  // The canonical LIDs as tag ids, and 0x8000, hold no field of their own.
  storage.Put(Str(0x8208), W(u"Room 4"));
  storage.Put(Str(0x8000), W(u"Room 5"));
  storage.Put(Str(0x8232), W(u"weekly"));
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));

  // The same kind of streams with no map at all: the ids cannot be resolved, and the output is
  // again empty.
  MemStorage noMap;
  PutNote(noMap, Props().Value(0x820D0040u, kMonday), "IPM.Appointment");
  noMap.Put(Str(0x8208), W(u"Room 4"));
  noMap.Put(Str(0x8000), W(u"Room 5"));
  EXPECT_TRUE(SameCalls(Extended(noMap), Calls{}));
}

// A wanted long id names its field only in its own set, the first entry of
// that set for it wins, and one past the range looked up is no field.
TEST(ExtendedNamed, ALongIdCountsInItsOwnSetAndTheFirstEntryWins) {
  MemStorage storage;
  NamedMap map;
  const uint16_t task = map.AddSet(NamedMap::kTask);
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  // The same long id as Location but in the task set, and ahead of the right entry. A lookup that
  // compared the long id alone would show "Task room".
  const uint16_t wrongSet = map.Add(task, 0x8208);
  // The long id here is 0x8808, in the right set and also ahead of the real Location.
  const uint16_t outside = map.Add(set, 0x8208 + 0x600);
  const uint16_t first = map.Add(set, 0x8208);
  // A repeated entry gets an id of its own, and a value is stored under it. Taking the last match
  // instead of the first would show "Room 5".
  const uint16_t second = map.Add(set, 0x8208);
  map.PutInto(storage);
  PutNote(storage, Props(), "IPM.Appointment");
  storage.Put(Str(wrongSet), W(u"Task room"));
  storage.Put(Str(outside), W(u"Far room"));
  storage.Put(Str(first), W(u"Room 4"));
  storage.Put(Str(second), W(u"Room 5"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_LOCATION, u"Room 4")));
}

TEST(ExtendedNamed, AStringNameIsNotANumericOne) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  // The same LID as Location, but a string name (kind bit set) at that
  // offset of the string stream.
  map.strings() = std::string(0x8208, '\0') + testhost::U32(4) + std::string("L\0o\0", 4);
  // The second word holds the entry's index in its upper half, the set's index from bit 1 up and
  // the string kind in bit 0. With set 3 and index 0 it is 7.
  const uint16_t id = map.Raw(0x8208, 0u << 16 | static_cast<uint32_t>(set) << 1 | 1u);
  map.PutInto(storage);
  PutNote(storage, Props(), "IPM.Appointment");
  storage.Put(Str(id), W(u"Room 4"));
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

// A damaged map: a notice once, in VwStreamSection, and no named field.
struct DamageCase {
  const char *name;
  // Applies the damage and also puts the map into the storage. The test leaves that to the
  // function because some cases remove a stream, which can be done only after the map is written.
  void (*damage)(NamedMap &map, MemStorage &storage);
};

class ExtendedDamagedMap : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ExtendedDamagedMap, NoticeAndNamedFieldsLeftOut) {
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  const uint16_t location = map.Add(set, 0x8208);
  const uint16_t start = map.Add(set, 0x820D);
  // Location and start were added as sound entries before this call, so their absence from the
  // output shows that the whole map is dropped, not just the damaged entry.
  GetParam().damage(map, storage);
  PutNote(storage, Props().Value(Tag(start, 0x0040), kMonday), "IPM.Appointment");
  storage.Put(Str(location), W(u"Room 4"));
  storage.Put(Str(0x0037), W(u"Subject"));
  Driver driver(storage, DriverOptions::Extended());
  // Section must run before Read on the same driver. Checking the two outputs apart shows that the
  // notice comes with the section and is not repeated by the read, which still gives the subject.
  EXPECT_TRUE(SameCalls(SectionExtras(driver), Calls{Notice(VW_NOTICE_NAMED_MAP, 0)}));
  EXPECT_TRUE(SameCalls(ReadAfterSection(driver), XField(VW_LABEL_SUBJECT, u"Subject")));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ExtendedDamagedMap,
    ::testing::Values(DamageCase{"TruncatedEntryStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   // An entry takes 8 bytes, so two entries and 4 more bytes make
                                   // 20, which is no whole number of entries.
                                   map.entries() += std::string(4, '\x01');
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"GuidIndexOutOfRange",
                                 [](NamedMap &map, MemStorage &storage) {
                                   // Index 2 follows the two entries already there, but set index
                                   // 9 has no GUID: the stream holds one, which is index 3.
                                   map.Raw(0x8215, 2u << 16 | 9u << 1);
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"TruncatedGuidStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   // A GUID takes 16 bytes; 16 and 5 make 21, which leaves a
                                   // partial one.
                                   map.guids() += std::string(5, '\0');
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"NoEntryStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   map.PutInto(storage);
                                   storage.Remove("__nameid_version1.0/__substg1.0_00030102");
                                 }},
                      DamageCase{"StringStreamCutShort",
                                 [](NamedMap &map, MemStorage &storage) {
                                   map.AddString(2, u"Keywords");
                                   // "Keywords" takes 4 bytes of length and 16 of text. Cutting 4
                                   // leaves 12 bytes of text under a length that still says 16.
                                   map.strings().resize(map.strings().size() - 4);
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"StringNameLengthPastTheStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   map.AddString(2, u"Keywords");
                                   // Overwrites the low byte of the little-endian length, so 16
                                   // becomes 127, far more than the stream holds.
                                   map.strings()[0] = '\x7F';
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"StringNameOffsetOutsideTheStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   map.AddString(2, u"Keywords");
                                   // Entry 3 is a string name at offset 64, while the string
                                   // stream ends after the 20 bytes of "Keywords".
                                   map.Raw(64, 3u << 16 | 2u << 1 | 1u);
                                   map.PutInto(storage);
                                 }},
                      DamageCase{"StringNamesWithoutTheirStream",
                                 [](NamedMap &map, MemStorage &storage) {
                                   map.AddString(2, u"Keywords");
                                   map.PutInto(storage);
                                   storage.Remove("__nameid_version1.0/__substg1.0_00040102");
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace extended_test
