// The tokenizer's reading, seen through what the sanitizer writes of it:
// where tags, comments, raw text and references end, as the HTML standard's
// states end them.
#include <gtest/gtest.h>

#include <string>

#include "html/entities.h"
#include "html/tokenizer.h"
#include "msgview/sanitize.h"

namespace {

std::string Clean(std::string_view html) { return msgview::SanitizeHtml(html, {}, nullptr); }

struct Case {
  const char *input;
  const char *output;
};

void ExpectAll(const std::vector<Case> &cases) {
  for (const Case &c : cases) EXPECT_EQ(Clean(c.input), c.output) << "input: " << c.input;
}

TEST(Tokenizer, TagsAsABrowserReadsThem) {
  ExpectAll({
      // "<scr<script>" is one tag named "scr<script"; "ipt>" is text.
      {"<scr<script>ipt>alert(1)</script>x", "ipt&gt;alert(1)x"},
      {"a<b>b</b >c", "a<b>b</b>c"},
      {"a< b>c", "a&lt; b&gt;c"},
      {"a<>b", "a&lt;&gt;b"},
      {"a</>b", "ab"},
      {"a</ b>c", "ac"},       // a bogus comment up to '>'
      {"a<?php x ?>b", "ab"},  // likewise
      {"a<B>b</B>", "a<b>b</b>"},
      {"a<b title=\"x", "a"},  // a tag cut off by the end is no tag
      {"a<", "a&lt;"},
      {"a</", "a&lt;/"},
      {"<img/src=\"cid:x\"/onerror=alert(1)>", "<span class=\"msgview-remote-image\"></span>"},
      {"<b title=a\"b'c=d>x</b>", "<b title=\"a&quot;b'c=d\">x</b>"},
      {"<b title=\"1\" title=\"2\">x</b>", "<b title=\"1\">x</b>"},  // the first wins
      {"<b\ttitle\n=\fx>y</b>", "<b title=\"x\">y</b>"},
      {"<b =x>y</b>", "<b>y</b>"},
  });
}

TEST(Tokenizer, CommentsEndWhereTheStandardEndsThem) {
  ExpectAll({
      {"a<!-- x -->b", "ab"},
      {"a<!-->b", "ab"},
      {"a<!--->b", "ab"},
      {"a<!-- x --!>b", "ab"},
      {"a<!-- <!-- x -->b", "ab"},
      {"a<!-- x -- y -->b", "ab"},
      {"a<!-- <script>alert(1)</script>", "a"},  // unclosed: to the end
      {"a<!x <b>y</b>", "ay"},                   // bogus: to the first '>'
      {"a<!DOCTYPE html PUBLIC \"x>y\">b", "ay\"&gt;b"},
      {"a<![CDATA[<b>x]]>y", "ax]]&gt;y"},  // in HTML content a bogus comment
  });
}

// The comment states as the HTML standard writes them, from just after
// "<!--": where the comment ends (the index after its '>'), or npos when it
// runs to the end of the input.
std::size_t CommentEnd(std::string_view s) {
  enum S {
    kStart,
    kStartDash,
    kComment,
    kLt,
    kLtBang,
    kLtBangDash,
    kLtBangDashDash,
    kEndDash,
    kEnd,
    kEndBang
  };
  S state = kStart;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    switch (state) {
      case kStart:
        if (c == '-') {
          state = kStartDash;
          ++i;
        } else if (c == '>')
          return i + 1;
        else
          state = kComment;
        break;
      case kStartDash:
        if (c == '-') {
          state = kEnd;
          ++i;
        } else if (c == '>')
          return i + 1;
        else
          state = kComment;
        break;
      case kComment:
        ++i;
        if (c == '<')
          state = kLt;
        else if (c == '-')
          state = kEndDash;
        break;
      case kLt:
        if (c == '!') {
          state = kLtBang;
          ++i;
        } else if (c == '<')
          ++i;
        else
          state = kComment;
        break;
      case kLtBang:
        if (c == '-') {
          state = kLtBangDash;
          ++i;
        } else
          state = kComment;
        break;
      case kLtBangDash:
        if (c == '-') {
          state = kLtBangDashDash;
          ++i;
        } else
          state = kEndDash;
        break;
      case kLtBangDashDash:
        state = kEnd;
        break;
      case kEndDash:
        if (c == '-') {
          state = kEnd;
          ++i;
        } else
          state = kComment;
        break;
      case kEnd:
        ++i;
        if (c == '>') return i;
        if (c == '!')
          state = kEndBang;
        else if (c != '-') {
          state = kComment;
          --i;
        }
        break;
      case kEndBang:
        if (c == '-') {
          state = kEndDash;
          ++i;
        } else if (c == '>')
          return i + 1;
        else
          state = kComment;
        break;
    }
  }
  return std::string_view::npos;
}

