// The keys the reader orders and finds names by: four ASCII units are
// upper-cased at once, so every unit at every position of every length is
// checked against the upper case of one unit; names asked for in UTF-8 give
// the units they encode; and the keys order names as msgunicode does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <msgunicode/names.h>

#include "../../cfb/src/layout.h"
#include "../../cfb/src/names.h"

namespace {

using cfb::detail::Key;
using msgunicode::UpperUnit;

// A directory entry whose name is `units` (a zero unit ends it early), with
// the length field counting the terminator as writers set it.
std::array<std::uint8_t, cfb::layout::kDirEntrySize> Entry(const std::u16string &units) {
  std::array<std::uint8_t, cfb::layout::kDirEntrySize> entry{};
  for (std::size_t i = 0; i < units.size(); ++i) {
    entry[cfb::layout::kDirEntryName + 2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    entry[cfb::layout::kDirEntryName + 2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  const std::size_t length = std::min<std::size_t>(2 * (units.size() + 1), 64);
  entry[cfb::layout::kDirEntryNameLength] = static_cast<std::uint8_t>(length);
  return entry;
}

// The key one unit at a time, up to the first zero unit.
std::u16string Expected(const std::u16string &units) {
  std::u16string key;
  for (char16_t c : units) {
    if (c == 0) break;
    key += static_cast<char16_t>(UpperUnit(c));
  }
  return key;
}

std::u16string KeyText(const Key &key) { return std::u16string(key.units, key.units + key.length); }

TEST(Names, EntryKeysUpperCaseEveryUnitAtEveryPosition) {
  // Around the letters' bounds, Latin-1 letters, letters beyond (two that
  // upper-case to ASCII), the units UpperUnit leaves alone, and zero, which
  // ends a name.
  const char16_t probes[] = {0,     1,     '0',   '@',    'A',    'Z',    '[',    '_',   '`',
                             'a',   'm',   'z',   '{',    0x7F,   0x80,   0xB5,   0xD7,  0xDF,
                             0xE0,  0xF7,  0xFE,  0xFF,   0x100,  0x131,  0x161,  0x178, 0x17F,
                             0x3B1, 0x3C2, 0x451, 0x4E2D, 0xD800, 0xDC00, 0xFF41, 0xFFFF};
  for (std::size_t length = 1; length <= cfb::layout::kMaxNameUnits - 1; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char16_t probe : probes) {
        std::u16string units(length, u'b');
        units[at] = probe;
        Key key;
        const auto entry = Entry(units);
        cfb::detail::EntryKey(entry.data(), &key);
        ASSERT_EQ(KeyText(key), Expected(units))
            << "length " << length << ", unit " << static_cast<unsigned>(probe) << " at " << at;
      }
    }
  }
}

TEST(Names, QueryKeysUpperCaseEveryByteAtEveryPosition) {
  for (std::size_t length = 1; length <= cfb::layout::kMaxNameUnits; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        std::string name(length, 'q');
        name[at] = static_cast<char>(byte);
        Key key;
        ASSERT_TRUE(cfb::detail::QueryKey(name, &key));
        // A lone byte from 0x80 on is no UTF-8: a Latin-1 character.
        std::u16string expected;
        for (char c : name)
          expected += static_cast<char16_t>(UpperUnit(static_cast<unsigned char>(c)));
        ASSERT_EQ(KeyText(key), expected)
            << "length " << length << ", byte " << byte << " at " << at;
      }
    }
  }
}

TEST(Names, KeysOrderByLengthThenByTheFirstUnitThatDiffers) {
  auto key = [](const std::u16string &units) {
    Key k;
    k.length = units.size();
    std::copy(units.begin(), units.end(), k.units);
    return k;
  };
  for (std::size_t length = 1; length <= cfb::layout::kMaxNameUnits; ++length) {
    const std::u16string base(length, u'M');
    EXPECT_EQ(cfb::detail::CompareKeys(key(base), key(base)), 0);
    for (std::size_t at = 0; at < length; ++at) {
      // A smaller unit at `at`, with larger units after it that must not count.
      std::u16string low = base;
      low[at] = u'L';
      for (std::size_t after = at + 1; after < length; ++after) low[after] = u'Z';
      EXPECT_LT(cfb::detail::CompareKeys(key(low), key(base)), 0) << length << " " << at;
      EXPECT_GT(cfb::detail::CompareKeys(key(base), key(low)), 0) << length << " " << at;
    }
    if (length < cfb::layout::kMaxNameUnits) {
      EXPECT_LT(cfb::detail::CompareKeys(key(std::u16string(length, u'Z')),
                                         key(std::u16string(length + 1, u'A'))),
                0)
          << "a shorter name first";
    }
  }
}

