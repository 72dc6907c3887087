// The keys the reader orders and finds names by: four ASCII units are
// upper-cased at once, so every unit at every position of every length is
// checked against the upper case of one unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "../../cfb/src/layout.h"
#include "../../cfb/src/names.h"

namespace {

using cfb::detail::Key;
using cfb::detail::UpperOf;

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
    key += static_cast<char16_t>(UpperOf(c));
  }
  return key;
}

std::u16string KeyText(const Key &key) { return std::u16string(key.units, key.units + key.length); }

TEST(Names, EntryKeysUpperCaseEveryUnitAtEveryPosition) {
  // Around the letters' bounds, Latin-1 letters, the units UpperOf leaves
  // alone, and zero, which ends a name.
  const char16_t probes[] = {0,    1,    '0',  '@',   'A',   'Z',   '[',    '_',    '`',
                             'a',  'm',  'z',  '{',   0x7F,  0x80,  0xD7,   0xDF,   0xE0,
                             0xF7, 0xFE, 0xFF, 0x100, 0x161, 0x178, 0x4E2D, 0xD800, 0xFFFF};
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
        std::u16string expected;
        for (char c : name)
          expected += static_cast<char16_t>(UpperOf(static_cast<unsigned char>(c)));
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

}  // namespace
