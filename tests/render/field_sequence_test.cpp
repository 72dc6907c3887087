// VwStreamRead with every break answered 0 but the closing one: which fields
// each message shows, and how a value's bytes become output calls.
#include "render_helpers.h"

namespace render_test {
namespace {

// The low half, 0x001E, is the type and the high half, 0x8005, the identifier. The tag lies in the
// 0x80nn range that markers use, but it follows the marker directly, so in an appointment it is
// taken as a stream name and not tested as an entry.
constexpr uint32_t kLocationTag = 0x8005001Eu;

// A message holding every field stream, with importance 2, sensitivity 2, a
// one-value list and an appointment marker that names kLocationTag.
std::string EveryFieldProperties() {
  // The order of the last two entries matters: in an appointment the marker makes the entry right
  // after it name the detail stream, shown as the location. Anything put between them would be
  // named instead. In the other classes both are ordinary entries, so the location stream exists
  // there but is not shown.
  return PropertyStream()
      .Entry(kTagImportance, 2)
      .Entry(kTagSensitivity, 2)
      .Entry(kListTag)
      .Entry(kTagAppointmentMarker, 0xFFFFFFFFu)
      .Entry(kLocationTag);
}

// Fills in the streams that go with EveryFieldProperties, so a field absent from the output was
// left out because of the message class and not for lack of data. The list stream has 4 bytes
// because it counts 4 per value, here one value, "cat" at index 0. Text makes even a single letter
// longer than one byte, which a value needs to get its label.
void PutEveryField(Message &message) {
  message.Put(kTo, Text("to"))
      .Put(kCc, Text("cc"))
      .Put(kSubject, Text("subj"))
      .Put(kFlag, Text("flag"))
      .Put(SubstgName(kListTag), std::string(4, '\0'))
      .Put(ListValueName(kListTag, 0), Text("cat"))
      .Put(SubstgName(kLocationTag), Text("loc"))
      .Put(kTitle, Text("title"))
      .Put(kBusinessPhone, Text("bp"))
      .Put(kHomePhone, Text("hp"))
      .Put(kCompany, Text("co"))
      .Put(kFileAs, Text("fa"))
      .Put(kWebPage, Text("web"))
      .Put(kBody, Text("body"));
}

// One message class with the labelled lines it should show. The body is not listed, since the test
// appends it for each class.
struct KindCase {
  const char *messageClass;
  std::vector<std::pair<uint32_t, const char *>> fields;  // label, text, in order
};

// Googletest finds this overload by the argument's namespace and uses it to name a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.messageClass; }

class FieldsByKind : public ::testing::TestWithParam<KindCase> {};

// Renders the same full message under each class and compares the whole call sequence, so an extra
// field, a lost one or two swapped ones all fail. The body comes after the fields, and the pass
// break closes the read.
TEST_P(FieldsByKind, ShowsExactlyTheFieldsThatApply) {
  Message message(GetParam().messageClass, EveryFieldProperties());
  PutEveryField(message);
  Calls expected;
  for (const auto &[label, text] : GetParam().fields) expected += Field(label, text);
  expected += Body("body") + Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(RenderRead(message), expected));
}

// IPM.Post and IPM.Activity show the common set, and the others differ from it. A note adds the
// follow-up text and flag status before the categories, and an appointment adds the location after
// them. A contact labels the subject stream as the full name and adds two phones after the job
// title. A sticky note leaves out the subject, and a task leaves out the categories. A new row
// must list its labels in output order, since the comparison is by sequence.
INSTANTIATE_TEST_SUITE_P(Kinds, FieldsByKind,
                         ::testing::Values(KindCase{"IPM.Note",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_SUBJECT, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_FOLLOW_UP, "flag"},
                                                     {VW_LABEL_FLAG_STATUS, "Flagged"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.Appointment",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_SUBJECT, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_LOCATION, "loc"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.Contact",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_FULL_NAME, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_BUSINESS_PHONE, "bp"},
                                                     {VW_LABEL_HOME_PHONE, "hp"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.Activity",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_SUBJECT, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.StickyNote",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.Task",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_SUBJECT, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}},
                                           KindCase{"IPM.Post",
                                                    {{VW_LABEL_TO, "to"},
                                                     {VW_LABEL_CC, "cc"},
                                                     {VW_LABEL_SUBJECT, "subj"},
                                                     {VW_LABEL_IMPORTANCE, "High"},
                                                     {VW_LABEL_SENSITIVITY, "Private"},
                                                     {VW_LABEL_CATEGORIES, "cat"},
                                                     {VW_LABEL_JOB_TITLE, "title"},
                                                     {VW_LABEL_COMPANY, "co"},
                                                     {VW_LABEL_FILE_AS, "fa"},
                                                     {VW_LABEL_WEB_PAGE, "web"}}}));

// A null number means the property entry is not written at all, which differs from writing 0:
// importance 0 shows "Low", while an absent importance shows nothing.
struct LiteralCase {
  std::optional<uint32_t> importance;
  std::optional<uint32_t> sensitivity;
  const char *importanceText;  // null: no line
  const char *sensitivityText;
};

class Literals : public ::testing::TestWithParam<LiteralCase> {};

// The message has no streams for the other fields, so what comes before the pass break can stem
// from these two properties alone. Importance is expected first, whatever the values.
TEST_P(Literals, ShowImportanceAndSensitivityOnlyForTheirValues) {
  const LiteralCase &c = GetParam();
  PropertyStream properties;
  if (c.importance) properties.Entry(kTagImportance, *c.importance);
  if (c.sensitivity) properties.Entry(kTagSensitivity, *c.sensitivity);
  Message message("IPM.Post", properties);
  Calls expected;
  if (c.importanceText) expected += Field(VW_LABEL_IMPORTANCE, c.importanceText);
  if (c.sensitivityText) expected += Field(VW_LABEL_SENSITIVITY, c.sensitivityText);
  expected += PassBreak();
  EXPECT_TRUE(SameCalls(RenderRead(message), expected));
}

// Importance has words for 0 and 2, sensitivity for 1, 2 and 3; other numbers give no line. 255 is
// also what the scan leaves for an absent property. 0x10000 and 0x10001 check that the full 32
// bits are compared: cut to 16 bits they would be 0 and 1 and show "Low" and "Personal".
INSTANTIATE_TEST_SUITE_P(
    Values, Literals,
    ::testing::Values(LiteralCase{0, 0, "Low", nullptr}, LiteralCase{1, 1, nullptr, "Personal"},
                      LiteralCase{2, 2, "High", "Private"},
                      LiteralCase{3, 3, nullptr, "Confidential"},
                      LiteralCase{255, 4, nullptr, nullptr},
                      LiteralCase{0xFFFFFFFFu, 0x10001, nullptr, nullptr},
                      LiteralCase{std::nullopt, std::nullopt, nullptr, nullptr},
                      LiteralCase{0x10000, 255, nullptr, nullptr}));

// A null flagStream leaves the stream out of the message, while an empty string stores one of zero
// bytes. Both are expected to show nothing.
struct FlagCase {
  std::optional<std::string> flagStream;
  Calls expected;
};

class FlagStream : public ::testing::TestWithParam<FlagCase> {};

// The follow-up text and the flag status depend on the same size test: a flag stream of two bytes
// or more gives the labelled text and then the "Flagged" line, and a shorter one gives neither
// label.
TEST_P(FlagStream, ShowsFlaggedWhenLongerThanOneByte) {
  Message message("IPM.Note");
  if (GetParam().flagStream) message.Put(kFlag, *GetParam().flagStream);
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), GetParam().expected + Calls{PassBreak()}));
}

