// Wide documents: the class found only as a UTF-16LE stream makes the
// document wide; its field streams are opened with the type 001F and read as
// code units through the same character rules. Each case is checked against
// the 8-bit form of the same message wherever one exists.
#include "wide_helpers.h"

namespace render_test {
namespace {

using Events = std::vector<HostEvent>;

Events Opened(const std::string &name) {
  return {OpenEvent(name), SeekEvent(name, VW_SEEK_END, 0), TellEvent(name),
          SeekEvent(name, VW_SEEK_SET, 0)};
}

Events operator+(Events a, const Events &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------------------
// The class and the width.

struct WideClassCase {
  std::string classBytes;  // the whole wide class stream, as stored
  uint32_t kind;
};

void PrintTo(const WideClassCase &c, std::ostream *os) {
  *os << ::testing::PrintToString(c.classBytes) << " -> " << c.kind;
}

class WideMessageClass : public ::testing::TestWithParam<WideClassCase> {};

TEST_P(WideMessageClass, DecidesTheKindFromTheFifthAndSixthUnits) {
  MemStorage storage;
  storage.Put(kWideClassStream, GetParam().classBytes);
  storage.Put(kPropertyStream, PlainProperties());
  Driver driver(storage);
  driver.proc()->messageKind = 0x77;
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, GetParam().kind);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_WIDE);
  driver.Section();
}

INSTANTIATE_TEST_SUITE_P(
    Classes, WideMessageClass,
    ::testing::Values(
        WideClassCase{WideAscii("IPM.Note"), VW_KIND_NOTE},
        WideClassCase{WideAscii("IPM.Appointment"), VW_KIND_APPOINTMENT},
        WideClassCase{WideAscii("IPM.Contact"), VW_KIND_CONTACT},
        WideClassCase{WideAscii("IPM.Activity"), VW_KIND_ACTIVITY},
        WideClassCase{WideAscii("IPM.StickyNote"), VW_KIND_STICKY_NOTE},
        WideClassCase{WideAscii("IPM.Task"), VW_KIND_TASK},
        WideClassCase{WideAscii("IPM.Schedule.Meeting.Request"), VW_KIND_STICKY_NOTE},
        WideClassCase{WideAscii("ipm.note"), VW_KIND_OTHER},
        WideClassCase{WideAscii("IPM.Post"), VW_KIND_OTHER},
        WideClassCase{WideAscii("IPM.A"), VW_KIND_ACTIVITY},       // the sixth is the zero unit
        WideClassCase{WideRaw(u"IPM.A"), VW_KIND_ACTIVITY},        // no sixth unit
        WideClassCase{WideRaw(u"IPM.A") + "p", VW_KIND_ACTIVITY},  // half a sixth unit
        WideClassCase{WideRaw(u"IPM.") + "N", VW_KIND_OTHER},      // half a fifth unit
        WideClassCase{WideRaw(u"IPM."), VW_KIND_OTHER}, WideClassCase{"", VW_KIND_OTHER},
        // A unit whose low byte is a letter but whose high byte is set.
        WideClassCase{Wide(u"IPM.\u014Eote"), VW_KIND_OTHER},
        WideClassCase{Wide(u"IPM.\u0143ontact"), VW_KIND_OTHER},
        WideClassCase{Wide(u"IPM.A\u0170"), VW_KIND_ACTIVITY},
        // The 8-bit bytes of a class read as units: "IP", "M.", "No", ...
        WideClassCase{Text("IPM.Note.And.More"), VW_KIND_OTHER}));

TEST(WideOpen, TriesTheWideClassOnlyWithoutThe8BitOne) {
  // Both classes: the 8-bit one decides and the host sees today's calls.
  MemStorage both;
  both.Put(kClassStream, Text("IPM.Note"));
  both.Put(kWideClassStream, WideAscii("IPM.Task"));
  both.Put(kPropertyStream, PlainProperties());
  WideMessage wide("IPM.Appointment");
  Driver driver(both);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_NOTE);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_8BIT);
  EXPECT_EQ(both.events(), (Events{QueryEvent()} + Opened(kClassStream) +
                            Events{ReadEvent(kClassStream, 8, 8), CloseEvent(kClassStream)} +
                            Opened(kPropertyStream)));
  driver.Section();

  // Only the wide class: up to 16 bytes of it are read, once.
  driver.UseStorage(wide.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_APPOINTMENT);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_WIDE);
  EXPECT_EQ(wide.storage.events(),
            (Events{QueryEvent(), OpenEvent(kClassStream, 1)} + Opened(kWideClassStream) +
             Events{ReadEvent(kWideClassStream, 16, 16), CloseEvent(kWideClassStream)} +
             Opened(kPropertyStream)));
  driver.Section();
}

