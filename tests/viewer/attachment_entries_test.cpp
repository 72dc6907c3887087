// The one collector of the attachment calls, driven call by call: what an
// entry keeps of the units, where its field texts end, and what an entry
// still open shows.
#include "attachments/attachment_entries.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The storage path is filled to its last byte, so an entry whose path ends properly got its
// terminator from the collector and not from this record.
AttachmentRecord RecordOf(uint32_t index) {
  AttachmentRecord record{};
  record.size = sizeof record;
  record.index = index;
  std::memset(record.storage, 'x', sizeof record.storage);  // no terminator of its own
  return record;
}

void Text(msgview::AttachmentEntries &entries, std::u16string_view units) {
  for (const char16_t unit : units) entries.Unit(unit);
}

// Units before the attachment's span and after its end must not reach the entry, so "before" and
// "after" are in none of the texts checked below. The spans of the type and the content id lie
// directly in that span, as the file name's does, and each gives its field while its units also
// stay part of the entry's text.
TEST(AttachmentEntriesTest, EntryTextFileNameAndSubject) {
  msgview::AttachmentEntries entries;
  const AttachmentRecord first = RecordOf(0);
  const AttachmentRecord second = RecordOf(1);
  Text(entries, u"before");
  entries.Record(&first);
  entries.SpanBegin(VW_SPAN_ATTACHMENT);
  entries.SpanBegin(VW_SPAN_FILE_NAME);
  Text(entries, u"a\xD83D\xDE00.txt");  // a pair: one character
  entries.SpanEnd(VW_SPAN_FILE_NAME);
  Text(entries, u" (3 bytes, ");
  entries.SpanBegin(VW_SPAN_MIME_TYPE);
  Text(entries, u"text/plain");
  entries.SpanEnd(VW_SPAN_MIME_TYPE);
  Text(entries, u", ");
  entries.SpanBegin(VW_SPAN_CONTENT_ID);
  Text(entries, u"c1");
  entries.SpanEnd(VW_SPAN_CONTENT_ID);
  Text(entries, u")");
  entries.SpanEnd(VW_SPAN_ATTACHMENT);
  Text(entries, u"after");
  entries.Record(&second);
  entries.SpanBegin(VW_SPAN_ATTACHMENT);
  entries.SpanBegin(VW_SPAN_SUBJECT);
  Text(entries, u"Hi\xD83D");  // a lone high surrogate at the span's end
  entries.SpanEnd(VW_SPAN_SUBJECT);
  Text(entries, u" (message from ");
  entries.SpanBegin(VW_SPAN_PARTY);
  entries.SpanBegin(VW_SPAN_FILE_NAME);  // not directly in the entry's span
  Text(entries, u"Bo");
  entries.SpanEnd(VW_SPAN_FILE_NAME);
  entries.SpanEnd(VW_SPAN_PARTY);
  Text(entries, u")");
  entries.SpanEnd(VW_SPAN_ATTACHMENT);

  ASSERT_EQ(entries.entries().size(), 2u);
  EXPECT_EQ(entries.entries()[0].text, "a\xF0\x9F\x98\x80.txt (3 bytes, text/plain, c1)");
  EXPECT_EQ(entries.entries()[0].fileName, "a\xF0\x9F\x98\x80.txt");
  EXPECT_EQ(entries.Subject(0), "");
  EXPECT_EQ(entries.MimeType(0), "text/plain");
  EXPECT_EQ(entries.ContentId(0), "c1");
  // The path came in without a terminator. The kept copy gives up its last byte for one, so its
  // length is one less than the field.
  EXPECT_EQ(std::strlen(entries.entries()[0].record.storage), VW_ATTACH_PATH_SIZE - 1u);
  EXPECT_EQ(entries.entries()[1].text, "Hi\xEF\xBF\xBD (message from Bo)");
  // The file name span here was inside a party's span, so "Bo" is part of the entry's text but
  // names no file.
  EXPECT_EQ(entries.entries()[1].fileName, "");
  EXPECT_EQ(entries.Subject(1), "Hi\xEF\xBF\xBD");
  EXPECT_EQ(entries.MimeType(1), "");
  EXPECT_EQ(entries.ContentId(1), "");
}

TEST(AttachmentEntriesTest, AnEntryEndsWithANewFieldOrRecord) {
  const AttachmentRecord record = RecordOf(0);
  // Both ways to end an entry whose spans were never closed: a label, and a record of null.
  for (const bool byLabel : {true, false}) {
    SCOPED_TRACE(byLabel);
    msgview::AttachmentEntries one;
    one.Record(&record);
    one.SpanBegin(VW_SPAN_ATTACHMENT);
    one.SpanBegin(VW_SPAN_FILE_NAME);
    Text(one, u"a");
    // Still open: the file name so far, the entry's texts not yet.
    EXPECT_EQ(one.FileName(0), "a");
    // The text is filled in when the entry ends; until then only FileName gives what has been
    // collected so far.
    EXPECT_EQ(one.entries()[0].text, "");
    if (byLabel) {
      one.Label();
    } else {
      one.Record(nullptr);
    }
    // From here no record is current. Neither "b" nor the "c" in new spans may change entry 0,
    // which stays at "a".
    Text(one, u"b");
    one.SpanBegin(VW_SPAN_ATTACHMENT);
    one.SpanBegin(VW_SPAN_FILE_NAME);
    Text(one, u"c");
    EXPECT_EQ(one.entries()[0].text, "a");
    EXPECT_EQ(one.FileName(0), "a");
    EXPECT_EQ(one.entries()[0].fileName, "a");
  }
}

TEST(AttachmentEntriesTest, KeepsTheNoticesAboutAttachments) {
  msgview::AttachmentEntries entries;
  entries.Notice(VW_NOTICE_ATTACHMENT, 2);
  entries.Notice(VW_NOTICE_ATTACHMENT, 5);
  // The value of this notice goes to cutAfter and must not be taken for a third damaged index.
  entries.Notice(VW_NOTICE_ATTACHMENTS_CUT, 256);
  EXPECT_EQ(entries.damaged(), (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(entries.cutAfter(), 256u);
}

}  // namespace
