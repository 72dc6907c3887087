// The UTF-8 codec: every scalar value there and back, the ill-formed
// sequences at their edges, and UTF-16 units either way.
#include <msgunicode/utf8.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using msgunicode::DecodeUtf8;
using msgunicode::EncodeUtf8;

std::string Encoded(std::uint32_t code) {
  std::string out;
  msgunicode::AppendUtf8(&out, code);
  return out;
}

TEST(Utf8, EncodesEachLengthAtItsBoundsAndReplacesWhatIsNoScalarValue) {
  const struct {
    std::uint32_t code;
    const char *bytes;
  } cases[] = {
      {0x00, ""},  // the zero byte
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto &c : cases) {
    const std::string expected = c.code == 0 ? std::string(1, '\0') : std::string(c.bytes);
    EXPECT_EQ(Encoded(c.code), expected) << std::hex << c.code;
    char bytes[4];
    EXPECT_EQ(std::string(bytes, EncodeUtf8(c.code, bytes)), expected) << std::hex << c.code;
  }
}

TEST(Utf8, EveryScalarValueDecodesToItself) {
  for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    char bytes[4];
    const std::size_t length = EncodeUtf8(code, bytes);
    ASSERT_EQ(length, code < 0x80 ? 1u : code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u);
    std::uint32_t decoded = 0;
    ASSERT_EQ(DecodeUtf8(std::string_view(bytes, length), &decoded), length) << code;
    ASSERT_EQ(decoded, code);
    // Cut short, the sequence is none.
    if (length > 1) {
      ASSERT_EQ(DecodeUtf8(std::string_view(bytes, length - 1), &decoded), 0u);
    }
  }
}

TEST(Utf8, IllFormedSequencesAreNone) {
  const char *const cases[] = {
      "\x80",              // a continuation byte alone
      "\xBF",              //
      "\xC0\x80",          // overlong forms
      "\xC1\xBF",          //
      "\xE0\x9F\xBF",      //
      "\xF0\x8F\xBF\xBF",  //
      "\xED\xA0\x80",      // surrogates
      "\xED\xBF\xBF",      //
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xF8\x88\x80\x80",  // no such lead byte
      "\xFF",              //
      "\xC3\x28",          // a continuation byte missing
      "\xE2\x82\x28",      //
      "\xF0\x9F\x98\x28",  //
  };
  for (const char *bytes : cases) {
    std::uint32_t code = 0x55;
    EXPECT_EQ(DecodeUtf8(bytes, &code), 0u) << bytes;
    EXPECT_EQ(code, 0x55u) << "left alone";
  }
  std::uint32_t code = 0;
  EXPECT_EQ(DecodeUtf8("", &code), 0u);
}

TEST(Utf8, TextOfUnknownOriginIsUtf8WhereWellFormedAndLatin1Elsewhere) {
  // é in UTF-8, then é as a Latin-1 byte, an overlong '/', a cut euro sign,
  // U+1F600.
  const std::string text = "\xC3\xA9\xE9\xC0\xAF\xE2\x82z\xF0\x9F\x98\x80";
  std::vector<std::uint32_t> codes;
  for (std::size_t pos = 0; pos < text.size();) {
    codes.push_back(msgunicode::NextCodePointOrLatin1(text, &pos));
  }
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0xE9, 0xE9, 0xC0, 0xAF, 0xE2, 0x82, 'z', 0x1F600}));
  EXPECT_EQ(msgunicode::Utf8ToUtf16(text), u"\u00E9\u00E9\u00C0\u00AF\u00E2\u0082z\xD83D\xDE00");
}

TEST(Utf8, Utf16JoinsPairsAndReplacesUnpairedSurrogates) {
  const struct {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {u"\xD83D", "\xEF\xBF\xBD"},                    // a high surrogate at the end
      {u"\xD83Dx", "\xEF\xBF\xBDx"},                  // followed by no low one
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong way round
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(msgunicode::Utf16ToUtf8(c.units), c.utf8);
    std::string appended = "<";
    msgunicode::AppendUtf16AsUtf8(&appended, c.units);
    EXPECT_EQ(appended, "<" + c.utf8);
  }
}

}  // namespace