TEST(WideOpen, EveryOpenStartsFrom8Bit) {
  WideMessage wide("IPM.Note");
  Message noClass(nullptr);
  Message refused("IPM.Note");
  refused.storage.faults().refuseQuery = true;

  Driver driver(wide.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  ASSERT_EQ(driver.proc()->stringWidth, VW_WIDTH_WIDE);
  driver.Section();
  // Neither class stream: 8-bit, and the kind of the earlier document stays.
  driver.UseStorage(noClass.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_8BIT);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_NOTE);
  driver.Section();

  driver.UseStorage(wide.storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  driver.Section();
  // A refused document is reset before the host is asked.
  driver.UseStorage(refused.storage);
  EXPECT_EQ(driver.Open(), VW_STATUS_CANNOT_OPEN);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_8BIT);
}

TEST(WideOpen, AFailedWideClassReadLeavesTheKindOther) {
  WideMessage wide("IPM.Contact");
  wide.storage.faults().failReadNames = {kWideClassStream};
  Driver driver(wide.storage);
  driver.proc()->messageKind = VW_KIND_TASK;
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, VW_KIND_OTHER);
  EXPECT_EQ(driver.proc()->stringWidth, VW_WIDTH_WIDE);
  driver.Section();
}

// ---------------------------------------------------------------------------
// Whole messages: the 8-bit form and the wide form render the same calls.

struct Pair {
  Message narrow;
  WideMessage wide;
  Pair(const char *messageClass, const std::string &properties = PlainProperties())
      : narrow(messageClass, properties), wide(messageClass, properties) {}
  // A field given as ASCII text: 8-bit under `name`, wide under its twin.
  Pair &Put(const std::string &name, std::string_view text) {
    narrow.Put(name, Text(text));
    wide.Put(WideName(name), WideAscii(text));
    return *this;
  }
};

TEST(WideDocument, WorkedExampleCallForCall) {
  Pair message("IPM.Note");
  message.Put(kTo, "Ann").Put(kSubject, "Hi").Put(kBody, "Hello\r\nBye");
  const Calls expected = FieldHeader(VW_LABEL_TO) + Chars("Ann") + Calls{LineBreak()} +
                         FieldHeader(VW_LABEL_SUBJECT) + Chars("Hi") + Calls{LineBreak()} +
                         Calls{LineBreak(), Style(28, 0, 5, 0)} + Chars("Hello") +
                         Calls{LineBreak()} + Chars("Bye") + Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(RenderRead(message.narrow), expected));

  Driver driver(message.wide.storage);
  Prepare(driver);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), expected));
  // The same opens as the 8-bit form, each under its wide name; the wide
  // streams are read in the same blocks.
  auto whole = [](const std::string &name, uint32_t size) {
    return Opened(name) + Events{ReadEvent(name, VW_BUFFER_SIZE, size),
                                 ReadEvent(name, VW_BUFFER_SIZE, 0), CloseEvent(name)};
  };
  EXPECT_EQ(
      driver.storage().events(),
      (whole(kWideTo, 8) + Events{OpenEvent(kWideCc, 1)} + whole(kWideSubject, 6) +
       Events{OpenEvent(kWideFlag, 1), OpenEvent("00000000", 1), OpenEvent(kWideTitle, 1),
              OpenEvent(kWideCompany, 1), OpenEvent(kWideFileAs, 1), OpenEvent(kWideWebPage, 1)} +
       whole(kWideBody, 22)));
}

