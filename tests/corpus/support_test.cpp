// The test's own reading of strings and dates and its comparison, on small inputs
// whose answers are known, so that a failure of the corpus cases points at
// the JSON and not at the oracle.
#include <gtest/gtest.h>

#include "expectations.h"
#include "json_check.h"
#include "text.h"

namespace corpusjson {
namespace {

TEST(CorpusText, DecodesUtf16WithSurrogatesAndDropsTrailingZeros) {
  // "a", U+1F600 as a pair, a lone high surrogate, "b", two zero units.
  const std::string bytes(
      "a\0\x3D\xD8\x00\xDE\x3D\xD8"
      "b\0\0\0\0\0",
      14);
  EXPECT_EQ(FromUtf16(bytes), U"a\U0001F600\uFFFDb");
  EXPECT_EQ(FromUtf16(std::string("x\0y", 3)), U"x");  // the odd byte ignored
}

TEST(CorpusText, DecodesCodePagesAndReplacesWhatTheyCannotDecode) {
  EXPECT_EQ(FromCodePage("caf\xE9\x85", 1252), U"caf\u00E9\u2026");
  EXPECT_EQ(FromCodePage("\x82\xA0", 932), U"\u3042");  // hiragana a
  EXPECT_EQ(FromCodePage("\xC4\xE3\xBA\xC3", 936), U"\u4F60\u597D");
  EXPECT_EQ(FromCodePage("a\x82", 932), U"a\uFFFD");  // cut short
  EXPECT_EQ(FromCodePage("a\xFF"
                         "b",
                         65001),
            U"a\uFFFDb");
  EXPECT_EQ(FromCodePage(std::string("ab\0\0", 4), 1252), U"ab");
  EXPECT_FALSE(FromCodePage("a", 4242));
  EXPECT_EQ(AnsiCodePageOf(2052), 936u);
  EXPECT_EQ(AnsiCodePageOf(1031), 1252u);
}

TEST(CorpusText, OneLineAndBodyRules) {
  struct Case {
    std::u32string in;
    std::optional<std::string> line, body;
  } cases[] = {
      {U"a\tb", "a\tb", "a\tb"},
      {U"a\r\nb", "ab", "a\nb"},
      {U"a\rb\nc", "abc", "a\nb\nc"},
      {U"a\n\rb", "ab", "a\n\nb"},
      {U"a\r\r\nb", "ab", "a\n\nb"},
      {U"x\u0001\u007F\u0085\u00A0y", "x\u00A0y", "x\u00A0y"},
      {U"   ", std::nullopt, std::nullopt},
      {U" \r\n ", std::nullopt, " \n "},
      {U"", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Utf8(c.in));
    EXPECT_EQ(OneLine(c.in), c.line);
    EXPECT_EQ(BodyText(c.in), c.body);
  }
}

TEST(CorpusCompare, NamesTheKeyWithBothValues) {
  const auto expected = jsoncheck::Parse(
      R"({"a": "x", "gone": null, "list": [{"n": 1}, {"n": 2}], "o": {"b": true}})");
  ASSERT_TRUE(expected);
  EXPECT_TRUE(Compare(*expected, *jsoncheck::Parse(
                                     R"({"a": "x", "list": [{"n": 1}, {"n": 2}], "o": {"b": true},
                                         "other": 5})"))
                  .empty());
  const auto actual = jsoncheck::Parse(R"({"gone": 1, "list": [{"n": 1}, {"n": 3}], "o": {}})");
  ASSERT_TRUE(actual);
  const std::vector<std::string> want = {
      R"(a: expected "x", actual absent)",
      R"(gone: expected absent, actual 1)",
      R"(list[1].n: expected 2, actual 3)",
      R"(o.b: expected true, actual absent)",
  };
  EXPECT_EQ(Compare(*expected, *actual), want);
  EXPECT_EQ(Compare(*jsoncheck::Parse("[1]"), *jsoncheck::Parse("[1, 2]")),
            std::vector<std::string>{": expected [1], actual [1, 2]"});
}

// Worked out apart from any code of ours: a calendar of its own.
TEST(CorpusDate, FiletimeAsRfc3339) {
  const std::pair<uint64_t, std::optional<std::string>> cases[] = {
      {0, std::nullopt},
      {1, "1601-01-01T00:00:00Z"},
      {9999999, "1601-01-01T00:00:00Z"},
      {94406687990000000, "1900-03-01T23:59:59Z"},
      {116444736000000000, "1970-01-01T00:00:00Z"},
      {125962560010000000, "2000-02-29T00:00:01Z"},
      {133432733110000000, "2023-11-01T00:48:31Z"},
      {133536816000000000, "2024-02-29T12:00:00Z"},
      {2650467743990000000, "9999-12-31T23:59:59Z"},
      {2650467744000000000, "a year past 9999"},
      {UINT64_MAX, "a year past 9999"},
  };
  for (const auto &[ticks, text] : cases) EXPECT_EQ(Rfc3339(ticks), text) << ticks;
  EXPECT_EQ(Rfc3339(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace corpusjson
