// The body (plain, else the text of the HTML body in its charset) and the
// PartRecords of the streams a converting host copies.
#include "ext_message.h"

namespace extended_test {
namespace {

// Checks which body text the extended rendering shows and which stored streams it announces with a
// Part record. The tests put raw streams, render the storage and compare the calls, in which
// attachment lines come first, then the part records, then the body. A plain body wins over the
// HTML one; without it the HTML is decoded by its charset and stripped of tags. The HTML record is
// expected either way, as long as its stream holds bytes.
const std::string kHtml = SubstgName(0x10130102u);

TEST(ExtendedBody, ThePlainBody) {
  MemStorage storage;
  PutNote(storage);
  // The carriage return and the line feed together make one line break, not two.
  storage.Put(Str(0x1000), W(u"Hi\r\nthere \u263A"));
  storage.Put(kHtml, "<p>not this</p>");
  const Calls expected = BodyOpening() + Units(u"Hi") + Calls{LineBreak()} + Units(u"there \u263A");
  const Calls calls = Extended(storage);
  // The HTML body's record comes before the body.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], Part(VW_PART_HTML_BODY, 0, 0, 15, kHtml));
  EXPECT_TRUE(SameCalls(Calls(calls.begin() + 1, calls.end()), expected));
}

struct HtmlCase {
  const char *name;
  int64_t charset;  // 0x3FDE, or -1
  std::string html;
  Calls shown;  // without the body opening; empty: no body at all
};

class ExtendedHtmlBody : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(ExtendedHtmlBody, WithoutAPlainBody) {
  MemStorage storage;
  Props props;
  // With -1 the property is not put at all, and the record is then expected to carry page 0.
  if (GetParam().charset >= 0)
    props.Value(kTagInternetCodePage, static_cast<uint64_t>(GetParam().charset));
  PutNote(storage, props);
  storage.Put(kHtml, GetParam().html);
  const uint32_t page = GetParam().charset >= 0 ? static_cast<uint32_t>(GetParam().charset) : 0;
  Calls expected{
      Part(VW_PART_HTML_BODY, 0, page, static_cast<uint32_t>(GetParam().html.size()), kHtml)};
  // With no text to show even the body opening is missing, while the part record stays.
  if (!GetParam().shown.empty()) expected += BodyOpening() + GetParam().shown;
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Iso2022Jp switches to two-byte characters with one escape sequence and back to ASCII with
// another, so the x after it must read as a plain letter. In OnlyMarkup the style rules must not
// count as text.
INSTANTIATE_TEST_SUITE_P(
    Charsets, ExtendedHtmlBody,
    ::testing::Values(
        HtmlCase{"Utf8", 65001, "<html><body>caf\xC3\xA9 &amp; <b>\xE2\x98\xBA</b></body></html>",
                 Units(u"caf\u00E9 & \u263A")},
        HtmlCase{"NoCharsetIsTheMessagePage", -1, "<body>\xE9</body>", Units(u"\u00E9")},
        HtmlCase{"Iso2022Jp", 50220, "<body>\x1B$B$3$s\x1B(Bx</body>", Units(u"\u3053\u3093x")},
        HtmlCase{"Gbk", 936, "<body>\xC4\xE3</body>", Units(u"\u4F60")},
        HtmlCase{"OnlyMarkup",
                 65001,
                 "<html><head><title></title><style>p{}</style></head><body></body></html>",
                 {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedHtmlBody, ACharacterCutByTheBlockBoundaryIsJoined) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagInternetCodePage, 65001));
  // The tag takes 6 bytes and the letters 2040, so the three bytes of U+263A lie at offsets 2046,
  // 2047 and 2048.
  const std::string html = "<body>" + std::string(2040, 'a') + "\xE2\x98\xBA" + "</body>";
  storage.Put(kHtml, html);
  const Calls expected =
      Calls{Part(VW_PART_HTML_BODY, 0, 65001, static_cast<uint32_t>(html.size()), kHtml)} +
      BodyOpening() + Units(std::u16string(2040, u'a') + u"\u263A");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedParts, EveryStoredPartWithItsPathSizeAndPage) {
  MemStorage storage;
  // Two different pages show which one a record takes: 20127 goes to the HTML, 1251 to the 8-bit
  // message id. Wide streams have page 0.
  PutNote(storage,
          Props().Counts(0, 1).Value(kTagCodePage, 1251).Value(kTagInternetCodePage, 20127));
  storage.Put(Attach(0) + "/" + kProps, Props(8).Value(kTagAttachMethod, 1));
  storage.Put(kHtml, "<p>x</p>");
  storage.Put(SubstgName(0x10090102u), std::string(40, 'r'));
  // Sizes are in bytes and include the terminator: 11 characters and a zero unit make 24 bytes.
  // The 8-bit id below has 6 characters and a zero byte, so 7.
  storage.Put(Str(0x007D), W(u"Received: a"));
  storage.Put(Str(0x1035, 0x001E), A("<id@x>"));
  storage.Put(Str(0x1042), W(u"<re@x>"));
  storage.Put(Str(0x1000), W(u"B"));
  const Calls expected = FieldHeader(VW_XLABEL_ATTACHMENT) +
                         Calls{Attachment(0, 1, 0, 0, Attach(0), "")} +
                         Span(VW_SPAN_ATTACHMENT, 0, Units(u"(0 bytes)")) + Calls{LineBreak()} +
                         Calls{Part(VW_PART_HTML_BODY, 0, 20127, 8, kHtml),
                               Part(VW_PART_RTF_BODY, 0, 0, 40, SubstgName(0x10090102u)),
                               Part(VW_PART_TRANSPORT_HEADERS, VW_PART_WIDE, 0, 24, Str(0x007D)),
                               Part(VW_PART_MESSAGE_ID, 0, 1251, 7, Str(0x1035, 0x001E)),
                               Part(VW_PART_IN_REPLY_TO, VW_PART_WIDE, 0, 14, Str(0x1042))} +
                         XBody(u"B");
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedParts, AnEmptyStreamIsNoPart) {
  MemStorage storage;
  PutNote(storage);
  storage.Put(kHtml, "");
  storage.Put(Str(0x007D), "");
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

}  // namespace
}  // namespace extended_test
