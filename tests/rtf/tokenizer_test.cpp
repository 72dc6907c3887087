// The RTF tokenizer's tokens, and the keyword rows its words come with. A
// word is read eight bytes at a time when 16 bytes follow its backslash and
// byte by byte otherwise: every case is read both ways (alone, short, and
// with a long tail after it) and must give the same tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rtf/keywords.h"
#include "rtf/tokenizer.h"

namespace msgview::rtf {
namespace {

std::vector<Token> Tokens(std::string_view rtf) {
  std::vector<Token> tokens;
  Tokenizer tokenizer(rtf);
  for (Token token = tokenizer.Next(); token.kind != TokenKind::kEnd; token = tokenizer.Next()) {
    tokens.push_back(token);
  }
  return tokens;
}

// A token as text, every field that its kind gives.
std::string Describe(const Token &token) {
  switch (token.kind) {
    case TokenKind::kEnd:
      return "end";
    case TokenKind::kGroupOpen:
      return "{";
    case TokenKind::kGroupClose:
      return "}";
    case TokenKind::kWord:
      return "word " + std::string(token.name) +
             (token.has_param ? " " + std::to_string(token.param) : std::string()) + " row " +
             std::string(token.keyword->name);
    case TokenKind::kSymbol:
      return std::string("symbol ") + token.symbol;
    case TokenKind::kHex:
      return "hex " + std::to_string(token.byte);
    case TokenKind::kBadHex:
      return "bad hex";
    case TokenKind::kBin:
      return "bin " + std::string(token.text) + (token.cut ? " cut" : "");
    case TokenKind::kText:
      return "text " + std::string(token.text);
  }
  return "?";
}

std::vector<std::string> Described(std::string_view rtf) {
  std::vector<std::string> out;
  for (const Token &token : Tokens(rtf)) out.push_back(Describe(token));
  return out;
}

// The tokens of `rtf` alone, checked to be those it gives with a long tail
// after it (a group, so that nothing of `rtf` reads on into the tail).
std::vector<std::string> BothWays(const std::string &rtf) {
  std::vector<std::string> alone = Described(rtf);
  std::vector<std::string> tailed = Described(rtf + "{}" + std::string(40, 'x'));
  EXPECT_EQ(tailed.size(), alone.size() + 3) << rtf;
  if (tailed.size() >= 3) tailed.resize(tailed.size() - 3);
  EXPECT_EQ(tailed, alone) << rtf;
  return alone;
}

struct Case {
  std::string rtf;
  std::vector<std::string> tokens;
};

TEST(Tokenizer, TokensOfEachKind) {
  const std::vector<Case> cases = {
      {"{\\htmlrtf0 x}", {"{", "word htmlrtf 0 row htmlrtf", "text x", "}"}},
      {"\\par\\pard", {"word par row par", "word pard row pard"}},
      {"\\fs20  two", {"word fs 20 row fs", "text  two"}},
      {"\\u-10179?", {"word u -10179 row u", "text ?"}},
      {"\\f-x", {"word f row f", "text -x"}},
      {"\\f- 1", {"word f row f", "text - 1"}},
      {"\\Par \\pars \\pa", {"word Par row ", "word pars row ", "word pa row "}},
      {"a\r\nb\n\r\rc", {"text a", "text b", "text c"}},
      {"\\\r\nx\\\n", {"word par row par", "text x", "word par row par"}},
      {"\\'e9\\'E9\\'g0", {"hex 233", "hex 233", "bad hex", "text g0"}},
      {"\\'e", {"bad hex", "text e"}},
      {"\\*\\~\\{\\}\\\\", {"symbol *", "symbol ~", "symbol {", "symbol }", "symbol \\"}},
      {"\\bin3 abcde", {"bin abc", "text de"}},
      {"\\bin0 ab", {"bin ", "text ab"}},
      {"\\bin-1 ab", {"bin ", "text ab"}},
      {"\\bin ab", {"bin ", "text ab"}},
      {"\\binx", {"word binx row "}},
      {"\\", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(BothWays(c.rtf), c.tokens) << c.rtf;
}

TEST(Tokenizer, BinTakesAtMostTheBytesThereAre) {
  EXPECT_EQ(Described("\\bin10 abc"), std::vector<std::string>{"bin abc cut"});
  EXPECT_EQ(Described("\\bin2147483647"), std::vector<std::string>{"bin  cut"});
}

TEST(Tokenizer, ParametersKeepTheirSignAndSaturate) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"0", 0},
      {"007", 7},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-99999999999999999999", kMin},
  };
  for (const auto &[digits, value] : cases) {
    for (const std::string &rtf : {"\\fs" + digits, "\\fs" + digits + " " + std::string(20, 'x')}) {
      const std::vector<Token> tokens = Tokens(rtf);
      ASSERT_FALSE(tokens.empty()) << rtf;
      EXPECT_TRUE(tokens[0].has_param) << rtf;
      EXPECT_EQ(tokens[0].param, value) << rtf;
    }
  }
}

// Names of every length up to past the longest kept, ended by each kind of
// byte next to the letters: the name is the letters, and no more.
TEST(Tokenizer, ANameIsItsLettersWhateverEndsIt) {
  // The letters at the ends of each range first, where a test of the range
  // would go wrong.
  const std::string letters = "zaZAyYbBmMnNxXcCoOwWdDpPvVeEqQuUfFrR";
  const std::string stops = std::string("@[`{} 0-\\;\x7F\x80\xC1\xDA\xE1\xFA", 15) + '\0';
  for (std::size_t length = 1; length <= kMaxWordLength + 2; ++length) {
    const std::string name = letters.substr(0, length);
    for (const char stop : stops) {
      const std::string rtf = "\\" + name + stop;
      const std::vector<std::string> tokens = BothWays(rtf);
      ASSERT_FALSE(tokens.empty()) << rtf;
      const std::string shown = length <= kMaxWordLength ? name : "";
      EXPECT_TRUE(tokens[0].starts_with("word " + shown + " ")) << rtf << ": " << tokens[0];
    }
  }
}

// A text run says whether it is all ASCII: never when a byte of it is 0x80
// or more, and (with SSE2, where the run's end and its bytes are found in
// the same blocks) always when none is. Runs of every length to past two
// blocks, a high byte at each place or none, ended by each stop byte or by
// the end of the input, with high bytes after the stop or not.
TEST(Tokenizer, ATextRunKnowsWhetherItIsAscii) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t high = 0; high <= length; ++high) {  // `length`: none
      std::string run(length, 'a');
      if (high < length) run[high] = '\xE9';
      for (const std::string_view stop : {"", "{", "}", "\\par", "\r\n"}) {
        for (const std::string_view tail :
             {"", "xxxxxxxxxxxxxxxxxxxx", "\xE9\xE9xxxxxxxxxxxxxxxxxx"}) {
          const std::string rtf = "{" + run + std::string(stop) + std::string(tail);
          const std::string text = stop.empty() ? run + std::string(tail) : run;
          const bool ascii = text.find('\xE9') == std::string::npos;
          const std::vector<Token> tokens = Tokens(rtf);
          ASSERT_GE(tokens.size(), 2u) << rtf;
          ASSERT_EQ(tokens[1].kind, TokenKind::kText) << rtf;
          EXPECT_EQ(tokens[1].text, text) << rtf;
          if (!ascii) {
            EXPECT_FALSE(tokens[1].ascii) << rtf;
          }
#if defined(__SSE2__)
          if (ascii) {
            EXPECT_TRUE(tokens[1].ascii) << rtf;
          }
#endif
        }
      }
    }
  }
}