// Every text of up to seven of the bytes that matter to a comment's end:
// the comment ends where the standard's states end it, and what follows is
// read as if it stood alone.
TEST(Tokenizer, CommentsEndWhereTheCommentStatesEndThem) {
  constexpr std::string_view kBytes = "-!<>x";
  std::string text;
  std::size_t checked = 0;
  std::vector<std::size_t> digits;
  for (std::size_t length = 0; length <= 7; ++length) {
    digits.assign(length, 0);
    while (true) {
      text.clear();
      for (const std::size_t d : digits) text.push_back(kBytes[d]);
      const std::size_t end = CommentEnd(text);
      const std::string expected =
          end == std::string_view::npos ? std::string() : Clean(std::string_view(text).substr(end));
      ASSERT_EQ(Clean("<!--" + text), expected) << "after <!--: " << text;
      ++checked;
      std::size_t k = 0;
      while (k < length && ++digits[k] == kBytes.size()) digits[k++] = 0;
      if (k == length) break;
    }
  }
  EXPECT_EQ(checked, 97656U);  // 5^0 + ... + 5^7
}

TEST(Tokenizer, RawTextAndReplaceableText) {
  ExpectAll({
      {"<title><script>alert(1)</script></title>after", "after"},
      {"<textarea><b>x</b>&amp;</textarea>", "&lt;b&gt;x&lt;/b&gt;&amp;"},
      {"<textarea></textarea ><b>x</b>", "<b>x</b>"},
      {"<xmp><b>&amp;</xmp>", "&lt;b&gt;&amp;amp;"},
      {"<style>p{color:red}</style ><b>x</b>", "<style>p{color:red}</style><b>x</b>"},
      {"<noscript><img src=x onerror=alert(1)></noscript>y", "y"},
      {"<iframe><b>x</b></iframe>y", "y"},
      {"<noembed><b>x</noembed>y", "y"},
      {"<plaintext><b>x</b></plaintext>", "&lt;b&gt;x&lt;/b&gt;&lt;/plaintext&gt;"},
      {"<script>a</scripty>b</script>c", "c"},
      // Script data's escaped states: "<!--<script>" opens the double
      // escape, which its "</script>" closes, and the next "</script>" ends
      // the script.
      {"<script><!--<script></script>x</script>-->y", "--&gt;y"},
      {"<script><!--</script>x", "x"},
      {"<script>", ""},
  });
}

TEST(Tokenizer, ForeignContent) {
  ExpectAll({
      {"<svg><![CDATA[</svg><b>x]]></svg>y", "y"},
      {"<svg><style><b>x</b></style></svg>", "<b>x</b>"},  // b leaves foreign content
      {"<svg><desc>a</desc></svg>b", "b"},
      {"<svg/>x", "x"},
      {"<svg><svg></svg>a</svg>b", "b"},
      {"<math><mi>x</mi></math><p>y", "<p>y</p>"},
  });
}