// A single byte "x" is put out bare, with no label, no break and no "Flagged". Two zero bytes pass
// the size test although they hold nothing printable, so the label and the break appear around
// empty text and "Flagged" follows. The length decides, not the content.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FlagStream,
    ::testing::Values(FlagCase{std::nullopt, {}}, FlagCase{std::string(), {}},
                      FlagCase{std::string("x"), {Char('x')}},
                      FlagCase{std::string(2, '\0'), FieldHeader(VW_LABEL_FOLLOW_UP) +
                                                         Calls{LineBreak()} +
                                                         Field(VW_LABEL_FLAG_STATUS, "Flagged")},
                      FlagCase{Text("Follow up"), Field(VW_LABEL_FOLLOW_UP, "Follow up") +
                                                      Field(VW_LABEL_FLAG_STATUS, "Flagged")}));

// The flagged mark is part of the read position, so it outlives a finished read and is still there
// when the host moves the same instance to another field state. Opening again is what resets it to
// 0.
TEST(FlagStream, OnlyANewOpenClearsFlagged) {
  Message message("IPM.Note");
  message.Put(kFlag, Text("f"));
  Driver driver(message.storage);
  Prepare(driver);
  ReadOnce(driver);
  EXPECT_EQ(driver.GetData().flagged, 1u);
  // The same instance again, positioned at state 7 by the host.
  ReadPosition pos = driver.GetData();
  // Just the state is changed in the copy, so the flagged value of 1 goes back in with it. Reading
  // from state 7 then starts at the flag status line: the follow-up text is not repeated, yet
  // "Flagged" still shows, because the mark is taken from the position.
  pos.fieldState = 7;
  driver.SetData(pos);
  EXPECT_TRUE(
      SameCalls(ReadOnce(driver), Field(VW_LABEL_FLAG_STATUS, "Flagged") + Calls{PassBreak()}));
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.GetData().flagged, 0u);
  driver.Section();
}