// The rows that words find, of each length the packed lookup handles (one
// and two words, the longest) and past it, and names near them.
TEST(Tokenizer, WordsComeWithTheirKeywordRows) {
  const std::vector<std::pair<std::string, Kw>> cases = {
      {"b", Kw::kBold},
      {"cf", Kw::kColor},
      {"par", Kw::kPar},
      {"deff", Kw::kDefaultFont},
      {"htmlrtf", Kw::kHtmlRtf},
      {"htmltag", Kw::kHtmlTag},
      {"fromhtml", Kw::kFromHtml},
      {"colortbl", Kw::kColorTable},
      {"highlight", Kw::kHighlight},
      {"nosupersub", Kw::kNoSuperSub},
      {"latentstyles", Kw::kSkipDestination},
      {"listoverridetable", Kw::kSkipDestination},
      {"colorschememapping", Kw::kSkipDestination},
      {"fromhtm", Kw::kUnknown},
      {"fromhtmlx", Kw::kUnknown},
      {"htmlrtff", Kw::kUnknown},
      {"HTMLRTF", Kw::kUnknown},
      {"colorschememappin", Kw::kUnknown},
      {"colorschememappings", Kw::kUnknown},
      {"abcdefghijklmnop", Kw::kUnknown},
  };
  for (const auto &[name, kind] : cases) {
    EXPECT_EQ(LookupKeyword(name).kind, kind) << name;
    for (const std::string &rtf : {"\\" + name, "\\" + name + "1 " + std::string(20, 'x')}) {
      const std::vector<Token> tokens = Tokens(rtf);
      ASSERT_FALSE(tokens.empty()) << rtf;
      EXPECT_EQ(tokens[0].keyword->kind, kind) << rtf;
      EXPECT_EQ(tokens[0].keyword, &LookupKeyword(name)) << rtf;
    }
  }
  EXPECT_EQ(&LookupKeyword(""), &kUnknownKeyword);
  EXPECT_EQ(LookupKeyword("tab").kind, Kw::kTab);
  EXPECT_EQ(LookupKeyword("emdash").code, U'\u2014');
}

}  // namespace
}  // namespace msgview::rtf