// UTF-8 pieces and the units they stand for: well-formed sequences of each
// length, and ill-formed ones, whose every byte is a Latin-1 character.
struct Piece {
  const char *utf8;
  std::u16string units;
};
const Piece kPieces[] = {
    {"\xC3\xA9", u"\u00E9"},                            // é
    {"\xC4\xB1", u"\u0131"},                            // dotless i, upper case I
    {"\xC5\xBF", u"\u017F"},                            // long s, upper case S
    {"\xD0\xB4", u"\u0434"},                            // Cyrillic de
    {"\xE2\x82\xAC", u"\u20AC"},                        // euro sign
    {"\xEF\xBD\x81", u"\uFF41"},                        // fullwidth a
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},              // U+1F600, a surrogate pair
    {"\xF0\x90\x90\xA8", u"\xD801\xDC28"},              // U+10428, no upper case by units
    {"\xC0\x80", u"\u00C0\u0080"},                      // overlong
    {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},            // a surrogate's code point
    {"\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},  // past U+10FFFF
    {"\xE2\x82", u"\u00E2\u0082"},                      // cut short by the next byte
    {"\xA9", u"\u00A9"},                                // a stray continuation byte
};

std::u16string Upper(const std::u16string &units) {
  std::u16string upper;
  for (char16_t c : units) upper += static_cast<char16_t>(UpperUnit(c));
  return upper;
}

TEST(Names, QueryKeysAreTheUpperCasedUnitsOfUtf8AtEveryPosition) {
  for (const Piece &piece : kPieces) {
    SCOPED_TRACE(piece.utf8);
    for (std::size_t length = piece.units.size(); length <= cfb::layout::kMaxNameUnits + 1;
         ++length) {
      const std::size_t fill = length - piece.units.size();
      for (std::size_t at = 0; at <= fill; ++at) {
        const std::string name = std::string(at, 'q') + piece.utf8 + std::string(fill - at, 'q');
        const std::u16string units =
            std::u16string(at, u'q') + piece.units + std::u16string(fill - at, u'q');
        Key key;
        const bool taken = cfb::detail::QueryKey(name, &key);
        ASSERT_EQ(taken, length <= cfb::layout::kMaxNameUnits) << length << " units";
        if (taken) {
          ASSERT_EQ(KeyText(key), Upper(units)) << "at " << at << " of " << length;
        }
      }
    }
  }
  Key key;
  EXPECT_FALSE(cfb::detail::QueryKey("", &key));
}

// A name that a storage lists, in UTF-8, finds its entry again, in any
// case: the entry's key and the key of its listed name are the same.
TEST(Names, AnEntrysUtf8NameGivesItsKey) {
  const std::u16string names[] = {
      u"__substg1.0_0037001F", u"\u00C9t\u00E9", u"\u0394\u03B5\u03BB\u03C4\u03B1",
      u"\u4E2D\u6587",         u"\xD83D\xDE00x", u"\u00FF\u00B5\u00DF",
      u"\u0131\u017F",         u"\uFF21\uFF41",  std::u16string(31, u'\u00E9'),
  };
  for (const std::u16string &units : names) {
    const auto entry = Entry(units);
    const std::string utf8 = cfb::detail::EntryNameUtf8(entry.data());
    SCOPED_TRACE(utf8);
    EXPECT_EQ(utf8, msgunicode::Utf16ToUtf8(units));
    Key listed;
    Key stored;
    ASSERT_TRUE(cfb::detail::QueryKey(utf8, &listed));
    cfb::detail::EntryKey(entry.data(), &stored);
    EXPECT_EQ(KeyText(listed), KeyText(stored));
  }
}

// The keys order names as msgunicode::CompareNames orders them.
TEST(Names, KeysOrderNamesAsTheSharedRuleDoes) {
  const char *const names[] = {
      "a",
      "B",
      "_",
      "\xC3\xA9",
      "\xC3\x89",
      "\xE9",
      "\xC4\xB1",
      "i",
      "I",
      "s",
      "\xC5\xBF",
      "ab",
      "AB",
      "\xC3\x9F",
      "SS",
      "\xF0\x9F\x98\x80",
      "\xEF\xBD\x81",
      "\xEF\xBC\xA1",
      "__substg1.0_0037001E",
      "__SUBSTG1.0_0037001F",
      "\xC3\xA9t\xC3\xA9",
  };
  for (const char *a : names) {
    for (const char *b : names) {
      Key ka;
      Key kb;
      ASSERT_TRUE(cfb::detail::QueryKey(a, &ka));
      ASSERT_TRUE(cfb::detail::QueryKey(b, &kb));
      const int keys = cfb::detail::CompareKeys(ka, kb);
      const int rule = msgunicode::CompareNames(a, b);
      EXPECT_EQ((keys > 0) - (keys < 0), (rule > 0) - (rule < 0)) << a << " vs " << b;
    }
  }
}

}  // namespace