// Lists: values are streams "<list>-<index>", counted by the list stream.
struct ListCase {
  // Names the case in failure output.
  const char *what;
  const char *messageClass;
  // Size of the list stream, from which the value count comes at 4 bytes each: 12 gives three
  // values, 8 gives two and 0 gives a count of zero. Its content is zeros.
  uint32_t listStreamBytes;
  std::vector<std::optional<std::string>> values;  // nullopt: no stream
  Calls expected;
};

void PrintTo(const ListCase &c, std::ostream *os) { *os << c.what; }

class ListValues : public ::testing::TestWithParam<ListCase> {};

// Lists the values in one field: the first value's size decides whether the label appears, a comma
// and blank follow each value that is not the last by count, and the last value's size decides
// whether a line break ends the field.
TEST_P(ListValues, AreJoinedByCommaAndBlank) {
  const ListCase &c = GetParam();
  Message message(c.messageClass, PropertyStream().Entry(kListTag));
  message.Put(SubstgName(kListTag), std::string(c.listStreamBytes, '\0'));
  // The index in the stream name follows the position in `values`, so a null entry leaves a gap at
  // its own number and does not shift the values after it.
  for (uint32_t i = 0; i < c.values.size(); ++i) {
    if (c.values[i]) message.Put(ListValueName(kListTag, i), *c.values[i]);
  }
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), c.expected + Calls{PassBreak()}));
  // The index just past the case's values. It must stay unopened whether the list ended by its
  // count or by a missing value: with 12 bytes and three values, "-3" is never asked for. The
  // cases with a null at the end count that entry too, so trying the missing value itself is
  // allowed.
  const std::string after = ListValueName(kListTag, static_cast<uint32_t>(c.values.size()));
  EXPECT_EQ(message.storage.opens(after), 0) << "opened a value past the end";
}

