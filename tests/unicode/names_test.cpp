// The order of compound-file names: a name of fewer UTF-16 units first, then
// unit by unit after upper-casing; UTF-8 where well formed, Latin-1 bytes
// elsewhere; the ASCII path and the other give the same answers.
#include <msgunicode/names.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using msgunicode::CompareNames;
using msgunicode::SameName;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Names, CompareByUnitsAfterUpperCasingThenByLength) {
  const struct {
    std::string a;
    std::string b;
    int order;  // of a against b
  } cases[] = {
      {"abc", "ABC", 0},
      {"__substg1.0_0037001E", "__SUBSTG1.0_0037001e", 0},
      {"abc", "abd", -1},
      {"abd", "ABC", 1},
      {"zz", "aaa", -1},  // fewer units first, whatever they are
      {"", "", 0},
      {"", "a", -1},
      {"_", "a", 1},                                  // '_' (0x5F) after 'A' (0x41)
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  // été, ÉTÉ
      {"\xE9", "\xC3\x89", 0},                        // a Latin-1 byte é, UTF-8 É
      {"\xE9", "e", 1},
      {"\xC3\xA9", "e", 1},  // one unit each
      {"\xC3\xA9", "ee", -1},
      {"\xC4\xB1", "I", 0},                         // dotless i upper-cases to I
      {"\xC4\xB1", "i", 0},                         //
      {"\xC5\xBF", "S", 0},                         // long s to S
      {"\xC3\x9F", "SS", -1},                       // sharp s stays one unit
      {"\xC3\x9F", "\xC3\x9F", 0},                  //
      {"\xCE\xB4\xCE\xB5", "\xCE\x94\xCE\x95", 0},  // δε, ΔΕ
      {"\xCF\x82", "\xCE\xA3", 0},                  // final sigma, capital sigma
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", 0},          // fullwidth a, A
      {"\xF0\x9F\x98\x80", "ab", 1},                // two units; a pair's units above 'B'
      {"\xF0\x9F\x98\x80", "abc", -1},
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", 1},      // U+10428 is not upper-cased to U+10400
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", 0},  // ill formed: three Latin-1 units
      {"\xEF\xBF\xBF", "\xEF\xBF\xBE", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(Sign(CompareNames(c.a, c.b)), c.order);
    EXPECT_EQ(Sign(CompareNames(c.b, c.a)), -c.order);
    EXPECT_EQ(SameName(c.a, c.b), c.order == 0);
    EXPECT_EQ(SameName(c.b, c.a), c.order == 0);
    EXPECT_EQ(msgunicode::NameLess()(c.a, c.b), c.order < 0);
  }
}

// ASCII names of every length up to past a word of eight, differing at every
// position: the word-at-a-time path against a byte-by-byte one.
TEST(Names, AsciiNamesCompareAsTheirUpperCasedBytesAtEveryPosition) {
  auto upper = [](std::string s) {
    for (char &c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    return s;
  };
  const char probes[] = {'\0', '@', 'A', 'Z', '[', '_', '`', 'a', 'm', 'z', '{', '\x7F'};
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char x : probes) {
        for (char y : probes) {
          std::string a(length, 'm');
          std::string b(length, 'M');
          a[at] = x;
          b[at] = y;
          const int expected = Sign(upper(a).compare(upper(b)));
          ASSERT_EQ(Sign(CompareNames(a, b)), expected) << length << " " << at << " " << x << y;
          // The same with a unit beyond ASCII after them: the other path.
          ASSERT_EQ(Sign(CompareNames(a + "\xC3\xA9", b + "\xC3\x89")), expected);
        }
      }
    }
  }
}

TEST(Names, OrderContainersAsCompoundFilesOrderTheirChildren) {
  std::map<std::string, int, msgunicode::NameLess> children;
  for (const char *name : {"b", "\xC3\xA9", "A", "__properties_version1.0", "\xC3\x89", "ab",
                           "__substg1.0_0037001E"}) {
    children.emplace(name, 0);
  }
  std::vector<std::string> order;
  order.reserve(children.size());
  for (const auto &[name, unused] : children) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "\xC3\xA9", "ab", "__substg1.0_0037001E",
                                             "__properties_version1.0"}))
      << "É is é, kept once";
  EXPECT_NE(children.find(std::string_view("AB")), children.end());
  EXPECT_NE(children.find(std::string_view("\xC3\x89")), children.end());
  EXPECT_NE(children.find(std::string_view("\xE9")), children.end());
}

}  // namespace