TEST(WideDocument, TypicalNoteWithFlagAndCc) {
  Pair message("IPM.Note");
  message.Put(kTo, "Ann Lee")
      .Put(kCc, "Bob")
      .Put(kSubject, "Lunch")
      .Put(kFlag, "Follow up")
      .Put(kBody, "See you\r\nat one.\r\n");
  const Calls expected = Field(VW_LABEL_TO, "Ann Lee") + Field(VW_LABEL_CC, "Bob") +
                         Field(VW_LABEL_SUBJECT, "Lunch") + Field(VW_LABEL_FOLLOW_UP, "Follow up") +
                         Field(VW_LABEL_FLAG_STATUS, "Flagged") + Body("See you\nat one.\n") +
                         Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(RenderRead(message.narrow), expected));
  EXPECT_TRUE(SameCalls(RenderRead(message.wide), expected));
}

TEST(WideDocument, ContactFieldsUnderTheirWideNames) {
  Pair message("IPM.Contact");
  message.Put(kSubject, "Ann Lee")
      .Put(kTitle, "Chef")
      .Put(kBusinessPhone, "555-1")
      .Put(kHomePhone, "555-2")
      .Put(kCompany, "Inn")
      .Put(kFileAs, "Lee, Ann")
      .Put(kWebPage, "inn.example");
  const Calls expected = Field(VW_LABEL_FULL_NAME, "Ann Lee") + Field(VW_LABEL_JOB_TITLE, "Chef") +
                         Field(VW_LABEL_BUSINESS_PHONE, "555-1") +
                         Field(VW_LABEL_HOME_PHONE, "555-2") + Field(VW_LABEL_COMPANY, "Inn") +
                         Field(VW_LABEL_FILE_AS, "Lee, Ann") +
                         Field(VW_LABEL_WEB_PAGE, "inn.example") + Calls{PassBreak()};
  EXPECT_TRUE(SameCalls(RenderRead(message.narrow), expected));
  EXPECT_TRUE(SameCalls(RenderRead(message.wide), expected));
}

// ---------------------------------------------------------------------------
// Units and sizes.

struct UnitCase {
  const char *what;
  std::string stream;  // the wide subject stream, as stored
  Calls value;         // what the subject field emits
};

void PrintTo(const UnitCase &c, std::ostream *os) { *os << c.what; }

class WideUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(WideUnits, GoThroughTheCharacterRules) {
  WideMessage message("IPM.Note");
  message.Put(kWideSubject, GetParam().stream);
  EXPECT_TRUE(SameCalls(RenderRead(message), GetParam().value + Calls{PassBreak()}));
}

Calls Subject(const Calls &text) {
  return FieldHeader(VW_LABEL_SUBJECT) + text + Calls{LineBreak()};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideUnits,
    ::testing::Values(
        UnitCase{"printable, tab and 0x7F", Wide(u"a\tZ ~\u007F"),
                 Subject(Chars("a") + Calls{Tab()} + Chars("Z ~") + Calls{Char(0x7F)})},
        UnitCase{"e acute, CJK and a surrogate pair dropped",
                 Wide(u"caf\u00E9 \u4E2D\u6587 \U0001F600!"), Subject(Chars("caf  !"))},
        UnitCase{"units whose low byte is printable, CR or TAB dropped",
                 Wide(u"\u0141\u010D\u0109\u0D0A\u2020x"), Subject(Chars("x"))},
        UnitCase{"a lone surrogate and a BOM dropped", Wide(u"\uFEFF\xD800q\xDC00"),
                 Subject(Chars("q"))},
        UnitCase{"CR LF, CR x, CR CR LF, LF", Wide(u"a\r\nb\rxc\r\r\nd\ne\r\n\r\nf"),
                 Subject(Chars("a") + Calls{LineBreak()} + Chars("b") + Calls{LineBreak()} +
                         Chars("c") + Calls{LineBreak()} + Chars("de") + Calls{LineBreak()} +
                         Calls{LineBreak()} + Chars("f"))},
        UnitCase{"a CR consumes a whole unit, not a byte", Wide(u"\r\u4E2Dab"),
                 Subject(Calls{LineBreak()} + Chars("ab"))},
        // Sizes count characters: one unit is not enough for a header.
        UnitCase{"one unit: bare, no header, no break", WideRaw(u"A"), Calls(Chars("A"))},
        UnitCase{"the zero unit alone: nothing", Wide(u""), Calls{}},
        UnitCase{"three bytes: a header, the unit, the odd byte dropped", WideRaw(u"A") + "B",
                 Subject(Chars("A"))},
        UnitCase{"two zero units: a header and a break", std::string(4, '\0'), Subject(Calls{})},
        UnitCase{"the trailing odd byte dropped", Wide(u"Hi") + "X", Subject(Chars("Hi"))},
        UnitCase{"one byte: nothing", "Q", Calls{}}));

