// UTF-16LE streams as UTF-8 (Utf8OfUtf16): the transport headers and the
// other wide parts json and eml read. ASCII goes eight units at a time, so
// every unit that is not ASCII is tried at every place in a block of eight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgunicode/utf8.h"
#include "render/escape.h"

namespace {

std::string Le(const std::u16string &units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(Utf8OfUtf16Test, ExactBytes) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"Received: from a", "Received: from a"},
      {u"caf\u00E9 au lait, s'il vous pla\u00EEt", "caf\xC3\xA9 au lait, s'il vous pla\xC3\xAEt"},
      // A unit whose high byte alone is set is no ASCII: U+4100, not 'A'.
      {u"abcdefg\u4100", "abcdefg\xE4\x84\x80"},
      {u"abcdefgh\u0080", "abcdefgh\xC2\x80"},
      {u"1234567\U0001F600x", "1234567\xF0\x9F\x98\x80x"},
      // A surrogate without its partner is U+FFFD.
      {u"12345678\xD800", "12345678\xEF\xBF\xBD"},
      {u"12345678\xDC00z", "12345678\xEF\xBF\xBDz"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(msgview::Utf8OfUtf16(Le(c.units)), c.utf8);
  }
  // An odd last byte is dropped.
  EXPECT_EQ(msgview::Utf8OfUtf16(Le(u"abcdefghij") + "k"), "abcdefghij");
}

TEST(Utf8OfUtf16Test, EachUnitAtEachPlaceGivesWhatTheCodecGives) {
  const std::u16string others[] = {u"\u007F", u"\u0080",     u"\u00E9", u"\u0100", u"\u4100",
                                   u"\uFF80", u"\U0001F600", u"\xD83D", u"\xDE00"};
  for (const std::u16string &other : others) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 9}) {
        const std::u16string units =
            std::u16string(before, u'a') + other + std::u16string(after, u'z');
        std::string expected;
        msgunicode::AppendUtf16AsUtf8(&expected, units);
        EXPECT_EQ(msgview::Utf8OfUtf16(Le(units)), expected)
            << "unit " << static_cast<unsigned>(other[0]) << " after " << before;
      }
    }
  }
}

}  // namespace
