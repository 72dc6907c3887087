// The sanitizer's hashed lists of names (viewer/src/html/name_table.h):
// each name is found at its index, and a name that differs from one by a
// byte, its length or its case is not.
#include "html/name_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using msgview::html::NameTable;

// Names whose length and first, middle and last bytes agree hash alike.
constexpr std::array<std::string_view, 10> kNames = {
    "h1", "h2", "pnlcltr", "pnucltr", "td", "th", "table", "a", "blockquote", "nth-last-of-type"};
constexpr NameTable kTable(kNames);

TEST(NameTable, EachNameAtItsIndexAndNoOther) {
  for (std::size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(kTable.Find(kNames[i]), i) << kNames[i];
  const std::array<std::string_view, 12> absents = {
      "",    "h",    "h3", "H1",         "pnlcltrx",        "pnxcltr",
      "tda", "tabl", "b",  "blockquotE", "nth-last-of-typ", std::string_view("td\0", 3)};
  for (const std::string_view absent : absents) {
    EXPECT_FALSE(kTable.Contains(absent)) << absent;
    EXPECT_EQ(kTable.Find(absent), kTable.kNotFound) << absent;
  }
}

TEST(NameTable, AFullerTableStillFindsAll) {
  // 33 names in 128 slots, many of one length: probing runs past each other.
  std::array<std::string, 33> owned;
  std::array<std::string_view, 33> names;
  for (std::size_t i = 0; i < owned.size(); ++i) {
    owned[i] = "x" + std::to_string(i % 10) + std::string(i / 10, 'y') + "z";
    names[i] = owned[i];
  }
  const NameTable table(names);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table.Find(names[i]), i) << names[i];
  EXPECT_FALSE(table.Contains("x0yyyyz"));
  EXPECT_FALSE(table.Contains("x0z "));
}

}  // namespace
