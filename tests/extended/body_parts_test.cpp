// The body (plain, else the text of the HTML body in the charset it
// declares) and the PartRecords of the streams a converting host copies:
// the bodies in the order they are shown, then the others.
#include "ext_message.h"

namespace extended_test {
namespace {

// Puts message streams into an in-memory host, reads the message through Extended and compares the
// calls it makes with a list written by hand. The part records come before the body text in those
// lists, so a test pins both the body flagged as shown and the characters that arrive. The two are
// settled separately: the flag can sit on the HTML or RTF record while the text is the plain
// body's. Streams, properties and read limits have to be in place before Extended runs, as it
// opens and reads the storage at once.
const std::string kHtml = SubstgName(0x10130102u);
const std::string kRtf = SubstgName(0x10090102u);
constexpr uint32_t kTagNativeBody = 0x10160003u;
constexpr uint32_t kTagRtfInSync = 0x0E1F000Bu;

TEST(ExtendedBody, ThePlainBody) {
  MemStorage storage;
  PutNote(storage);
  // CR LF arrives as one LineBreak. The record's 24 bytes are the stream as stored: 11 units and
  // the zero unit that W appends, two bytes each.
  storage.Put(Str(0x1000), W(u"Hi\r\nthere \u263A"));
  storage.Put(kHtml, "<p>not this</p>");
  // The HTML body is shown first; the characters are the plain body's.
  const Calls expected = Calls{Part(VW_PART_HTML_BODY, VW_PART_SHOWN, 1252, 15, kHtml),
                               Part(VW_PART_PLAIN_BODY, VW_PART_WIDE, 0, 24, Str(0x1000))} +
                         BodyOpening() + Units(u"Hi") + Calls{LineBreak()} + Units(u"there \u263A");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

struct HtmlCase {
  const char *name;
  int64_t charset;  // 0x3FDE, or -1
  std::string html;
  // Can differ from charset, since a page declared in the markup or a byte order mark replaces the
  // property's value.
  uint32_t page;  // in the record
  Calls shown;    // without the body opening; empty: no body at all
};

class ExtendedHtmlBody : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(ExtendedHtmlBody, WithoutAPlainBody) {
  // One byte a read splits multi-byte characters and the meta tag between reads. The calls have to
  // be the same as with whole blocks, so both passes build the same expectation.
  for (const uint32_t trickle : {0u, 1u}) {
    SCOPED_TRACE(trickle == 0 ? "whole blocks" : "a byte a read");
    MemStorage storage;
    Props props;
    // With -1 the property is absent, and the page comes from the markup or, when that declares
    // none, is 1252.
    if (GetParam().charset >= 0)
      props.Value(kTagInternetCodePage, static_cast<uint64_t>(GetParam().charset));
    PutNote(storage, props);
    storage.Put(kHtml, GetParam().html);
    storage.faults().shortReadMax = trickle;
    Calls expected{Part(VW_PART_HTML_BODY, VW_PART_SHOWN, GetParam().page,
                        static_cast<uint32_t>(GetParam().html.size()), kHtml)};
    // Markup without text still gets its part record but no body opening, so the opening is added
    // only when text is due.
    if (!GetParam().shown.empty()) expected += BodyOpening() + GetParam().shown;
    EXPECT_TRUE(SameCalls(Extended(storage), expected));
  }
}

// Six bytes of tag and 1020 spaces put whatever follows at offset 1026. A meta tag there is past
// the stretch searched for a declaration, so C3 A9 stays two characters of page 1252. The spaces
// do not appear in the text.
const std::string kFar = "<body>" + std::string(1020, ' ');

// A byte order mark or a meta declaration decides the page first, then the internet code page
// property, then 1252. An unknown label counts as no declaration, so 936 stands and C4 E3 becomes
// U+4F60. In the ISO-2022-JP case ESC $ B switches to two-byte characters, 24 33 and 24 73 give
// U+3053 and U+3093, and ESC ( B switches back before the x. The case name becomes the test name,
// so it has to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Charsets, ExtendedHtmlBody,
    ::testing::Values(
        HtmlCase{"Utf8", 65001, "<html><body>caf\xC3\xA9 &amp; <b>\xE2\x98\xBA</b></body></html>",
                 65001, Units(u"caf\u00E9 & \u263A")},
        HtmlCase{"NoCharsetIsTheMessagePage", -1, "<body>\xE9</body>", 1252, Units(u"\u00E9")},
        HtmlCase{"Iso2022Jp", 50220, "<body>\x1B$B$3$s\x1B(Bx</body>", 50220,
                 Units(u"\u3053\u3093x")},
        HtmlCase{"Gbk", 936, "<body>\xC4\xE3</body>", 936, Units(u"\u4F60")},
        HtmlCase{"OnlyMarkup",
                 65001,
                 "<html><head><title></title><style>p{}</style></head><body></body></html>",
                 65001,
                 {}},
        // The declaration wins over the message's properties, and stands
        // without them.
        HtmlCase{"MetaCharsetWithoutAPageProperty", -1,
                 "<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9</body></html>",
                 65001, Units(u"caf\u00E9")},
        HtmlCase{"MetaCharsetOverTheInternetPage", 1252,
                 "<meta charset=utf-8><body>caf\xC3\xA9</body>", 65001, Units(u"caf\u00E9")},
        HtmlCase{"HttpEquivContentType", -1,
                 "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                 "charset=windows-1251\"></head><body>\xCF\xF0</body>",
                 1251, Units(u"\u041F\u0440")},
        HtmlCase{"MetaIso2022Jp", -1,
                 "<meta http-equiv=content-type content='text/html;charset=iso-2022-jp'>"
                 "<body>\x1B$B$3\x1B(B</body>",
                 50220, Units(u"\u3053")},
        HtmlCase{"AnUnknownLabelFallsBack", 936,
                 "<meta charset=\"x-nothing\"><body>\xC4\xE3</body>", 936, Units(u"\u4F60")},
        HtmlCase{"Utf8ByteOrderMark", 1252, "\xEF\xBB\xBF<body>caf\xC3\xA9</body>", 65001,
                 Units(u"caf\u00E9")},
        HtmlCase{"BeyondThePrescanIsNotRead", 1252, kFar + "<meta charset=utf-8>caf\xC3\xA9</body>",
                 1252, Units(u"caf\u00C3\u00A9")}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share the parameterised suite's name because googletest registers that one
// under its instantiation prefix, as Charsets/ExtendedHtmlBody.
TEST(ExtendedHtmlBody, ACharacterCutByTheBlockBoundaryIsJoined) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagInternetCodePage, 65001));
  // The tag and the letters fill offsets 0 to 2045, so the three bytes of U+263A lie at 2046 to
  // 2048, across a 2048-byte boundary. Changing either length moves the character off it.
  const std::string html = "<body>" + std::string(2040, 'a') + "\xE2\x98\xBA" + "</body>";
  storage.Put(kHtml, html);
  const Calls expected = Calls{Part(VW_PART_HTML_BODY, VW_PART_SHOWN, 65001,
                                    static_cast<uint32_t>(html.size()), kHtml)} +
                         BodyOpening() + Units(std::u16string(2040, u'a') + u"\u263A");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedHtmlBody, AWideStringIgnoresItsDeclaration) {
  MemStorage storage;
  PutNote(storage);
  // The markup is already in UTF-16 units, so the record is wide with page 0 and the declared
  // charset leaves U+00E9 as it is.
  const std::string html = W(u"<meta charset=\"iso-8859-5\"><body>\u00E9</body>");
  storage.Put(Str(0x1013), html);
  const Calls expected = Calls{Part(VW_PART_HTML_BODY, VW_PART_WIDE | VW_PART_SHOWN, 0,
                                    static_cast<uint32_t>(html.size()), Str(0x1013))} +
                         XBody(u"\u00E9");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedHtmlBody, AUtf16ByteOrderMarkInBytesIsWide) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagInternetCodePage, 1252));
  // The mark is stored as the bytes FF FE at the start of a binary stream. It outranks the 1252
  // property, makes the record wide with page 0, and is not part of the text.
  std::string html = W(u"\uFEFF<body>caf\u00E9</body>");
  // Drops the zero unit that W appends, so the stream and the recorded size cover the mark and the
  // markup alone.
  html.resize(html.size() - 2);
  storage.Put(kHtml, html);
  const Calls expected = Calls{Part(VW_PART_HTML_BODY, VW_PART_WIDE | VW_PART_SHOWN, 0,
                                    static_cast<uint32_t>(html.size()), kHtml)} +
                         XBody(u"caf\u00E9");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Which body is shown: the records' order and the flag on the first.
