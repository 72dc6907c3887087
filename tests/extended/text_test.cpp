// Every character: UTF-16 passes unit by unit with its surrogates checked;
// 8-bit strings decode in the message's code page (0x3FFD, else the ANSI page
// of the locale 0x3FF1, else 1252); controls are dropped, TAB follows the
// classic rule, and CR LF, a lone CR and a lone LF are each one line break;
// a sequence cut by a block boundary is joined.
#include "ext_message.h"

namespace extended_test {
namespace {

// The calls a note's subject must give: the field header, the value's calls, then the one line
// break that closes the field. The break is added here, so expected values leave it out.
Calls Subject(const Calls &value) {
  return FieldHeader(VW_LABEL_SUBJECT) + value + Calls{LineBreak()};
}

// `shown` holds calls rather than a string, because a tab and a line break are calls of their own
// and not characters.
struct WideCase {
  const char *name;
  std::u16string stored;
  Calls shown;
};

class ExtendedWideText : public ::testing::TestWithParam<WideCase> {};

// The default type of Str() goes with W() data here; the 8-bit tests below pass 0x001E explicitly.
TEST_P(ExtendedWideText, Subject) {
  MemStorage storage;
  PutNote(storage);
  storage.Put(Str(0x0037), W(GetParam().stored));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(GetParam().shown)));
}

// Some literals are split because a hex escape takes every hex digit after it: "\xD83D" followed
// directly by b would read as one longer escape. In HighHigh the first D83D has no partner and
// becomes FFFD, while the second still pairs with DE00, so a failed pair must not use up the unit
// that follows it. ControlsDropped reaches up to 9F, and BmpPasses shows that A0, the next value,
// is kept. In TabAndLineEnds the X after a lone CR stays.
INSTANTIATE_TEST_SUITE_P(
    Units, ExtendedWideText,
    ::testing::Values(WideCase{"BmpPasses", u"Caf\u00E9 \u4E2D\u00A0\uFFFC",
                               Units(u"Caf\u00E9 \u4E2D\u00A0\uFFFC")},
                      WideCase{"PairAsTwoCalls", u"a\U0001F600b",
                               Calls{Char('a'), Char(0xD83D), Char(0xDE00), Char('b')}},
                      WideCase{"LoneHigh",
                               u"a\xD83D"
                               u"b",
                               Units(u"a\uFFFDb")},
                      WideCase{"LoneLow",
                               u"a\xDE00"
                               u"b",
                               Units(u"a\uFFFDb")},
                      WideCase{"HighHigh", u"a\xD83D\xD83D\xDE00",
                               Calls{Char('a'), Char(0xFFFD), Char(0xD83D), Char(0xDE00)}},
                      WideCase{"HighAtTheEnd", u"a\xD83D", Units(u"a\uFFFD")},
                      WideCase{"ControlsDropped",
                               u"a\x01\x1B\x7F\x80\x85\x9F"
                               u"b\x0C"
                               u"c",
                               Units(u"abc")},
                      WideCase{"TabAndLineEnds", u"a\tb\r\nc\rXd\ne",
                               Calls{Char('a'), Tab(), Char('b'), LineBreak(), Char('c'),
                                     LineBreak(), Char('X'), Char('d'), LineBreak(), Char('e')}}),
    [](const auto &info) { return std::string(info.param.name); });

// 1023 letters fill bytes 0 to 2045, so D83D takes bytes 2046 and 2047 and DE00 starts the next
// block. Checking surrogates block by block would give two FFFD instead of the pair; the z shows
// that reading goes on in step afterwards.
TEST(ExtendedWideText, APairCutByTheBlockBoundaryIsJoined) {
  MemStorage storage;
  PutNote(storage);
  // The high surrogate ends the first 2048-byte block.
  const std::u16string text = std::u16string(1023, u'a') + u"\U0001F600" + u"z";
  storage.Put(Str(0x0037), W(text));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Units(text))));
}

// With reads this short, a two-byte unit, a surrogate pair and a CR LF are each split between
// reads, so state has to carry over at every level. The DC00 at the end has no high surrogate
// before it and becomes FFFD.
TEST(ExtendedWideText, AHostThatTricklesGivesTheSameUnits) {
  MemStorage storage;
  PutNote(storage);
  const std::u16string text = u"x\U0001F600\r\ny\xDC00";
  storage.Put(Str(0x0037), W(text));
  storage.faults().shortReadMax = 1;
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Calls{Char('x'), Char(0xD83D), Char(0xDE00),
                                                         LineBreak(), Char('y'), Char(0xFFFD)})));
}

