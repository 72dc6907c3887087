// The two worked examples, call for call: the output and every host call.
#include "render_helpers.h"

namespace render_test {
namespace {

using Events = std::vector<HostEvent>;

// A successful open as OpenChild makes it: the open, then the size measured.
Events Opened(const std::string &name, int tellResult = 0) {
  // The size comes from seeking to the end and asking for the position; the last seek goes back so
  // that reading starts at byte 0.
  return {OpenEvent(name), SeekEvent(name, VW_SEEK_END, 0), TellEvent(name, tellResult),
          SeekEvent(name, VW_SEEK_SET, 0)};
}

Events operator+(Events a, const Events &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A child read whole: one block of `size` bytes and the read that finds the end.
Events ReadWhole(const std::string &name, uint32_t size) {
  // Reading goes on until a read returns nothing, so an empty child still costs one read. The list
  // fits only children that come back in a single block.
  Events events = Opened(name);
  if (size > 0) events.push_back(ReadEvent(name, VW_BUFFER_SIZE, size));
  events.push_back(ReadEvent(name, VW_BUFFER_SIZE, 0));
  events.push_back(CloseEvent(name));
  return events;
}

TEST(WorkedExample, AnnHiHelloByeCallForCall) {
  Message message("IPM.Note");
  message.Put(kTo, Text("Ann")).Put(kSubject, Text("Hi")).Put(kBody, Text("Hello\r\nBye"));
  Driver driver(message.storage);

  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_NOTE);
  // The class stream is read and closed, but the property stream stays open: there is no close
  // event for it here, and the section step below starts with a seek on it, not an open.
  EXPECT_EQ(
      driver.storage().events(),
      (Events{QueryEvent()} + Opened(kClassStream) +
       Events{ReadEvent(kClassStream, 8, 8), CloseEvent(kClassStream)} + Opened(kPropertyStream)));
  EXPECT_TRUE(driver.out().calls().empty());
  driver.storage().ClearEvents();

  ASSERT_EQ(driver.Section(), VW_STATUS_OK);
  EXPECT_TRUE(SameCalls(driver.out().calls(), SectionStartCalls()));
  // 64 bytes: the header and two entries; the end is found by two refills
  // that each seek to the first unread byte and read nothing.
  const std::string p = kPropertyStream;
  // 64 is 32 bytes of header plus two entries of 16. The final open, of the empty name, fails.
  EXPECT_EQ(driver.storage().events(),
            (Events{SeekEvent(p, VW_SEEK_END, 0), TellEvent(p), SeekEvent(p, VW_SEEK_SET, 0),
                    ReadEvent(p, 2048, 64), SeekEvent(p, VW_SEEK_SET, 64), ReadEvent(p, 2048, 0),
                    SeekEvent(p, VW_SEEK_SET, 64), ReadEvent(p, 2048, 0), CloseEvent(p),
                    OpenEvent("", 1)}));
  driver.out().Clear();
  driver.storage().ClearEvents();

  ASSERT_EQ(driver.Read(), VW_STATUS_OK);
  // The missing Cc leaves no trace in the output, not even a label.
  const Calls expected = FieldHeader(VW_LABEL_TO) + Chars("Ann") + Calls{LineBreak()} +
                         FieldHeader(VW_LABEL_SUBJECT) + Chars("Hi") + Calls{LineBreak()} +
                         Calls{LineBreak(), Style(28, 0, 5, 0)} + Chars("Hello") +
                         Calls{LineBreak()} + Chars("Bye") + Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(driver.out().calls(), expected));
  // The sizes include one terminator byte: "Ann" is 4, "Hi" is 3, and "Hello\r\nBye" is 10 + 1 =
  // 11. An OpenEvent with 1 is a failed open of a stream this message lacks; fields are tried in
  // this fixed order, so reordering lookups breaks the test even when the output is unchanged.
  EXPECT_EQ(driver.storage().events(),
            (ReadWhole(kTo, 4) + Events{OpenEvent(kCc, 1)} + ReadWhole(kSubject, 3) +
             Events{OpenEvent(kFlag, 1), OpenEvent("00000000", 1), OpenEvent(kTitle, 1),
                    OpenEvent(kCompany, 1), OpenEvent(kFileAs, 1), OpenEvent(kWebPage, 1)} +
             ReadWhole(kBody, 11)));
  EXPECT_EQ(driver.GetData().fieldState, 18u);
}

TEST(WorkedExample, TypicalNoteWithFlagAndCc) {
  Message message("IPM.Note");
  message.Put(kTo, Text("Ann Lee"))
      .Put(kCc, Text("Bob"))
      .Put(kSubject, Text("Lunch"))
      .Put(kFlag, Text("Follow up"))
      .Put(kBody, Text("See you\r\nat one.\r\n"));
  // The one stored flag text yields two fields, the text itself and a "Flagged" status. Each CR LF
  // pair in the body counts as a single line break.
  const Calls expected = Field(VW_LABEL_TO, "Ann Lee") + Field(VW_LABEL_CC, "Bob") +
                         Field(VW_LABEL_SUBJECT, "Lunch") + Field(VW_LABEL_FOLLOW_UP, "Follow up") +
                         Field(VW_LABEL_FLAG_STATUS, "Flagged") + Body("See you\nat one.\n") +
                         Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(RenderRead(message), expected));
}

TEST(WorkedExample, UserWordsReachEveryRoutineAsGiven) {
  Message message("IPM.Note");
  message.Put(kTo, Text("A\tB")).Put(kBody, Text("x"));
  DriverOptions options;
  // The value has its highest and lowest bits set, so cutting a 64-bit word to 32 bits would leave
  // 1 and be noticed.
  options.user1 = static_cast<VwWord>(UINT64_C(0x8000000000000001));
  options.user2 = 0;
  Driver driver(message.storage, options);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  driver.Section();
  driver.Read();
  // Without this check, the loop below would pass on an empty call list.
  ASSERT_FALSE(driver.out().calls().empty());
  for (const Call &call : driver.out().calls()) {
    EXPECT_EQ(call.user1, options.user1) << call;
    EXPECT_EQ(call.user2, options.user2) << call;
  }
}

}  // namespace
}  // namespace render_test
