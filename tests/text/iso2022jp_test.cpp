// ISO-2022-JP: escape sequences switch the set, JIS X 0208 pairs decode
// through the 932 table, cut sequences wait or give U+FFFD at the end.
#include "codepages/iso2022jp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using msgfilter::codepages::DecodedChar;
using msgfilter::codepages::DecodeIso2022Jp;
using msgfilter::codepages::Iso2022JpState;

std::string Bytes(const char *hex) {
  std::string out;
  for (const char *p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  }
  return out;
}

// Decodes all of `bytes`, `block` bytes at a time with the cut sequence
// carried, as a reader of 2048-byte blocks does.
std::u16string DecodeAll(const std::string &bytes, size_t block) {
  Iso2022JpState state;
  std::u16string out;
  std::string pending;
  for (size_t at = 0; at <= bytes.size(); at += block) {
    pending += bytes.substr(at, block);
    const bool end = at + block >= bytes.size();
    size_t i = 0;
    while (i < pending.size()) {
      const auto *p = reinterpret_cast<const uint8_t *>(pending.data()) + i;
      const DecodedChar c = DecodeIso2022Jp(state, p, pending.size() - i, end);
      if (c.consumed == 0) break;
      for (int k = 0; k < c.units; ++k) out += static_cast<char16_t>(c.unit[k]);
      i += c.consumed;
    }
    pending.erase(0, i);
    if (end) break;
  }
  return out;
}

TEST(Iso2022Jp, DecodesEachSetWholeAndInPieces) {
  struct Case {
    const char *hex;
    std::u16string text;
  };
  const Case cases[] = {
      {"1b2442467c4b5c386c244e2561213c256b1b2842", u"日本語のメール"},
      {"1b2849364036451b2842", u"ｶﾀｶﾅ"},
      {"6162631b284a5c1b2842", u"abc¥"},
      {"1b2442467c0a41", u"日\nA"},   // a line end returns to ASCII
      {"1b2442467c", u"日"},          // no escape back at the end
      {"1b2442467c4b", u"日\uFFFD"},  // a pair cut by the end of the text
      {"1b2458", u"\uFFFD$X"},        // an escape it does not know
      {"1b2842ff21", u"\uFFFD!"},     // 8-bit bytes never decode
  };
  for (const Case &c : cases) {
    const std::string bytes = Bytes(c.hex);
    for (size_t block : {bytes.size(), size_t{1}, size_t{2}, size_t{3}}) {
      EXPECT_EQ(DecodeAll(bytes, block), c.text) << c.hex << " in blocks of " << block;
    }
  }
}

}  // namespace
