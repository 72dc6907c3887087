// The shown form of a file name: every byte sequence to its one text.
#include "printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgview::cli {
namespace {

TEST(ShownName, Table) {
  struct Case {
    const char *what;
    std::string name;
    std::string shown;
  };
  // Each row holds a label, the raw name and the text expected for it. In the lead byte row, E2
  // opens a three-byte sequence that z cannot continue, so E2 and 82 are escaped one by one and z
  // stays. The control row passes its length, 5, because a literal taken as a C string would end
  // at its leading zero byte.
  const std::vector<Case> cases = {
      {"plain", "mail/a b.msg", "mail/a b.msg"},
      {"empty", "", ""},
      {"UTF-8 of two, three and four bytes", "\xC3\xBF\xE2\x82\xAC\xF0\x9F\x93\xA7",
       "\xC3\xBF\xE2\x82\xAC\xF0\x9F\x93\xA7"},
      {"a byte that is not UTF-8", "a\xFF", "a\\xff"},
      {"Latin-1", "caf\xE9.msg", "caf\\xe9.msg"},
      {"a sequence cut short", "a\xC3", "a\\xc3"},
      {"a lead byte before ASCII", "\xE2\x82z", "\\xe2\\x82z"},
      {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"backslash", "a\\b", "a\\\\b"},
      {"backslash before x", "\\xff", "\\\\xff"},
      {"C0 controls and DEL", std::string("\0\t\n\x1b\x7f", 5), "\\x00\\x09\\x0a\\x1b\\x7f"},
      {"C1 control, its two bytes", "\xC2\x85\xC2\x9B", "\\xc2\\x85\\xc2\\x9b"},
      {"first letter after C1", "\xC2\xA0", "\xC2\xA0"},
      {"quotes stay", "\"q\" 'r'", "\"q\" 'r'"},
  };
  // The label is printed on a mismatch, and the loop still goes on to the later rows.
  for (const Case &c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.what;
}

}  // namespace
}  // namespace msgview::cli
