// Attachments: one line each, its record first, then its entry's spans.
#include "ext_message.h"

namespace extended_test {
namespace {

// The trailing slash lets a stream name be appended directly. The records name the storage itself,
// so they take Attach(i) without it.
std::string Base(uint32_t i) { return Attach(i) + "/"; }
// The stream of property 0x3701 with the binary type 0x0102. An expected record gives this path
// only where the test has put the stream, and "" where an attachment has no data.
std::string DataPath(uint32_t i) { return Base(i) + "__substg1.0_37010102"; }

// Stores the property stream alone. Names, data and the rest are put by each test, so a number
// skipped here stands for an attachment storage that is missing.
void PutAttachment(MemStorage &storage, uint32_t i, const std::string &props) {
  storage.Put(Base(i) + kProps, props);
}

// The calls expected for one attachment. The record stands outside the attachment span, between
// the field header and the span, and the line break comes after the span has closed. `index` is
// the attachment's number in storage, the same one the record carries.
Calls Line(const Call &record, uint32_t index, const Calls &inner) {
  return FieldHeader(VW_XLABEL_ATTACHMENT) + Calls{record} +
         Span(VW_SPAN_ATTACHMENT, index, inner) + Calls{LineBreak()};
}

Calls FileName(std::u16string_view name) { return Span(VW_SPAN_FILE_NAME, 0, Units(name)); }

// The first attachment has both a long name (3707) and a short one (3704), and the long one must
// win. The second has only a short name, in 8-bit form, so that is shown. Its content id alone is
// enough to set VW_ATTACH_INLINE, without the hidden property. The sizes are the lengths of the
// data streams, 1234 and 7 bytes.
TEST(ExtendedAttachments, ByValueWithSizeMimeAndContentId) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 2));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 1));
  storage.Put(Str(0x3707, 0x001F, Base(0)), W(u"report.pdf"));
  storage.Put(Str(0x3704, 0x001F, Base(0)), W(u"REPORT~1.PDF"));
  storage.Put(Str(0x370E, 0x001F, Base(0)), W(u"application/pdf"));
  storage.Put(DataPath(0), std::string(1234, 'x'));
  PutAttachment(storage, 1, Props(8).Value(kTagAttachMethod, 1));
  storage.Put(Str(0x3704, 0x001E, Base(1)), A("logo.png"));
  storage.Put(Str(0x3712, 0x001F, Base(1)), W(u"logo@01"));
  storage.Put(DataPath(1), std::string(7, 'y'));
  const Calls expected =
      Line(Attachment(0, 1, VW_ATTACH_HAS_DATA, 1234, Attach(0), DataPath(0)), 0,
           FileName(u"report.pdf") + Units(u" (1234 bytes, ") +
               Span(VW_SPAN_MIME_TYPE, 0, Units(u"application/pdf")) + Units(u")")) +
      Line(Attachment(1, 1, VW_ATTACH_HAS_DATA | VW_ATTACH_INLINE, 7, Attach(1), DataPath(1)), 1,
           FileName(u"logo.png") + Units(u" (7 bytes, cid:") +
               Span(VW_SPAN_CONTENT_ID, 0, Units(u"logo@01")) + Units(u")"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// With neither 3707 nor 3704 stored, the name comes from 3001. The hidden property sets both
// flags, and as there is no content id the text says "inline" where "cid:" would stand. No data
// stream is put, so the record has size 0, an empty path and no VW_ATTACH_HAS_DATA.
TEST(ExtendedAttachments, HiddenIsInlineAndTheDisplayNameIsTheLastName) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 1));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 1).Value(kTagHidden, 1));
  storage.Put(Str(0x3001, 0x001F, Base(0)), W(u"Picture"));
  const Calls expected =
      Line(Attachment(0, 1, VW_ATTACH_INLINE | VW_ATTACH_HIDDEN, 0, Attach(0), ""), 0,
           FileName(u"Picture") + Units(u" (0 bytes, inline)"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// The content location is no text: a part record within the entry names its
// stream, of either string type, after the line's text; one that is empty
// is none.
TEST(ExtendedAttachments, AContentLocationIsAPartWithinTheEntry) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 3));
  for (uint32_t i = 0; i < 3; ++i) {
    PutAttachment(storage, i, Props(8).Value(kTagAttachMethod, 1));
    storage.Put(DataPath(i), "png");
  }
  // The three forms in turn: a wide stream, whose part has VW_PART_WIDE and code page 0; an 8-bit
  // one, with no flag and code page 1252; and an empty one, which gives no part. The expected
  // lengths are those of the encoded streams, not counts of characters. None of the three has a
  // name, so each line opens with "(3 bytes)" and no space before it.
  storage.Put(Str(0x3713, 0x001F, Base(0)), W(u"images/logo.png"));
  storage.Put(Str(0x3713, 0x001E, Base(1)), A("http://example.com/a.png"));
  storage.Put(Str(0x3713, 0x001E, Base(2)), "");
  const Calls expected =
      Line(Attachment(0, 1, VW_ATTACH_HAS_DATA, 3, Attach(0), DataPath(0)), 0,
           Units(u"(3 bytes)") + Calls{Part(VW_PART_CONTENT_LOCATION, VW_PART_WIDE, 0,
                                            static_cast<uint32_t>(W(u"images/logo.png").size()),
                                            Str(0x3713, 0x001F, Base(0)))}) +
      Line(Attachment(1, 1, VW_ATTACH_HAS_DATA, 3, Attach(1), DataPath(1)), 1,
           Units(u"(3 bytes)") +
               Calls{Part(VW_PART_CONTENT_LOCATION, 0, 1252,
                          static_cast<uint32_t>(A("http://example.com/a.png").size()),
                          Str(0x3713, 0x001E, Base(1)))}) +
      Line(Attachment(2, 1, VW_ATTACH_HAS_DATA, 3, Attach(2), DataPath(2)), 2, Units(u"(3 bytes)"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Method 6 shows "OLE object" in place of a size, though its record still carries the 10 bytes of
// data. Methods 2 and 4 share the text "by reference", and the record keeps the number that was
// stored. The last has no name, so the bracket comes first without a space.
TEST(ExtendedAttachments, OleAndByReferenceNameTheirMethod) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 3));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 6));
  storage.Put(Str(0x3707, 0x001F, Base(0)), W(u"Sheet"));
  storage.Put(DataPath(0), std::string(10, 'o'));
  PutAttachment(storage, 1, Props(8).Value(kTagAttachMethod, 2));
  storage.Put(Str(0x3707, 0x001F, Base(1)), W(u"link.doc"));
  PutAttachment(storage, 2, Props(8).Value(kTagAttachMethod, 4));
  const Calls expected = Line(Attachment(0, 6, VW_ATTACH_HAS_DATA, 10, Attach(0), DataPath(0)), 0,
                              FileName(u"Sheet") + Units(u" (OLE object)")) +
                         Line(Attachment(1, 2, 0, 0, Attach(1), ""), 1,
                              FileName(u"link.doc") + Units(u" (by reference)")) +
                         Line(Attachment(2, 4, 0, 0, Attach(2), ""), 2, Units(u"(by reference)"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// The subject "Lunch?" takes the place of the file name "fwd.msg", and the sender follows within
// the brackets. For an embedded message the record's data path is the storage of the message, not
// a stream, and its size is 0. The path is given for the second attachment too, so only
// VW_ATTACH_HAS_DATA tells whether that storage is there.
TEST(ExtendedAttachments, AnEmbeddedMessageWithSubjectAndSender) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 2));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 5));
  const std::string message = Base(0) + kEmbedded + "/";
  storage.Put(Str(0x3707, 0x001F, Base(0)), W(u"fwd.msg"));
  storage.Put(message + kProps, Props(24));
  storage.Put(Str(0x0037, 0x001F, message), W(u"Lunch?"));
  storage.Put(Str(0x0C1A, 0x001F, message), W(u"Ann"));
  storage.Put(Str(0x5D01, 0x001F, message), W(u"ann@x.org"));
  // One without a subject shows its file name; one whose storage is missing
  // has no data.
  PutAttachment(storage, 1, Props(8).Value(kTagAttachMethod, 5));
  storage.Put(Str(0x3707, 0x001F, Base(1)), W(u"old.msg"));
  const Calls expected =
      Line(Attachment(0, 5, VW_ATTACH_HAS_DATA, 0, Attach(0), Base(0) + kEmbedded), 0,
           Span(VW_SPAN_SUBJECT, 0, Units(u"Lunch?")) + Units(u" (message from ") +
               Party(VW_ROLE_FROM, u"Ann", u"ann@x.org", VW_ADDRESS_SMTP) + Units(u")")) +
      Line(Attachment(1, 5, 0, 0, Attach(1), Base(1) + kEmbedded), 1,
           FileName(u"old.msg") + Units(u" (message)"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// An embedded message sent on behalf of its own sender, its representing
// name kept alone: the sender's address, as at the top level. Its property
// stream lists its streams.
TEST(ExtendedAttachments, AnEmbeddedMessageSentInItsSendersOwnName) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 1));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 5));
  const std::string message = Base(0) + kEmbedded + "/";
  const std::string id = "SMTP:ANN@X.ORG";
  storage.Put(message + kProps, Props(24)
                                    .Value(0x0042001Fu, 12)
                                    .Value(0x0C1A001Fu, 8)
                                    .Value(0x0C1F001Fu, 20)
                                    .Value(0x003B0102u, id.size())
                                    .Value(0x0C1D0102u, id.size()));
  storage.Put(Str(0x0042, 0x001F, message), W(u"Ann S"));
  storage.Put(Str(0x0C1A, 0x001F, message), W(u"Ann"));
  storage.Put(Str(0x0C1F, 0x001F, message), W(u"ann@x.org"));
  // The same id under both tags is what ties the representing name to the sender. The one party
  // expected takes its name from 0042 and its address from 0C1F, as no address is stored for the
  // representing name itself.
  storage.Put(Str(0x003B, 0x0102, message), id);
  storage.Put(Str(0x0C1D, 0x0102, message), id);
  const Calls expected =
      Line(Attachment(0, 5, VW_ATTACH_HAS_DATA, 0, Attach(0), Base(0) + kEmbedded), 0,
           Units(u"(message from ") + Party(VW_ROLE_FROM, u"Ann S", u"ann@x.org") + Units(u")"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Here the embedded message's streams lie at the root, and VW_EXTENDED_EMBEDDED goes with the
// 24-byte header of its property stream. The sent time of 1 is a single 100-nanosecond tick after
// the start of 1601, so it shows as the first second of that year.
TEST(ExtendedAttachments, AnEmbeddedMessageRendersAsADocumentOfItsOwn) {
  MemStorage storage;
  // The embedded message alone, with its 24-byte header and a recipient.
  storage.Put(kClass8, A("IPM.Note"));
  storage.Put(kProps, Props(24).Counts(1, 0).Value(kTagSent, 1));
  PutRecipient(storage, 0, VW_ROLE_TO, u"Bob", u"bob@x.org");
  storage.Put(Str(0x0037), W(u"Inner"));
  const Calls expected = FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Bob", u"bob@x.org") +
                         Calls{LineBreak()} + XField(VW_XLABEL_SENT, u"1601-01-01T00:00:00Z") +
                         XField(VW_LABEL_SUBJECT, u"Inner");
  EXPECT_TRUE(SameCalls(Extended(storage, VW_EXTENDED_EMBEDDED), expected));
}

// Three attachments are declared but number 1 has no storage. The notice carries that number, and
// the list stops there: number 2 exists and still must not show.
TEST(ExtendedAttachments, AMissingStorageBelowTheCountIsANoticeAndEndsTheList) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 3));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 1));
  PutAttachment(storage, 2, Props(8).Value(kTagAttachMethod, 1));
  const Calls expected = Line(Attachment(0, 1, 0, 0, Attach(0), ""), 0, Units(u"(0 bytes)")) +
                         Calls{Notice(VW_NOTICE_ATTACHMENT, 1)};
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// The counterpart of the test above: number 1 is missing here too, but the count is 1, so the list
// has simply ended.
TEST(ExtendedAttachments, AfterTheDeclaredCountTheEndIsNoNotice) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 1));
  PutAttachment(storage, 0, Props(8).Value(kTagAttachMethod, 1));
  EXPECT_TRUE(SameCalls(Extended(storage),
                        Line(Attachment(0, 1, 0, 0, Attach(0), ""), 0, Units(u"(0 bytes)"))));
}