TEST(WideDocument, FlagAndBodySizesCountUnits) {
  // A flag stream of one unit does not flag; of two it does. A body of one
  // unit has no opening.
  WideMessage small("IPM.Note");
  small.Put(kWideFlag, Wide(u"")).Put(kWideBody, WideRaw(u"z"));
  EXPECT_TRUE(SameCalls(RenderRead(small), Calls{Char('z'), PassBreak()}));

  WideMessage flagged("IPM.Note");
  flagged.Put(kWideFlag, std::string(4, '\0')).Put(kWideBody, Wide(u"z"));
  EXPECT_TRUE(SameCalls(RenderRead(flagged), FieldHeader(VW_LABEL_FOLLOW_UP) + Calls{LineBreak()} +
                                                 Field(VW_LABEL_FLAG_STATUS, "Flagged") +
                                                 Body("z") + Calls{PassBreak()}));
}

// ---------------------------------------------------------------------------
// Blocks and reads.

TEST(WideDocument, CrLfSplitAcrossABlock) {
  // Unit 1023 (the last of the first 2048-byte block) is CR, unit 1024 LF:
  // one break, the LF dropped by the rules. A CR as the last-but-one unit
  // consumes the last one.
  std::u16string split(1023, u'a');
  split += u"\r\nb";
  std::u16string inside(1022, u'a');
  inside += u"\rXb";
  for (const auto &[text, after] : {std::pair{split, "b"}, std::pair{inside, "b"}}) {
    WideMessage message("IPM.Note");
    message.Put(kWideBody, Wide(text));
    const Calls expected = BodyOpening() + Chars(std::string(text.size() - 3, 'a')) +
                           Calls{LineBreak()} + Chars(after) + Calls{PassBreak()};
    EXPECT_TRUE(SameCalls(RenderRead(message), expected));
  }

  // A CR as the last unit of a block followed by a printable unit: the
  // next block's first unit goes through the rules.
  std::u16string last(1023, u'a');
  last += u"\rYb";
  WideMessage message("IPM.Note");
  message.Put(kWideBody, Wide(last));
  EXPECT_TRUE(SameCalls(RenderRead(message), BodyOpening() + Chars(std::string(1023, 'a')) +
                                                 Calls{LineBreak()} + Chars("Yb") +
                                                 Calls{PassBreak()}));
}

// A body of about three blocks with every kind of unit. Its CRs are all
// followed by LF, so its output does not depend on where blocks end.
std::u16string LongWideBody() {
  static const char16_t kUnits[] = u"abc XYZ\t\r\n019\u00E9\u4E2D\r\n\n.,;\u0A0D";
  std::u16string text;
  while (text.size() < 3100) text.append(kUnits, std::size(kUnits) - 1);
  return text;
}

struct ReadCase {
  const char *what;
  std::vector<uint32_t> script;  // at most this many bytes per read of the body
  uint32_t max = 0;              // then at most this many (0: whole)
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.what; }

class WideReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WideReads, SplitUnitsAreJoinedNotLost) {
  const std::string body = Wide(LongWideBody());
  Pair reference("IPM.Note");
  reference.wide.Put(kWideBody, body);
  const Calls whole = RenderRead(reference.wide);