// A one-byte first value drops the label but keeps its separator; a zero byte there leaves the
// separator alone. The separator goes out before the next value is looked for, so a missing third
// value leaves "a, b, " with no break. A count of 0 does not stop the list: values go on until one
// is missing, and as none is ever the last by count, the output again ends in a separator. A task
// shows nothing even with two values present.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListValues,
    ::testing::Values(
        ListCase{"three values",
                 "IPM.Note",
                 12,
                 {Text("a"), Text("b"), Text("c")},
                 FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") + Separator() + Chars("b") +
                     Separator() + Chars("c") + Calls{LineBreak()}},
        ListCase{"a first value of one byte",
                 "IPM.Note",
                 8,
                 {std::string("x"), Text("bc")},
                 Chars("x") + Separator() + Chars("bc") + Calls{LineBreak()}},
        ListCase{"a first value of one zero byte",
                 "IPM.Note",
                 8,
                 {std::string(1, '\0'), Text("bc")},
                 Separator() + Chars("bc") + Calls{LineBreak()}},
        ListCase{
            "a missing third value",
            "IPM.Note",
            12,
            {Text("a"), Text("b"), std::nullopt},
            FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") + Separator() + Chars("b") + Separator()},
        ListCase{"a last value of one byte gets no break",
                 "IPM.Note",
                 8,
                 {Text("a"), std::string("b")},
                 FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") + Separator() + Chars("b")},
        ListCase{
            "valueCount 0 with values present",
            "IPM.Note",
            0,
            {Text("a"), Text("b"), std::nullopt},
            FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") + Separator() + Chars("b") + Separator()},
        ListCase{"an empty list stream and no values", "IPM.Note", 0, {std::nullopt}, {}},
        ListCase{"a task shows no list", "IPM.Task", 8, {Text("a"), Text("b")}, {}}));

// The list stream's 12 bytes promise three values, but index 1 does not exist. The list stops
// there, after the separator that followed "a", and the location comes next without a line break
// between them. The value at index 2 exists, yet it is not reached.
TEST(ListValues, AMissingValueEndsTheListAndTheSequenceGoesOn) {
  Message message(
      "IPM.Appointment",
      PropertyStream().Entry(kListTag).Entry(kTagAppointmentMarker, 0xFFFFFFFFu).Entry(kDetailTag));
  message.Put(SubstgName(kListTag), std::string(12, '\0'))
      .Put(ListValueName(kListTag, 0), Text("a"))
      .Put(ListValueName(kListTag, 2), Text("c"))
      .Put(SubstgName(kDetailTag), Text("Room 1"));
  Driver driver(message.storage);
  Prepare(driver);
  // Subject and detail are the same stream here: shown twice.
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_SUBJECT, "Room 1") +
                                              FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") +
                                              Separator() + Field(VW_LABEL_LOCATION, "Room 1") +
                                              Calls{PassBreak()}));
  EXPECT_EQ(driver.GetData().valueIndex, 2u);  // the missing value was tried
  EXPECT_EQ(message.storage.opens(ListValueName(kListTag, 2)), 0);
}

// A value's bytes, shown as the title field.
struct TextCase {
  const char *what;
  std::string bytes;
  Calls expected;  // the whole field, header and break included
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.what; }

// Each case is stored as the title of a post that holds no other field, so the calls before the
// pass break are what the bytes of that one stream turn into.
class ValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ValueText, BecomesCharactersTabsAndBreaks) {
  Message message("IPM.Post");
  message.Put(kTitle, GetParam().bytes);
  EXPECT_TRUE(SameCalls(RenderRead(message), GetParam().expected + Calls{PassBreak()}));
}

// The frame of a title of two bytes or more. Shorter titles get neither label nor break, so their
// cases spell out the bare calls.
Calls Title(const Calls &inner) {
  return FieldHeader(VW_LABEL_JOB_TITLE) + inner + Calls{LineBreak()};
}

// The expected output for the bytes 0 to 255 in one run: a tab, a line break and the 96 characters
// 0x20 to 0x7F, 98 calls in all. Other control bytes and everything from 0x80 up give no call. LF
// comes before CR in this order, so it stands alone here and is dropped.
Calls AllByteValues() {
  Calls calls;
  for (uint32_t b = 0; b < 256; ++b) {
    if (b == 0x09) calls += Tab();
    if (b == 0x0D) calls += LineBreak();  // and 0x0E goes with it
    if (b >= 0x20 && b <= 0x7F) calls += Char(b);
  }
  return calls;
}