// 8-bit text and where its code page comes from.
struct PageCase {
  const char *name;
  int64_t codePage;  // 0x3FFD, or -1 for none
  int64_t locale;    // 0x3FF1, or -1 for none
  // Checked apart from the text, since a short string can look the same in several pages.
  uint32_t decidedPage;
  std::string stored;
  std::u16string shown;
};

class ExtendedCodePage : public ::testing::TestWithParam<PageCase> {};

// A negative value leaves its property out of the message, which makes the reader go on to the
// next source of the page.
TEST_P(ExtendedCodePage, Subject) {
  MemStorage storage;
  Props props;
  if (GetParam().codePage >= 0)
    props.Value(kTagCodePage, static_cast<uint64_t>(GetParam().codePage));
  if (GetParam().locale >= 0) props.Value(kTagLocale, static_cast<uint64_t>(GetParam().locale));
  PutNote(storage, props);
  storage.Put(Str(0x0037, 0x001E), A(GetParam().stored));
  // The driver is kept in a variable, as the decided page is read from its state once the fields
  // have been read.
  Driver driver(storage, DriverOptions::Extended());
  EXPECT_TRUE(SameCalls(ReadFields(driver), Subject(Units(GetParam().shown))));
  EXPECT_EQ(VwExtendedOf(driver.proc()).codePage, GetParam().decidedPage);
}

// In MessageCodePage1251 the locale 0x0409 alone would lead to 1252, so the case proves that the
// message's page wins. With 12345, which is no usable page, C0 must come out as U+0410 by way of
// the Russian locale. Shift_JIS mixes widths: five bytes give two double-byte characters and one
// single-byte kana. In Utf8Invalid the cut sequence F0 9F 98 gives one FFFD, not three, and the c
// after it is kept. 1252 assigns no character to 81 and 9D, and they are dropped like controls.
INSTANTIATE_TEST_SUITE_P(
    Pages, ExtendedCodePage,
    ::testing::Values(
        PageCase{"Fallback1252", -1, -1, 1252, "\x80 caf\xE9", u"\u20AC caf\u00E9"},
        PageCase{"MessageCodePage1251", 1251, 0x0409, 1251, "\xCF\xF0\xE8\xE2\xE5\xF2",
                 u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        PageCase{"LocaleRussian", -1, 0x0419, 1251, "\xC0", u"\u0410"},
        PageCase{"UnknownCodePageFallsToTheLocale", 12345, 0x0419, 1251, "\xC0", u"\u0410"},
        PageCase{"Shift_JIS", 932, -1, 932, "\x82\xA0\x93\xFA\xB1", u"\u3042\u65E5\uFF71"},
        PageCase{"LocaleJapanese", -1, 0x0411, 932, "\x82\xA0", u"\u3042"},
        PageCase{"Gbk", 936, -1, 936, "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},
        PageCase{"LocaleChinese", -1, 0x0804, 936, "\xC4\xE3", u"\u4F60"},
        PageCase{"Utf8", 65001, -1, 65001, "caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
        PageCase{"Utf8Invalid", 65001, -1, 65001,
                 "a\xFF"
                 "b\xF0\x9F\x98"
                 "c",
                 u"a\uFFFDb\uFFFDc"},
        PageCase{"DoubleByteLeadWithoutTrail", 932, -1, 932, "a\x82", u"a\uFFFD"},
        PageCase{"ControlsDropped1252", 1252, -1, 1252,
                 "a\x01\x7F\x81\x9D"
                 "b",
                 u"ab"}),
    [](const auto &info) { return std::string(info.param.name); });

// A sequence that the block boundary cuts, in each kind of page.
struct CutCase {
  const char *name;
  uint32_t codePage;
  std::string sequence;
  // One unit is enough, as each sequence here decodes to a single BMP character.
  char16_t unit;
  size_t before;  // bytes before the sequence, so that it spans offset 2048
};

class ExtendedCutSequence : public ::testing::TestWithParam<CutCase> {};

// The z after the sequence catches a decoder that joins the bytes but then drops or repeats one.
TEST_P(ExtendedCutSequence, IsJoined) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagCodePage, GetParam().codePage));
  const std::string stored = std::string(GetParam().before, 'a') + GetParam().sequence + "z";
  storage.Put(Str(0x0037, 0x001E), A(stored));
  const Calls expected = Subject(
      Units(std::u16string(GetParam().before, u'a') + std::u16string(1, GetParam().unit) + u"z"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// With 2047 letters the first byte sits at offset 2047 and the rest start the next block. With
// 2046 letters the UTF-8 case leaves two bytes before the cut and one after it, so both ways of
// splitting three bytes are covered.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ExtendedCutSequence,
    ::testing::Values(CutCase{"Shift_JIS", 932, "\x82\xA0", u'\u3042', 2047},
                      CutCase{"Gbk", 936, "\xC4\xE3", u'\u4F60', 2047},
                      CutCase{"Utf8TwoOfThree", 65001, "\xE3\x81\x82", u'\u3042', 2046},
                      CutCase{"Utf8OneOfThree", 65001, "\xE3\x81\x82", u'\u3042', 2047}),
    [](const auto &info) { return std::string(info.param.name); });

// Line ends: CR LF, a lone CR and a lone LF are each one break, in either
// width; a CR consumes only the LF right after it.
struct LineEndCase {
  const char *name;
  // ASCII only, because the test also stores these units as single bytes.
  std::u16string stored;
  Calls shown;
};

class ExtendedLineEnds : public ::testing::TestWithParam<LineEndCase> {};

// Unlike Subject(), this adds no closing line break, so a break at the end of the text must be in
// `text` itself.
Calls Body(const Calls &text) { return BodyOpening() + text; }

// The calls without the bodies' PartRecords (body_parts_test.cpp has them).
Calls BodyOf(const Calls &calls) {
  Calls body;
  for (const Call &call : calls) {
    // Just the PartRecords go; the other calls keep their order, so a stray call still fails the
    // comparison.
    if (call.routine != VW_SO_PART) body.push_back(call);
  }
  return body;
}

TEST_P(ExtendedLineEnds, WideAndEightBitAlike) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "UTF-16" : "8-bit");
    MemStorage storage;
    PutNote(storage);
    std::string narrow;
    // Narrowing keeps each value, since the units are ASCII and the note names no code page that
    // would read them otherwise.
    for (const char16_t unit : GetParam().stored) narrow += static_cast<char>(unit);
    storage.Put(Str(0x1000, wide ? 0x001F : 0x001E), wide ? W(GetParam().stored) : A(narrow));
    EXPECT_TRUE(SameCalls(BodyOf(Extended(storage)), Body(GetParam().shown)));
  }
}