TEST(Tokenizer, CharacterReferences) {
  ExpectAll({
      {"&amp;&lt;&gt;&quot;&apos;", "&amp;&lt;&gt;\"'"},
      {"&notin; &notit; &not", "\u2209 \u00ACit; \u00AC"},
      {"&NotNestedGreaterGreater;", "\u2AA2\u0338"},
      {"&CounterClockwiseContourIntegral;", "\u2233"},
      {"&#65;&#x41;&#X41;&#0065", "AAAA"},
      {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
      {"&#128;&#x9F;&#x81;", "\u20AC\u0178\u0081"},
      {"&# &#x &#; &unknown; & x", "&amp;# &amp;#x &amp;#; &amp;unknown; &amp; x"},
      {"&ampx", "&amp;x"},
      {"a&#13;b&#x0D;", "a&#13;b&#13;"},  // a CR written as is would be read as LF
      // In an attribute a legacy name before '=' or a letter stays as it is.
      {"<a href=\"https://e/?a=1&copy=2&not3&notin;\">x</a>",
       "<a href=\"https://e/?a=1&amp;copy=2&amp;not3\u2209\" target=\"_blank\" "
       "rel=\"noopener noreferrer\">x</a>"},
      {"<b title=\"&copy;&copy &copy\">x</b>", "<b title=\"\u00A9\u00A9 \u00A9\">x</b>"},
  });
}

TEST(Tokenizer, InputStreamPreprocessing) {
  ExpectAll({
      {"a\r\nb\rc\n", "a\nb\nc\n"},
  });
  using std::string_literals::operator""s;
  EXPECT_EQ(Clean("a\0b<b title=\"\0\">c</b>"s), "ab<b title=\"\uFFFD\">c</b>");
  // Invalid UTF-8: each maximal bad subpart one U+FFFD.
  EXPECT_EQ(Clean("a\xC3\x28 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xFF"),
            "a\uFFFD( \uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD \uFFFD");
  EXPECT_EQ(Clean("\xF0\x9F\x98\x80\xC3\xA9"), "\U0001F600\u00E9");
  using msgview::html::NormalPrefix;
  EXPECT_EQ(NormalPrefix("ab\xC3\xA9\xF0\x9F\x98\x80"), 8U);
  EXPECT_EQ(NormalPrefix("ab\rc"), 2U);
  EXPECT_EQ(NormalPrefix("ab\xC3"), 2U);
  EXPECT_EQ(NormalPrefix("ab\xE0\x80\x80"), 2U);  // overlong
  EXPECT_EQ(NormalPrefix("a\xF4\x8F\xBF\xBF\xF4\x90\x80\x80"), 5U);
}

TEST(Tokenizer, NumericReferenceReplacements) {
  using msgview::html::NumericReference;
  EXPECT_EQ(NumericReference(0), 0xFFFDU);
  EXPECT_EQ(NumericReference(0xDFFF), 0xFFFDU);
  EXPECT_EQ(NumericReference(0x110000), 0xFFFDU);
  EXPECT_EQ(NumericReference(0x80), 0x20ACU);
  EXPECT_EQ(NumericReference(0x8D), 0x8DU);  // no Windows-1252 character there
  EXPECT_EQ(NumericReference(0x9F), 0x178U);
  EXPECT_EQ(NumericReference(0x10FFFF), 0x10FFFFU);
}

TEST(Tokenizer, NamedReferenceTableIsSortedAndMatchesTheLongestName) {
  using msgview::html::kNamedReferenceCount;
  using msgview::html::kNamedReferences;
  EXPECT_EQ(kNamedReferenceCount, 2231U);
  for (std::size_t i = 1; i < kNamedReferenceCount; ++i) {
    ASSERT_LT(std::string_view(kNamedReferences[i - 1].name),
              std::string_view(kNamedReferences[i].name));
  }
  std::size_t length = 0;
  const auto *found = msgview::html::MatchNamedReference("notinva;x", &length);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(length, 8U);
  found = msgview::html::MatchNamedReference("notinvz", &length);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(length, 3U);  // "not"
  EXPECT_EQ(msgview::html::MatchNamedReference("zzz;", &length), nullptr);
}

// Every name of the table found as itself, and followed by a byte no name
// has there: the search's comparisons agree with the table's order at
// every step.
TEST(Tokenizer, EveryNamedReferenceIsFound) {
  using msgview::html::kNamedReferenceCount;
  using msgview::html::kNamedReferences;
  for (std::size_t i = 0; i < kNamedReferenceCount; ++i) {
    const std::string name = kNamedReferences[i].name;
    std::size_t length = 0;
    ASSERT_EQ(msgview::html::MatchNamedReference(name, &length), &kNamedReferences[i]) << name;
    EXPECT_EQ(length, name.size());
    ASSERT_EQ(msgview::html::MatchNamedReference(name + "=", &length), &kNamedReferences[i])
        << name;
    EXPECT_EQ(length, name.size());
  }
}

TEST(Tokenizer, TextComesInBoundedChunks) {
  const std::string input = msgview::html::NormalizeInput(std::string(200000, 'x') + "<b>");
  msgview::html::Tokenizer tokenizer(input, 1024, 1024);
  std::size_t text = 0;
  while (true) {
    const auto &token = tokenizer.Next();
    if (token.kind != msgview::html::TokenKind::kText) {
      EXPECT_EQ(token.kind, msgview::html::TokenKind::kStartTag);
      EXPECT_EQ(token.name, "b");
      break;
    }
    EXPECT_LE(token.text.size(), msgview::html::Tokenizer::kTextChunk);
    text += token.text.size();
  }
  EXPECT_EQ(text, 200000U);
  EXPECT_EQ(tokenizer.Next().kind, msgview::html::TokenKind::kEnd);
  EXPECT_EQ(tokenizer.Next().kind, msgview::html::TokenKind::kEnd);
}

}  // namespace