// The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
// Appending byte by byte keeps the leading zero, which a string literal would take as its end.
std::string Bytes0To255() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A CR gives one break and swallows the byte after it, whatever that is: "a\rxb" loses the x, and
// in CR CR LF the second CR is swallowed and the LF dropped by itself. Swallowing does not reach
// into the next block of 2048 bytes. After 2047 letters the CR is the block's last byte, so a
// following x is shown, while a following LF still vanishes by its own rule. The 5001-byte title
// needs three blocks: 2048, 2048 and 905.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueText,
    ::testing::Values(
        TextCase{"zero bytes", "", {}}, TextCase{"one printable byte", "x", {Char('x')}},
        TextCase{"one zero byte", std::string(1, '\0'), {}},
        TextCase{"one CR byte", "\r", {LineBreak()}},
        TextCase{"two zero bytes", std::string(2, '\0'), Title({})},
        TextCase{"every byte value", Bytes0To255(), Title(AllByteValues())},
        TextCase{"CR LF", "a\r\nb", Title(Chars("a") + Calls{LineBreak()} + Chars("b"))},
        TextCase{"CR and another byte", "a\rxb",
                 Title(Chars("a") + Calls{LineBreak()} + Chars("b"))},
        TextCase{"CR CR LF", "a\r\r\nb", Title(Chars("a") + Calls{LineBreak()} + Chars("b"))},
        TextCase{"CR LF CR LF", "a\r\n\r\nb",
                 Title(Chars("a") + Calls{LineBreak(), LineBreak()} + Chars("b"))},
        TextCase{"LF alone", "a\nb", Title(Chars("ab"))},
        TextCase{"CR as the last byte", "ab\r", Title(Chars("ab") + Calls{LineBreak()})},
        TextCase{"TAB and DEL", "a\tb\x7F", Title(Chars("a") + Calls{Tab()} + Chars("b\x7F"))},
        TextCase{"CR ending the first block, LF starting the next",
                 std::string(2047, 'a') + "\r\nb",
                 Title(Chars(std::string(2047, 'a')) + Calls{LineBreak()} + Chars("b"))},
        TextCase{"CR ending the first block, a letter starting the next",
                 std::string(2047, 'a') + "\rxb",
                 Title(Chars(std::string(2047, 'a')) + Calls{LineBreak()} + Chars("xb"))},
        TextCase{"CR before the last byte of a block", std::string(2046, 'a') + "\r\nb",
                 Title(Chars(std::string(2046, 'a')) + Calls{LineBreak()} + Chars("b"))},
        TextCase{"longer than two blocks", std::string(5000, 'q') + '\0',
                 Title(Chars(std::string(5000, 'q')))}));

// The same 12 bytes read in two ways, and the output differs by one call. In a whole read the
// first CR of the CR CR pair swallows the second, giving one break; in reads of one byte nothing
// is left in the block to swallow, so the pair gives two.
TEST(ValueText, ShortReadsSplitBlocksWithoutLosingBytes) {
  const std::string text = "ab\r\ncd\r\ref\tg";
  Message whole("IPM.Post");
  whole.Put(kTitle, text);
  EXPECT_TRUE(SameCalls(RenderRead(whole),
                        Title(Chars("ab") + Calls{LineBreak()} + Chars("cd") + Calls{LineBreak()} +
                              Chars("ef") + Calls{Tab()} + Chars("g")) +
                            Calls{PassBreak()}));
  // Reads of one byte: each CR is the last byte of its block, so the byte
  // after it goes through the rules (the LF is dropped, the second CR breaks
  // again).
  Message oneByte("IPM.Post");
  oneByte.Put(kTitle, text);
  oneByte.storage.faults().shortReadName = kTitle;
  oneByte.storage.faults().shortReadMax = 1;
  EXPECT_TRUE(SameCalls(RenderRead(oneByte), Title(Chars("ab") + Calls{LineBreak()} + Chars("cd") +
                                                   Calls{LineBreak(), LineBreak()} + Chars("ef") +
                                                   Calls{Tab()} + Chars("g")) +
                                                 Calls{PassBreak()}));
}