const Calls kBreak{LineBreak()};

// LfCrIsTwo shows that the joining works in one direction: the LF is a break by itself and the CR
// after it starts another. In CrCrLfIsTwo the first CR stands alone and the second takes the LF. A
// dropped control shows nothing, yet in AControlBetweenCrAndLfParts it still ends the CR's claim
// on the LF, so there are two breaks.
INSTANTIATE_TEST_SUITE_P(
    Breaks, ExtendedLineEnds,
    ::testing::Values(
        LineEndCase{"LoneLfSeparatesWords", u"Jane Doe\nSoftware Engineer",
                    Units(u"Jane Doe") + kBreak + Units(u"Software Engineer")},
        LineEndCase{"LoneCrKeepsTheNextCharacter", u"abc\rdef",
                    Units(u"abc") + kBreak + Units(u"def")},
        LineEndCase{"CrLfIsOne", u"a\r\nb", Units(u"a") + kBreak + Units(u"b")},
        LineEndCase{"LfCrIsTwo", u"a\n\rb", Units(u"a") + kBreak + kBreak + Units(u"b")},
        LineEndCase{"CrCrLfIsTwo", u"a\r\r\nb", Units(u"a") + kBreak + kBreak + Units(u"b")},
        LineEndCase{"CrLfLfIsTwo", u"a\r\n\nb", Units(u"a") + kBreak + kBreak + Units(u"b")},
        LineEndCase{"AControlBetweenCrAndLfParts", u"a\r\x01\nb",
                    Units(u"a") + kBreak + kBreak + Units(u"b")},
        LineEndCase{"AtBothEnds", u"\nab\r", kBreak + Units(u"ab") + kBreak},
        LineEndCase{"CrBeforeTab", u"a\r\tb", Units(u"a") + kBreak + Calls{Tab()} + Units(u"b")}),
    [](const auto &info) { return std::string(info.param.name); });

