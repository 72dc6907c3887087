// VwStreamSection: the definitions it sends and the list values it counts.
#include "render_helpers.h"

namespace render_test {
namespace {

// The message carries a list of two values (8 bytes over 4) and an importance of 2, and the class
// changes on each turn, yet the calls must equal the same fixed sequence. Section emits
// definitions only; what it learns from the properties goes into the instance, not into the
// output.
TEST(SectionStart, SendsTheSameTwentyOneCallsForEveryMessage) {
  for (const char *messageClass : {"IPM.Note", "IPM.Contact", "IPM.Task"}) {
    SCOPED_TRACE(messageClass);
    Message message(messageClass, PropertyStream().Entry(0x9001101Eu).Entry(kTagImportance, 2));
    message.Put(SubstgName(0x9001101Eu), std::string(8, '\0'));
    Driver driver(message.storage);
    ASSERT_EQ(driver.Open(), VW_STATUS_OK);
    EXPECT_EQ(driver.Section(), VW_STATUS_OK);
    EXPECT_TRUE(SameCalls(driver.out().calls(), SectionStartCalls()));
    EXPECT_EQ(SectionStartCalls().size(), 21u);
  }
}

// Host events seen when routine 50 was last called.
MemStorage *g_watched = nullptr;
size_t g_eventsAtDefineEnd = 0;
// The routine is registered as a plain function pointer, which can't capture anything, so the
// storage to watch and the count it sees travel through the two globals.
int32_t WatchDefineEnd(uint32_t, uint32_t, VwWord, VwWord) {
  g_eventsAtDefineEnd = g_watched->events().size();
  return 0;
}

TEST(SectionStart, SendsTheDefinitionsBeforeReadingTheProperties) {
  Message message("IPM.Note");
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  message.storage.ClearEvents();
  // Set before Section runs, because the routine dereferences it.
  g_watched = &message.storage;
  // A value the check below rejects, so the test also fails if the routine is never called.
  g_eventsAtDefineEnd = 99;
  driver.rtns().setSoRtn(VW_SO_DEFINE_END, reinterpret_cast<VwRoutine>(&WatchDefineEnd),
                         driver.proc());
  driver.Section();
  EXPECT_EQ(g_eventsAtDefineEnd, 0u);  // the last definition closed before any host call
  // Shows that Section did reach the host afterwards; without this, the zero above could just mean
  // that nothing was read at all.
  EXPECT_FALSE(message.storage.events().empty());
}

struct ListCase {
  uint32_t listBytes;
  uint32_t valueCount;
};

class ListCount : public ::testing::TestWithParam<ListCase> {};

// The count is a whole-number division that drops a partial entry: 10 bytes give 2 values, 3 bytes
// give none and 4099 give 1024.
TEST_P(ListCount, IsTheListStreamSizeOverFour) {
  Message message("IPM.Note", PropertyStream().Entry(0x9001101Eu));
  message.Put(SubstgName(0x9001101Eu), std::string(GetParam().listBytes, '\x11'));
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  message.storage.ClearEvents();
  driver.Section();
  EXPECT_EQ(driver.proc()->valueCount, GetParam().valueCount);
  const std::string list = SubstgName(0x9001101Eu);
  // Measured, not read.
  const std::vector<HostEvent> tail(message.storage.events().end() - 5,
                                    message.storage.events().end());
  // The size comes from seeking to the end and asking for the position. The stream is rewound and
  // closed with no read event in between.
  EXPECT_EQ(tail, (std::vector<HostEvent>{OpenEvent(list), SeekEvent(list, VW_SEEK_END, 0),
                                          TellEvent(list), SeekEvent(list, VW_SEEK_SET, 0),
                                          CloseEvent(list)}));
  // The position keeps the size in bytes, not the count: 10 for the case with 2 values.
  EXPECT_EQ(driver.GetData().childSize, GetParam().listBytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListCount,
                         ::testing::Values(ListCase{12, 3}, ListCase{10, 2}, ListCase{0, 0},
                                           ListCase{3, 0}, ListCase{4, 1}, ListCase{4099, 1024}));

TEST(SectionStart, NoListStreamLeavesNoValues) {
  Message message("IPM.Note", PropertyStream().Entry(0x9001101Eu));
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  // A stale count, so that the zero below must have been written by Section.
  driver.proc()->valueCount = 9;
  driver.Section();
  EXPECT_EQ(driver.proc()->valueCount, 0u);
  // The open of the absent stream is the last event, so no seek, tell or close follows it.
  EXPECT_EQ(message.storage.events().back(), OpenEvent(SubstgName(0x9001101Eu), 1));
  // The property stream's size stays.
  EXPECT_EQ(driver.GetData().childSize, 48u);
}

// Reading the first message leaves the index at 2, already past the single value of the second.
// Section has to bring it back to 0 for "c" to be emitted, and with its header.
TEST(SectionStart, ResetsValueIndexOnAReusedInstance) {
  Message first("IPM.Note", PropertyStream().Entry(0x9001101Eu));
  first.Put(SubstgName(0x9001101Eu), std::string(8, '\0'));
  first.Put(ListValueName(0x9001101Eu, 0), Text("a"));
  first.Put(ListValueName(0x9001101Eu, 1), Text("b"));
  Message second("IPM.Note", PropertyStream().Entry(0x9001101Eu));
  second.Put(SubstgName(0x9001101Eu), std::string(4, '\0'));
  second.Put(ListValueName(0x9001101Eu, 0), Text("c"));
  Driver driver(first.storage);
  Prepare(driver);
  driver.Read();
  EXPECT_EQ(driver.GetData().valueIndex, 2u);
  driver.UseStorage(second.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.GetData().valueIndex, 2u);  // the open leaves it
  driver.Section();
  EXPECT_EQ(driver.GetData().valueIndex, 0u);
  EXPECT_EQ(driver.proc()->valueCount, 1u);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_CATEGORIES, "c") + Calls{PassBreak()}));
}

TEST(SectionStart, RunsWithNoRoutinesRegistered) {
  Message message("IPM.Note", PropertyStream().Entry(kTagImportance, 0).Entry(0x9001101Eu));
  message.Put(SubstgName(0x9001101Eu), std::string(12, '\0'));
  DriverOptions options;
  // With no routines nothing is recorded, but the properties and the list must still be evaluated,
  // as the importance and the count of 3 (12 bytes over 4) show.
  options.routines.clear();
  Driver driver(message.storage, options);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.Section(), VW_STATUS_OK);
  EXPECT_TRUE(driver.out().calls().empty());
  EXPECT_EQ(driver.proc()->importance, 0u);
  EXPECT_EQ(driver.proc()->valueCount, 3u);
  // The do-nothing break answers 1, so a read returns after one pass.
  EXPECT_EQ(driver.Read(), VW_STATUS_OK);
  EXPECT_EQ(driver.GetData().fieldState, 5u);  // stopped after the importance line
}

}  // namespace
}  // namespace render_test
