// The message value, driven event by event: a field's text and its parties,
// a party within an attachment's entry left out of them, and the entry of
// an attachment field.
#include "render/message_value.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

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

// A run of code points gives what each given alone gives, whatever spans
// are open: the field's text, and the name and address of the party.
TEST(MessageValueTest, ARunIsEachOfItsCodePointsInTurn) {
  const std::vector<std::vector<uint32_t>> shapes = {
      {},
      {VW_SPAN_PARTY},
      {VW_SPAN_PARTY, VW_SPAN_NAME},
      {VW_SPAN_PARTY, VW_SPAN_ADDRESS},
      // A name that is its address, and one inside two names.
      {VW_SPAN_PARTY, VW_SPAN_NAME, VW_SPAN_ADDRESS},
      {VW_SPAN_PARTY, VW_SPAN_NAME, VW_SPAN_NAME, VW_SPAN_ADDRESS},
      {VW_SPAN_PARTY, VW_SPAN_NAME, VW_SPAN_FILE_NAME},
      {VW_SPAN_PARTY, VW_SPAN_ADDRESS, VW_SPAN_SUBJECT},
  };
  const std::vector<uint32_t> run = {'a', 0xE9, '@', 0x1F600, 'z', 0x7F, 0x4E2D};
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    msgview::AttachmentEntries entries;
    msgview::MessageValue alone(entries), together(entries);
    for (msgview::MessageValue *value : {&alone, &together}) {
      value->FieldBegin(VW_LABEL_TO);
      for (const uint32_t kind : shapes[s]) value->SpanBegin(kind);
      value->Text('x');
    }
    for (const uint32_t code : run) alone.Text(code);
    together.Run(run.data(), run.size());
    together.Run(run.data(), 0);
    EXPECT_EQ(together.field().text, alone.field().text) << "shape " << s;
    ASSERT_EQ(together.field().parties.size(), alone.field().parties.size()) << "shape " << s;
    for (std::size_t p = 0; p < alone.field().parties.size(); ++p) {
      EXPECT_EQ(together.field().parties[p].name, alone.field().parties[p].name) << "shape " << s;
      EXPECT_EQ(together.field().parties[p].address, alone.field().parties[p].address)
          << "shape " << s;
    }
  }
  // Outside a field nothing is kept.
  msgview::AttachmentEntries entries;
  msgview::MessageValue value(entries);
  const uint32_t codes[] = {'a', 'b'};
  value.Run(codes, 2);
  EXPECT_EQ(value.field().text, "");
}

}  // namespace