// A CR that ends one 2048-byte block and the LF that begins the next are one
// break; a lone CR or LF there is one break and keeps what follows.
struct BoundaryCase {
  const char *name;
  bool wide;
  std::u16string end;  // the last units of the first block, then the rest
  // Must not exceed the units in one block, as it is subtracted from that number.
  size_t split;        // units of `end` in the first block
  Calls shown;
  uint32_t shortReadMax;
};

class ExtendedLineEndAtTheBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(ExtendedLineEndAtTheBoundary, IsReadAsOne) {
  const BoundaryCase &c = GetParam();
  MemStorage storage;
  PutNote(storage);
  // Blocks are counted in bytes, so a 2048-byte block holds half as many two-byte units.
  const size_t perBlock = c.wide ? 1024 : 2048;
  // For CrLfEightBit this is 2048 - 1 = 2047 letters: the CR lands at offset 2047 and the LF at
  // 2048. For CrLfWide it is 1023 letters, with the CR in bytes 2046 and 2047.
  const size_t before = perBlock - c.split;
  const std::u16string text = std::u16string(before, u'a') + c.end;
  std::string narrow;
  for (const char16_t unit : text) narrow += static_cast<char>(unit);
  storage.Put(Str(0x1000, c.wide ? 0x001F : 0x001E), c.wide ? W(text) : A(narrow));
  storage.faults().shortReadMax = c.shortReadMax;
  EXPECT_TRUE(
      SameCalls(BodyOf(Extended(storage)), Body(Units(std::u16string(before, u'a')) + c.shown)));
}

// In CrCrAcrossEightBit the CR that ends the block must not swallow the CR that begins the next,
// which has an LF of its own to take. The limit of 3 in CrLfTrickledWide is odd on purpose for
// two-byte units: reads then also end inside a unit.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ExtendedLineEndAtTheBoundary,
    ::testing::Values(
        BoundaryCase{"CrLfEightBit", false, u"\r\nb", 1, kBreak + Units(u"b"), 0},
        BoundaryCase{"CrLfWide", true, u"\r\nb", 1, kBreak + Units(u"b"), 0},
        BoundaryCase{"CrThenTextEightBit", false, u"\rb", 1, kBreak + Units(u"b"), 0},
        BoundaryCase{"CrThenTextWide", true, u"\rb", 1, kBreak + Units(u"b"), 0},
        BoundaryCase{"LfThenLfWide", true, u"\n\nb", 1, kBreak + kBreak + Units(u"b"), 0},
        BoundaryCase{"CrCrAcrossEightBit", false, u"\r\r\nb", 1, kBreak + kBreak + Units(u"b"), 0},
        BoundaryCase{"CrLfTrickledEightBit", false, u"\r\nb", 1, kBreak + Units(u"b"), 1},
        BoundaryCase{"CrLfTrickledWide", true, u"\r\nb", 1, kBreak + Units(u"b"), 3}),
    [](const auto &info) { return std::string(info.param.name); });

// The driver gets no extended options here, which pins the older behaviour against changes made
// for the extended one.
TEST(ExtendedLineEnds, TheClassicRenderingKeepsItsRule) {
  MemStorage storage;
  PutNote(storage);
  storage.Put(Str(0x1000, 0x001E), A("a\nb\rXc"));
  Driver driver(storage);
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  ASSERT_EQ(driver.Section(), VW_STATUS_OK);
  // Drops whatever opening and the section produced, so that the calls below come from Read()
  // alone.
  driver.out().Clear();
  ASSERT_EQ(driver.Read(), VW_STATUS_OK);
  // The LF is dropped and the CR takes the X with it.
  const Calls calls = testhost::WithoutPassBreaks(driver.out().calls());
  const Calls tail = Units(u"ab") + kBreak + Units(u"c");
  // The body comes last, after the calls of other fields, so only the tail is compared. This check
  // keeps the iterator arithmetic below from stepping before the beginning.
  ASSERT_GE(calls.size(), tail.size());
  EXPECT_TRUE(
      SameCalls(Calls(calls.end() - static_cast<std::ptrdiff_t>(tail.size()), calls.end()), tail));
}

// The string's own type decides, not the message's page: E9 is a lead byte in 932, so sending this
// text through that page could not give the same character.
TEST(ExtendedCodePage, AWideStringInAnEightBitMessageIsStillWide) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagCodePage, 932));
  storage.Put(Str(0x0037), W(u"\u00E9"));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Units(u"\u00E9"))));
}

}  // namespace
}  // namespace extended_test