  WideMessage message("IPM.Note");
  message.Put(kWideBody, body);
  message.storage.faults().shortReadName = kWideBody;
  message.storage.faults().readScript = GetParam().script;
  message.storage.faults().shortReadMax = GetParam().max;
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), whole));
  EXPECT_EQ(driver.storage().unclosedChildren(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideReads,
    ::testing::Values(ReadCase{"an odd count in the middle", {2048, 5, 2048}},
                      ReadCase{"odd counts around a CR LF", {1, 3, 1, 1, 7, 2047, 2047}},
                      ReadCase{"a unit split at the block end", {2047, 2047, 2047}},
                      ReadCase{"one byte per read", {}, 1}, ReadCase{"three bytes per read", {}, 3},
                      ReadCase{"2047 bytes per read", {}, 2047}));

TEST(WideDocument, AnOddCountCarriesOneByteIntoTheNextRead) {
  // "Hi" as units, delivered 3 bytes then the rest: the carried byte is moved
  // to the front and the next read asks for one byte less.
  WideMessage message("IPM.Note");
  const std::string body = Wide(u"Hi\r\nyo");
  message.Put(kWideBody, body);
  message.storage.faults().shortReadName = kWideBody;
  message.storage.faults().readScript = {3};
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Body("Hi\nyo") + Calls{PassBreak()}));
  const Events &events = driver.storage().events();
  const Events tail(events.end() - 4, events.end());
  EXPECT_EQ(tail, (Events{ReadEvent(kWideBody, 2048, 3), ReadEvent(kWideBody, 2047, 11),
                          ReadEvent(kWideBody, 2048, 0), CloseEvent(kWideBody)}));
}

TEST(WideDocument, ACrBeforeASplitUnitLetsItThrough) {
  // Whole reads: the X after the first CR is consumed. A first read of 5
  // bytes ends with the CR as its last whole unit and half of X: X, joined
  // with the next read, goes through the rules. A first read of 7 bytes holds
  // X whole and half of b: X is consumed and b joined.
  const std::string body = Wide(u"a\rXb\rYcd");
  const Calls consumed =
      Chars("a") + Calls{LineBreak()} + Chars("b") + Calls{LineBreak()} + Chars("cd");
  const Calls through =
      Chars("a") + Calls{LineBreak()} + Chars("Xb") + Calls{LineBreak()} + Chars("cd");
  const std::pair<std::vector<uint32_t>, Calls> cases[] = {
      {{}, consumed}, {{5}, through}, {{7}, consumed}, {{4}, through}};
  for (const auto &[script, text] : cases) {
    WideMessage message("IPM.Note");
    message.Put(kWideBody, body);
    message.storage.faults().shortReadName = kWideBody;
    message.storage.faults().readScript = script;
    EXPECT_TRUE(SameCalls(RenderRead(message), BodyOpening() + text + Calls{PassBreak()}))
        << ::testing::PrintToString(script);
  }
}

TEST(WideDocument, AFailedReadAfterAnOddCountEndsTheChild) {
  WideMessage message("IPM.Note");
  message.Put(kWideBody, Wide(u"Hi there"));
  message.storage.faults().shortReadName = kWideBody;
  message.storage.faults().readScript = {5};
  // The storage's reads: the class, the property stream (three), then the body.
  message.storage.faults().failReadCalls = {6};
  EXPECT_TRUE(SameCalls(RenderRead(message), Body("Hi") + Calls{PassBreak()}));
}

// ---------------------------------------------------------------------------
// Lists, details and mixed widths.

TEST(WideDocument, ACategoryListOfThreeWideValues) {
  WideMessage message("IPM.Note", PlainProperties().Entry(kWideListTag));
  message.Put(SubstgName(kWideListTag), std::string(12, '\0'));
  const char16_t *const values[] = {u"Red", u"Gr\u00FCn", u"Blue"};
  for (uint32_t i = 0; i < 3; ++i) message.Put(ListValueName(kWideListTag, i), Wide(values[i]));
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_EQ(driver.proc()->valueCount, 3u);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), FieldHeader(VW_LABEL_CATEGORIES) + Chars("Red") +
                                              Separator() + Chars("Grn") + Separator() +
                                              Chars("Blue") + Calls{LineBreak()} +
                                              Calls{PassBreak()}));
}