struct OrderCase {
  const char *name;
  // 1 moves the plain body to the front, 2 the RTF and 3 the HTML; 0 moves nothing.
  int64_t native;  // 0x1016, or -1
  // 0 puts the plain body ahead of the RTF; 1 gives the same order as having no property.
  int64_t inSync;  // 0x0E1F, or -1
  bool html, rtf, plain;
  std::vector<uint32_t> kinds;  // in order; the first is shown
};

class ExtendedBodyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ExtendedBodyOrder, FollowsTheNativeBodyThenHtmlRtfPlain) {
  const OrderCase &c = GetParam();
  MemStorage storage;
  Props props;
  if (c.native >= 0) props.Value(kTagNativeBody, static_cast<uint64_t>(c.native));
  if (c.inSync >= 0) props.Value(kTagRtfInSync, static_cast<uint64_t>(c.inSync));
  PutNote(storage, props);
  // The sizes of these three streams, 8, 20 and 2 bytes, are repeated in the switch below and have
  // to change with them. The plain body is an 8-bit string here, hence page 1252 and no wide flag
  // in its record.
  if (c.html) storage.Put(kHtml, "<p>h</p>");
  if (c.rtf) storage.Put(kRtf, std::string(20, 'r'));
  if (c.plain) storage.Put(Str(0x1000, 0x001E), A("p"));
  Calls expected;
  for (size_t i = 0; i < c.kinds.size(); ++i) {
    const uint32_t shown = i == 0 ? VW_PART_SHOWN : 0;
    switch (c.kinds[i]) {
      case VW_PART_HTML_BODY:
        expected.push_back(Part(VW_PART_HTML_BODY, shown, 1252, 8, kHtml));
        break;
      case VW_PART_RTF_BODY:
        expected.push_back(Part(VW_PART_RTF_BODY, shown, 1252, 20, kRtf));
        break;
      default:
        expected.push_back(Part(VW_PART_PLAIN_BODY, shown, 1252, 2, Str(0x1000, 0x001E)));
        break;
    }
  }
  // The text does not follow the shown flag: NativeRtf flags the RTF record but still reads "p".
  // The RTF stream alone gives a record and neither text nor a body opening.
  const Calls body = c.plain ? XBody(u"p") : c.html ? XBody(u"h") : Calls{};
  EXPECT_TRUE(SameCalls(Extended(storage), expected + body));
}

