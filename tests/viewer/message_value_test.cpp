// The message value, driven event by event: a field's text and its parties,
// a party within an attachment's entry left out of them, and the entry of
// an attachment field.
#include "render/message_value.h"

#include <gtest/gtest.h>

#include <string_view>

#include "msgfilter/output.h"

namespace {

void Text(msgview::MessageValue &value, std::string_view text) {
  for (const char c : text) value.Text(static_cast<unsigned char>(c));
}

TEST(MessageValueTest, FieldsPartiesAndAttachmentEntries) {
  msgview::AttachmentEntries entries;
  msgview::MessageValue value(entries);

  value.FieldBegin(VW_LABEL_TO);
  value.SpanBegin(VW_SPAN_PARTY);
  value.SpanBegin(VW_SPAN_NAME);
  Text(value, "Ann");
  value.SpanEnd(VW_SPAN_NAME);
  Text(value, " <");
  value.SpanBegin(VW_SPAN_ADDRESS);
  Text(value, "ann@example.com");
  value.SpanEnd(VW_SPAN_ADDRESS);
  Text(value, ">");
  value.SpanEnd(VW_SPAN_PARTY);
  Text(value, "; ");
  value.SpanBegin(VW_SPAN_PARTY);
  value.SpanBegin(VW_SPAN_NAME);
  Text(value, "Bob");
  value.SpanEnd(VW_SPAN_NAME);
  value.SpanEnd(VW_SPAN_PARTY);
  value.FieldEnd();
  EXPECT_EQ(value.field().label, VW_LABEL_TO);
  EXPECT_EQ(value.field().text, "Ann <ann@example.com>; Bob");
  ASSERT_EQ(value.field().parties.size(), 2u);
  EXPECT_EQ(value.field().parties[0].name, "Ann");
  EXPECT_EQ(value.field().parties[0].address, "ann@example.com");
  EXPECT_EQ(value.field().parties[1].name, "Bob");
  EXPECT_EQ(value.field().parties[1].address, "");
  EXPECT_FALSE(value.field().entry);

  // An embedded message's entry: its sender is no party of the field.
  AttachmentRecord record{};
  record.size = sizeof record;
  for (int i = 0; i < 2; ++i) {
    value.FieldBegin(VW_XLABEL_ATTACHMENT);
    entries.Record(&record);
    value.Attachment();
    value.SpanBegin(VW_SPAN_ATTACHMENT);
    value.SpanBegin(VW_SPAN_PARTY);
    value.SpanBegin(VW_SPAN_NAME);
    Text(value, "Carol");
    value.SpanEnd(VW_SPAN_NAME);
    value.SpanEnd(VW_SPAN_PARTY);
    value.SpanEnd(VW_SPAN_ATTACHMENT);
    value.FieldEnd();
    EXPECT_EQ(value.field().text, "Carol");
    EXPECT_TRUE(value.field().parties.empty());
    EXPECT_EQ(value.field().entry, static_cast<std::size_t>(i));
  }

  // A record in a field of another label is no attachment of it.
  value.FieldBegin(VW_LABEL_SUBJECT);
  entries.Record(&record);
  value.Attachment();
  value.FieldEnd();
  EXPECT_FALSE(value.field().entry);
}

}  // namespace
