// VwStreamOpen: the message kind, the refusals, and the state it leaves.
#include "render_helpers.h"

namespace render_test {
namespace {

// One row of the table below: a stored class stream and the kind the open must assign for it. The
// bytes go into the storage unchanged, so a row can leave out the final zero byte that Text adds
// and test a stream that ends early.
struct ClassCase {
  std::string classBytes;  // the whole class stream, as stored
  uint32_t kind;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. A failing case then shows the stored bytes and the expected kind.
void PrintTo(const ClassCase &c, std::ostream *os) {
  *os << ::testing::PrintToString(c.classBytes) << " -> " << c.kind;
}

class MessageClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(MessageClass, DecidesTheKindFromTheFifthAndSixthBytes) {
  MemStorage storage;
  storage.Put(kClassStream, GetParam().classBytes);
  storage.Put(kPropertyStream, PlainProperties());
  Driver driver(storage);
  // A kind that no class gives, so that "not assigned" would show.
  driver.proc()->messageKind = 0x77;
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, GetParam().kind);
  // In these tests Section follows each open that succeeds, which has left the property stream
  // open; after a failed open it is not called.
  driver.Section();
}

// The rows pin down how little is compared. After 'A' a sixth byte 'p' gives an appointment and
// anything else, 'P' or zero included, an activity. After 'S' the sixth byte does not matter: "Sc"
// gives the same kind as "St". Letter case counts, and a stream of fewer than five bytes gives
// VW_KIND_OTHER.
INSTANTIATE_TEST_SUITE_P(
    Classes, MessageClass,
    ::testing::Values(ClassCase{Text("IPM.Note"), VW_KIND_NOTE},
                      ClassCase{Text("IPM.Appointment"), VW_KIND_APPOINTMENT},
                      ClassCase{Text("IPM.Contact"), VW_KIND_CONTACT},
                      ClassCase{Text("IPM.Activity"), VW_KIND_ACTIVITY},
                      ClassCase{Text("IPM.StickyNote"), VW_KIND_STICKY_NOTE},
                      ClassCase{Text("IPM.Task"), VW_KIND_TASK},
                      ClassCase{Text("IPM.Note.SMIME.MultipartSigned"), VW_KIND_NOTE},
                      ClassCase{Text("XYZ_Cfoo"),
                                VW_KIND_CONTACT},  // first four bytes not compared
                      ClassCase{Text("IPM.Schedule.Meeting"), VW_KIND_STICKY_NOTE},
                      ClassCase{Text("IPM.Ap"), VW_KIND_APPOINTMENT},
                      ClassCase{"IPM.A", VW_KIND_ACTIVITY},        // five bytes, no sixth
                      ClassCase{Text("IPM.A"), VW_KIND_ACTIVITY},  // the sixth is the zero byte
                      ClassCase{Text("IPM.AP"), VW_KIND_ACTIVITY},
                      ClassCase{Text("ipm.note"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.note"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.appointment"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.contact"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.stickynote"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.task"), VW_KIND_OTHER},
                      ClassCase{Text("IPM.Post"), VW_KIND_OTHER}, ClassCase{"IPM.", VW_KIND_OTHER},
                      ClassCase{"IPM", VW_KIND_OTHER}, ClassCase{"", VW_KIND_OTHER}));

TEST(StreamOpen, ReadsAtMostEightClassBytes) {
  MemStorage storage;
  storage.Put(kClassStream, Text("IPM.Appointment"));
  storage.Put(kPropertyStream, PlainProperties());
  Driver driver(storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  // Events 0 to 4 are the query, the open, the seek to the end, the tell and the seek back, so the
  // class read is event 5. The stored class has 16 bytes with its zero, so a count of 8 comes from
  // the limit and not from the stream's end.
  EXPECT_EQ(storage.events()[5], ReadEvent(kClassStream, 8, 8));
  driver.Section();
}

TEST(StreamOpen, ClassBytesNotDeliveredCountAsZero) {
  // A stale 'C' left in the buffer by the previous document (its property
  // stream's header, which is read but never used) must not count.
  std::string properties = PlainProperties();
  // Index 4 is the fifth byte, the one that decides the kind, so a leftover here would pass for
  // the 'C' of a contact.
  properties[4] = 'C';
  MemStorage first;
  first.Put(kClassStream, Text("IPM.Contact"));
  first.Put(kPropertyStream, properties);
  MemStorage second;
  second.Put(kClassStream, Text("IPM.Contact"));
  second.Put(kPropertyStream, PlainProperties());
  second.faults().shortReadName = kClassStream;
  // The read delivers only "IPM.", so the fifth byte is missing although the stream holds it.
  second.faults().readScript = {4};
  MemStorage failing;
  failing.Put(kClassStream, Text("IPM.Task"));
  failing.Put(kPropertyStream, properties);
  failing.faults().failReadNames = {kClassStream};

  // One driver serves all three storages, because the leftovers live in its buffer.
  Driver driver(first);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  driver.Section();
  driver.UseStorage(second);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_OTHER);
  driver.Section();

  driver.UseStorage(failing);
  // Preset to another kind to show that a failed read assigns VW_KIND_OTHER, unlike a missing
  // class stream, which leaves the kind alone.
  driver.proc()->messageKind = VW_KIND_NOTE;
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_OTHER);
  driver.Section();
}

TEST(StreamOpen, WithoutAClassStreamKeepsTheKind) {
  MemStorage storage;
  storage.Put(kPropertyStream, PlainProperties());
  Driver fresh(storage);
  ASSERT_EQ(fresh.Open(), VW_STATUS_OK);
  EXPECT_EQ(fresh.proc()->messageKind, VW_KIND_OTHER);
  fresh.Section();

  MemStorage note;
  note.Put(kClassStream, Text("IPM.Note"));
  note.Put(kPropertyStream, PlainProperties());
  MemStorage noClass;
  noClass.Put(kPropertyStream, PlainProperties());
  Driver reused(note);
  ASSERT_EQ(reused.Open(), VW_STATUS_OK);
  reused.Section();
  reused.UseStorage(noClass);
  ASSERT_EQ(reused.Open(), VW_STATUS_OK);
  EXPECT_EQ(reused.proc()->messageKind, VW_KIND_NOTE);
  // A 1 in an open event marks a refused open. The 8-bit class is tried first, then the wide one,
  // and neither refusal ends the open. The seek to the end, the tell and the seek back measure the
  // property stream.
  EXPECT_EQ(noClass.events(),
            (std::vector<HostEvent>{QueryEvent(), OpenEvent(kClassStream, 1),
                                    OpenEvent(kWideClassStream, 1), OpenEvent(kPropertyStream),
                                    SeekEvent(kPropertyStream, 2, 0), TellEvent(kPropertyStream),
                                    SeekEvent(kPropertyStream, 0, 0)}));
  reused.Section();
}

TEST(StreamOpen, RefusedQueryOpensNothing) {
  Message message("IPM.Note");
  message.storage.faults().refuseQuery = true;
  Driver driver(message.storage);
  driver.proc()->messageKind = VW_KIND_TASK;
  // Leftovers of an earlier document that the open must reset first.
  driver.proc()->position = ReadPosition{7, 7, 7, 7, nullptr, 7, 7, 7, 7};
  EXPECT_EQ(driver.Open(), VW_STATUS_CANNOT_OPEN);
  EXPECT_EQ(message.storage.events(), std::vector<HostEvent>{QueryEvent(1)});
  const ReadPosition pos = driver.GetData();
  EXPECT_EQ(pos.fieldState, 0u);
  EXPECT_EQ(pos.flagged, 0u);
  EXPECT_EQ(pos.childOpen, 0u);
  EXPECT_EQ(pos.bufBase, 0u);
  EXPECT_EQ(pos.bufIndex, 0u);
  EXPECT_EQ(pos.bufFill, 0u);
  EXPECT_EQ(pos.child, nullptr);
  EXPECT_EQ(pos.valueIndex, 7u);  // not the open's to reset
  // The storage is recorded even though the query is refused, while the kind below stays because
  // no class stream was reached.
  EXPECT_EQ(driver.proc()->storage, message.storage.file());
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_TASK);
}

// The class stream is read and closed before the property stream is tried, so the failed open
// still changes messageKind but leaves no child open.
TEST(StreamOpen, MissingPropertyStreamFailsAfterTheClassStream) {
  MemStorage storage;
  storage.Put(kClassStream, Text("IPM.Contact"));
  Driver driver(storage);
  EXPECT_EQ(driver.Open(), VW_STATUS_CANNOT_OPEN);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_CONTACT);
  EXPECT_EQ(storage.opens(kClassStream), 1);
  EXPECT_EQ(storage.closes(kClassStream), 1);
  EXPECT_EQ(storage.events().back(), OpenEvent(kPropertyStream, 1));
  EXPECT_EQ(driver.GetData().childOpen, 0u);
}

TEST(StreamOpen, LeavesThePropertyStreamOpenAndRewound) {
  const std::string properties = PlainProperties().Entry(0x10000003u, 5);
  Message message("IPM.Note", properties);
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  const ReadPosition pos = driver.GetData();
  EXPECT_EQ(pos.childOpen, 1u);
  EXPECT_NE(pos.child, nullptr);
  // The extra entry makes this stream longer than the plain one, so the size must come from
  // measuring this very stream.
  EXPECT_EQ(pos.childSize, properties.size());
  EXPECT_EQ(pos.bufBase, 0u);
  EXPECT_EQ(pos.bufIndex, 0u);
  EXPECT_EQ(pos.bufFill, 0u);
  // The host's child is at its first byte.
  char first[4] = {1, 1, 1, 1};
  uint32_t count = 0;
  pos.child->read(pos.child, first, 4, &count);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(std::string(first, 4), properties.substr(0, 4));
  // The direct read above moved the host's child by four bytes behind the driver's back. Without
  // this seek Section would start at offset 4, since its own buffer is still empty.
  pos.child->seek(pos.child, VW_SEEK_SET, 0);
  driver.Section();
}

TEST(StreamOpen, FailingTellLeavesTheSizeAllOnes) {
  Message message("IPM.Note");
  message.storage.faults().failTellNames = {kPropertyStream};
  Driver driver(message.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  // A failed tell does not fail the open: the size becomes 0xFFFFFFFF, so code that uses childSize
  // cannot take it for a measured length.
  EXPECT_EQ(driver.GetData().childSize, 0xFFFFFFFFu);
  driver.Section();
  EXPECT_EQ(driver.proc()->importance, 1u);  // the scan reads all the same
}

}  // namespace
}  // namespace render_test