TEST(ExtendedAttachments, BeyondTheLimitANotice) {
  MemStorage storage;
  constexpr uint32_t kLimit = 8192;
  PutNote(storage, Props().Counts(0, kLimit + 1));
  // The bound is inclusive, so 8193 storages are put, numbers 0 to 8192, one more than may be
  // shown. They match the declared count, so the notice at the end can only come from the limit
  // and not from a missing storage.
  for (uint32_t i = 0; i <= kLimit; ++i) PutAttachment(storage, i, Props(8));
  const Calls calls = Extended(storage);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), Notice(VW_NOTICE_ATTACHMENTS_CUT, kLimit));
  // Counting the records is enough here: with the notice as the last call, it shows that exactly
  // 8192 attachments came through.
  size_t records = 0;
  for (const Call &c : calls) records += c.routine == VW_SO_ATTACHMENT ? 1 : 0;
  EXPECT_EQ(records, kLimit);
}

// An attachment that stores no method is taken by its data: a data stream is
// by value, a message storage an embedded message; without data it stays
// without a method.
TEST(ExtendedAttachments, WithoutAMethodByItsData) {
  MemStorage storage;
  PutNote(storage, Props().Counts(0, 3));
  PutAttachment(storage, 0, Props(8));
  storage.Put(Str(0x3707, 0x001F, Base(0)), W(u"report.txt"));
  storage.Put(DataPath(0), std::string(12, 'x'));
  PutAttachment(storage, 1, Props(8));
  const std::string message = Base(1) + kEmbedded + "/";
  storage.Put(message + kProps, Props(24));
  storage.Put(Str(0x0037, 0x001F, message), W(u"Lunch?"));
  PutAttachment(storage, 2, Props(8));
  // The records carry the method worked out from the data, although none is stored. The second
  // shows its subject with a bare "(message)", having no sender. The third has neither kind of
  // data, so it keeps VW_ATTACH_NONE and is shown by size, as "(0 bytes)".
  const Calls expected =
      Line(Attachment(0, VW_ATTACH_BY_VALUE, VW_ATTACH_HAS_DATA, 12, Attach(0), DataPath(0)), 0,
           FileName(u"report.txt") + Units(u" (12 bytes)")) +
      Line(Attachment(1, VW_ATTACH_EMBEDDED_MESSAGE, VW_ATTACH_HAS_DATA, 0, Attach(1),
                      Base(1) + kEmbedded),
           1, Span(VW_SPAN_SUBJECT, 0, Units(u"Lunch?")) + Units(u" (message)")) +
      Line(Attachment(2, VW_ATTACH_NONE, 0, 0, Attach(2), ""), 2, Units(u"(0 bytes)"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

}  // namespace
}  // namespace extended_test
