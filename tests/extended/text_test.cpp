// Every character: UTF-16 passes unit by unit with its surrogates checked;
// 8-bit strings decode in the message's code page (0x3FFD, else the ANSI page
// of the locale 0x3FF1, else 1252); controls are dropped, TAB and CR follow
// the classic rules; a sequence cut by a block boundary is joined.
#include "ext_message.h"

namespace extended_test {
namespace {

// Adds the label and closing line break around a value, so the tables below list only what the
// value itself produces.
Calls Subject(const Calls &value) {
  return FieldHeader(VW_LABEL_SUBJECT) + value + Calls{LineBreak()};
}

struct WideCase {
  const char *name;
  std::u16string stored;
  // Held as calls and not as a string, because tabs and line breaks are calls of their own and a
  // surrogate pair arrives as two.
  Calls shown;
};

class ExtendedWideText : public ::testing::TestWithParam<WideCase> {};

TEST_P(ExtendedWideText, Subject) {
  MemStorage storage;
  PutNote(storage);
  storage.Put(Str(0x0037), W(GetParam().stored));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(GetParam().shown)));
}

// In TabAndCr a CR gives the line break and swallows the unit after it, whatever it is: the LF in
// "\r\n" and equally the X in "\rX". A lone LF is dropped as a control. In HighHigh the first D83D
// becomes U+FFFD while the second still pairs with DE00. Literals are split after some escapes
// because \x takes in each hex digit that follows, so "\xD83D" and "b" must stay apart.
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
                               u"b\x0A"
                               u"c",
                               Units(u"abc")},
                      WideCase{"TabAndCr", u"a\tb\r\nc\rXd",
                               Calls{Char('a'), Tab(), Char('b'), LineBreak(), Char('c'),
                                     LineBreak(), Char('d')}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedWideText, APairCutByTheBlockBoundaryIsJoined) {
  MemStorage storage;
  PutNote(storage);
  // The high surrogate ends the first 2048-byte block.
  const std::u16string text = std::u16string(1023, u'a') + u"\U0001F600" + u"z";
  // 1023 units fill bytes 0 to 2045, the high surrogate takes 2046 and 2047, and the low one
  // starts the next block at 2048. Checking each block by itself would turn both halves into
  // U+FFFD.
  storage.Put(Str(0x0037), W(text));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Units(text))));
}

TEST(ExtendedWideText, AHostThatTricklesGivesTheSameUnits) {
  MemStorage storage;
  PutNote(storage);
  const std::u16string text = u"x\U0001F600\r\ny\xDC00";
  storage.Put(Str(0x0037), W(text));
  // With one byte per read even a single UTF-16 unit arrives in halves, and the pair and the CR LF
  // are spread over several reads. State must carry over from read to read, while the final lone
  // DC00 still becomes U+FFFD.
  storage.faults().shortReadMax = 1;
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Calls{Char('x'), Char(0xD83D), Char(0xDE00),
                                                         LineBreak(), Char('y'), Char(0xFFFD)})));
}

// 8-bit text and where its code page comes from.
struct PageCase {
  const char *name;
  int64_t codePage;  // 0x3FFD, or -1 for none
  int64_t locale;    // 0x3FF1, or -1 for none
  // The page the area must report, checked apart from the text because different pages can decode
  // the same bytes alike.
  uint32_t decidedPage;
  std::string stored;
  std::u16string shown;
};

class ExtendedCodePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ExtendedCodePage, Subject) {
  MemStorage storage;
  Props props;
  // A value of -1 leaves the property out altogether, which is a different case from storing an
  // unknown page such as 12345.
  if (GetParam().codePage >= 0)
    props.Value(kTagCodePage, static_cast<uint64_t>(GetParam().codePage));
  if (GetParam().locale >= 0) props.Value(kTagLocale, static_cast<uint64_t>(GetParam().locale));
  PutNote(storage, props);
  storage.Put(Str(0x0037, 0x001E), A(GetParam().stored));
  // The driver is kept here because the decided page is read from its block after the fields have
  // been read.
  Driver driver(storage, DriverOptions::Extended());
  EXPECT_TRUE(SameCalls(ReadFields(driver), Subject(Units(GetParam().shown))));
  EXPECT_EQ(VwExtendedOf(driver.proc()).codePage, GetParam().decidedPage);
}

// A known message page beats the locale (1251 over 0x0409), and an unknown one gives way to it
// (12345 with 0x0419 yields 1251). In the Shift_JIS row 82 A0 and 93 FA are pairs, while B1 is a
// character by itself. In Utf8Invalid the cut sequence F0 9F 98 gives one U+FFFD, not three, and
// the "c" after it survives. Bytes 81 and 9D, unassigned in 1252, are dropped and not replaced.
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
  // A single UTF-16 unit, so a row can only hold a sequence that decodes to one character without
  // surrogates.
  char16_t unit;
  size_t before;  // bytes before the sequence, so that it spans offset 2048
};

class ExtendedCutSequence : public ::testing::TestWithParam<CutCase> {};

TEST_P(ExtendedCutSequence, IsJoined) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagCodePage, GetParam().codePage));
  // The trailing "z" shows that decoding is back in step after the joined sequence: a byte lost or
  // used twice at the boundary would disturb it.
  const std::string stored = std::string(GetParam().before, 'a') + GetParam().sequence + "z";
  storage.Put(Str(0x0037, 0x001E), A(stored));
  const Calls expected = Subject(
      Units(std::u16string(GetParam().before, u'a') + std::u16string(1, GetParam().unit) + u"z"));
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// With 2047 bytes before it, a two-byte sequence has its lead at offset 2047 and its trail at
// 2048. The UTF-8 rows cut three bytes both ways: 2046 leaves E3 81 in the first block and 82 in
// the next, 2047 leaves only E3 behind.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ExtendedCutSequence,
    ::testing::Values(CutCase{"Shift_JIS", 932, "\x82\xA0", u'\u3042', 2047},
                      CutCase{"Gbk", 936, "\xC4\xE3", u'\u4F60', 2047},
                      CutCase{"Utf8TwoOfThree", 65001, "\xE3\x81\x82", u'\u3042', 2046},
                      CutCase{"Utf8OneOfThree", 65001, "\xE3\x81\x82", u'\u3042', 2047}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedCodePage, AWideStringInAnEightBitMessageIsStillWide) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagCodePage, 932));
  // Stored as the bytes E9 00. Page 932 treats E9 as the lead of a double-byte character, so
  // applying the message's page to a wide string would not give U+00E9.
  storage.Put(Str(0x0037), W(u"\u00E9"));
  EXPECT_TRUE(SameCalls(Extended(storage), Subject(Units(u"\u00E9"))));
}

}  // namespace
}  // namespace extended_test