// The title's size is measured before its first read, so the label is already out when that read
// brings no bytes. The field is then closed with its line break and the sequence goes on to the
// company.
TEST(ValueText, AFirstReadThatDeliversNothingEndsTheChild) {
  Message message("IPM.Post");
  message.Put(kTitle, Text("never seen")).Put(kCompany, Text("Co"));
  message.storage.faults().shortReadName = kTitle;
  // A script of one step: the first read of the title delivers 0 bytes.
  message.storage.faults().readScript = {0};
  EXPECT_TRUE(SameCalls(RenderRead(message), FieldHeader(VW_LABEL_JOB_TITLE) + Calls{LineBreak()} +
                                                 Field(VW_LABEL_COMPANY, "Co") +
                                                 Calls{PassBreak()}));
  EXPECT_EQ(message.storage.closes(kTitle), 1);
}

// A read that fails in mid-value ends that value like the end of its stream: what was delivered
// stays in the output, the line break still comes, and no error reaches the calls.
TEST(ValueText, AFailingReadEndsTheChild) {
  Message message("IPM.Post");
  // 3000 bytes need two blocks, 2048 and 952, so there is a second read to fail. The call numbers
  // below run over the reads of all streams, so a change in how often the class or property stream
  // is read moves them.
  message.Put(kTitle, std::string(3000, 'z'));
  // Read calls: 1 class stream, 2-4 property stream (block, two end reads),
  // then the title's first block is 5 and its second 6.
  message.storage.faults().failReadCalls = {6};
  EXPECT_TRUE(
      SameCalls(RenderRead(message), Title(Chars(std::string(2048, 'z'))) + Calls{PassBreak()}));
}

// A one-byte title is normally put out bare. When its size cannot be told it is treated as longer
// than one byte, so here the same "x" gets the label and the break.
TEST(ValueText, AFailedSizeMeasurementCountsAsLarge) {
  Message message("IPM.Post");
  message.Put(kTitle, "x");
  message.storage.faults().failTellNames = {kTitle};
  EXPECT_TRUE(SameCalls(RenderRead(message), Title(Chars("x")) + Calls{PassBreak()}));
}

// The host claims far more bytes than the value holds. The output must still be the two letters
// inside the usual frame, with nothing from beyond them.
TEST(ValueText, AnOverReportedCountStaysInsideTheBuffer) {
  Message message("IPM.Post");
  message.Put(kTitle, Text("ab"));
  message.storage.faults().overReportName = kTitle;
  message.storage.faults().overReportCount = 0x10000 + 3;  // low 16 bits: 3
  EXPECT_TRUE(SameCalls(RenderRead(message), Title(Chars("ab")) + Calls{PassBreak()}));
}

// A null body leaves the stream out, as opposed to an empty one; neither gives any output.
struct BodyCase {
  const char *what;
  std::optional<std::string> body;
  Calls expected;
};

void PrintTo(const BodyCase &c, std::ostream *os) { *os << c.what; }

class BodyText : public ::testing::TestWithParam<BodyCase> {};

// The body follows the title's size rule but has an opening of its own in place of a label. It is
// the last field, so the pass break comes right after it.
TEST_P(BodyText, OpensOnlyWhenLongerThanOneByte) {
  Message message("IPM.Post");
  if (GetParam().body) message.Put(kBody, *GetParam().body);
  EXPECT_TRUE(SameCalls(RenderRead(message), GetParam().expected + Calls{PassBreak()}));
}

// One byte is shown bare, without the opening. Two zero bytes give the opening and nothing else,
// which also shows that no line break is added at the end of a body, unlike a title.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyText,
    ::testing::Values(BodyCase{"missing", std::nullopt, {}}, BodyCase{"empty", std::string(), {}},
                      BodyCase{"one byte", std::string("b"), {Char('b')}},
                      BodyCase{"two bytes", std::string("ab"), Body("ab")},
                      BodyCase{"two zero bytes", std::string(2, '\0'), BodyOpening()}));

}  // namespace
}  // namespace render_test