constexpr uint32_t kH = VW_PART_HTML_BODY;
constexpr uint32_t kR = VW_PART_RTF_BODY;
constexpr uint32_t kP = VW_PART_PLAIN_BODY;

// Without properties the order is HTML, RTF, plain. A native value moves its body to the front and
// keeps the others in that order, so 1 gives plain, HTML, RTF; it has no effect when that body is
// not stored. Being out of sync swaps only RTF and plain, behind any HTML, and a native value of 2
// overrides it.
INSTANTIATE_TEST_SUITE_P(
    Rule, ExtendedBodyOrder,
    ::testing::Values(OrderCase{"HtmlRtfPlain", -1, -1, true, true, true, {kH, kR, kP}},
                      OrderCase{"RtfBeforePlain", -1, -1, false, true, true, {kR, kP}},
                      OrderCase{"OnlyPlain", -1, -1, false, false, true, {kP}},
                      OrderCase{"OnlyRtf", -1, -1, false, true, false, {kR}},
                      OrderCase{"NativePlain", 1, -1, true, true, true, {kP, kH, kR}},
                      OrderCase{"NativeRtf", 2, -1, true, true, true, {kR, kH, kP}},
                      OrderCase{"NativeHtml", 3, -1, true, true, true, {kH, kR, kP}},
                      OrderCase{"NativeNotStored", 3, -1, false, true, true, {kR, kP}},
                      OrderCase{"NativeUndefined", 0, -1, true, true, true, {kH, kR, kP}},
                      OrderCase{"RtfInSync", -1, 1, false, true, true, {kR, kP}},
                      OrderCase{"RtfOutOfSync", -1, 0, false, true, true, {kP, kR}},
                      OrderCase{"OutOfSyncAfterHtml", -1, 0, true, true, true, {kH, kP, kR}},
                      OrderCase{"OutOfSyncWithoutPlain", -1, 0, false, true, false, {kR}},
                      OrderCase{"NativeRtfOutOfSync", 2, 0, false, true, true, {kR, kP}},
                      OrderCase{"None", -1, -1, false, false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedParts, EveryStoredPartWithItsPathSizeAndPage) {
  MemStorage storage;
  // Two different pages show which one applies where: the HTML record gets the internet page
  // 20127, the RTF and the 8-bit message id get 1251, and wide strings get 0.
  PutNote(storage,
          Props().Counts(0, 1).Value(kTagCodePage, 1251).Value(kTagInternetCodePage, 20127));
  // An attachment's property stream has an 8-byte header. No name or data is stored beside it, so
  // the attachment is expected with an empty name and 0 bytes.
  storage.Put(Attach(0) + "/" + kProps, Props(8).Value(kTagAttachMethod, 1));
  storage.Put(kHtml, "<p>x</p>");
  storage.Put(kRtf, std::string(40, 'r'));
  storage.Put(Str(0x007D), W(u"Received: a"));
  storage.Put(Str(0x1035, 0x001E), A("<id@x>"));
  storage.Put(Str(0x1042), W(u"<re@x>"));
  storage.Put(Str(0x1000), W(u"B"));
  // The attachment line comes first, then the records, then the body text. Sizes include
  // terminators: the transport headers' 12 units make 24 bytes, the message id's 6 characters and
  // zero byte make 7.
  const Calls expected = FieldHeader(VW_XLABEL_ATTACHMENT) +
                         Calls{Attachment(0, 1, 0, 0, Attach(0), "")} +
                         Span(VW_SPAN_ATTACHMENT, 0, Units(u"(0 bytes)")) + Calls{LineBreak()} +
                         Calls{Part(VW_PART_HTML_BODY, VW_PART_SHOWN, 20127, 8, kHtml),
                               Part(VW_PART_RTF_BODY, 0, 1251, 40, kRtf),
                               Part(VW_PART_PLAIN_BODY, VW_PART_WIDE, 0, 4, Str(0x1000)),
                               Part(VW_PART_TRANSPORT_HEADERS, VW_PART_WIDE, 0, 24, Str(0x007D)),
                               Part(VW_PART_MESSAGE_ID, 0, 1251, 7, Str(0x1035, 0x001E)),
                               Part(VW_PART_IN_REPLY_TO, VW_PART_WIDE, 0, 14, Str(0x1042))} +
                         XBody(u"B");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedParts, AnEmptyStreamIsNoPart) {
  MemStorage storage;
  PutNote(storage);
  // These streams exist but hold no bytes, not even a terminator. They give neither records nor a
  // body opening.
  storage.Put(kHtml, "");
  storage.Put(Str(0x007D), "");
  storage.Put(Str(0x1000), "");
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

}  // namespace
}  // namespace extended_test