TEST(WideDocument, TheLaterListEntryWinsWhateverItsWidth) {
  const uint32_t narrowTag = kListTag;
  const uint32_t wideTag = 0x9002101Fu;
  for (const bool wideLast : {false, true}) {
    const PropertyStream properties = wideLast ? PlainProperties().Entry(narrowTag).Entry(wideTag)
                                               : PlainProperties().Entry(wideTag).Entry(narrowTag);
    WideMessage message("IPM.Note", properties);
    // A 101E list keeps its type: its values are read as bytes.
    message.Put(SubstgName(narrowTag), std::string(4, '\0'))
        .Put(ListValueName(narrowTag, 0), Text("bytes"))
        .Put(SubstgName(wideTag), std::string(4, '\0'))
        .Put(ListValueName(wideTag, 0), Wide(u"units"));
    EXPECT_TRUE(
        SameCalls(RenderRead(message),
                  Field(VW_LABEL_CATEGORIES, wideLast ? "units" : "bytes") + Calls{PassBreak()}))
        << "wide last: " << wideLast;
  }
}

TEST(WideDocument, AnEightBitDocumentIgnoresWideListsAndNames) {
  // In an 8-bit document a 101F entry is no list, and the wide twins of the
  // field streams are never asked for.
  Message message("IPM.Note", PlainProperties().Entry(kWideListTag));
  message.Put(SubstgName(kWideListTag), std::string(4, '\0'))
      .Put(ListValueName(kWideListTag, 0), Wide(u"x"))
      .Put(kWideSubject, Wide(u"wide"))
      .Put(kSubject, Text("Hi"));
  Driver driver(message.storage);
  Prepare(driver);
  EXPECT_EQ(driver.proc()->listStreamName[0], '\0');
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_SUBJECT, "Hi") + Calls{PassBreak()}));
  EXPECT_EQ(message.storage.opens(kWideSubject), 0);
  EXPECT_EQ(message.storage.opens(ListValueName(kWideListTag, 0)), 0);
}

TEST(WideDocument, TheDetailKeepsTheTypeOfItsTag) {
  for (const uint32_t detailTag : {0x8005001Eu, 0x8005001Fu}) {
    const bool wideDetail = (detailTag & 0xFFFF) == 0x001F;
    WideMessage message(
        "IPM.Appointment",
        PlainProperties().Entry(kTagAppointmentMarker, 0xFFFFFFFFu).Entry(detailTag));
    message.Put(SubstgName(detailTag), wideDetail ? Wide(u"Room 1") : Text("Room 1"));
    EXPECT_TRUE(
        SameCalls(RenderRead(message), Field(VW_LABEL_LOCATION, "Room 1") + Calls{PassBreak()}))
        << std::hex << detailTag;
  }
  // An 8-bit document reads even a 001F detail as bytes.
  Message narrow("IPM.Appointment",
                 PlainProperties().Entry(kTagAppointmentMarker, 0xFFFFFFFFu).Entry(0x8005001Fu));
  narrow.Put(SubstgName(0x8005001Fu), Wide(u"Ro"));
  EXPECT_TRUE(SameCalls(RenderRead(narrow), FieldHeader(VW_LABEL_LOCATION) + Chars("Ro") +
                                                Calls{LineBreak()} + Calls{PassBreak()}));
}

TEST(WideDocument, OnlySomeStreamsPresent) {
  // A wide document with an 8-bit subject (not asked for), a wide display-to
  // and body, and nothing else.
  WideMessage message("IPM.Note");
  message.Put(kSubject, Text("narrow"))
      .Put(kWideTo, WideAscii("Ann"))
      .Put(kWideBody, WideAscii("Hello"));
  EXPECT_TRUE(SameCalls(RenderRead(message),
                        Field(VW_LABEL_TO, "Ann") + Body("Hello") + Calls{PassBreak()}));
  EXPECT_EQ(message.storage.opens(kSubject), 0);
  EXPECT_EQ(message.storage.opens(kWideSubject), 0);  // asked for, not there
}

}  // namespace
}  // namespace render_test
