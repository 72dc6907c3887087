// The byte scan both tokenizers stop at (viewer/src/byte_scan.h): every
// way of reading it (a byte, a word or a block at a time) finds the first
// stop byte a plain loop finds, wherever it lies in a block and whatever
// comes before and after it.
#include "byte_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using msgview::byte_scan::FindByWords;
using msgview::byte_scan::FindFrom;
#if defined(__SSE2__)
using msgview::byte_scan::FindByBlocks;
#endif

using msgview::byte_scan::kControlBytes;
using msgview::byte_scan::kHighBytes;
using msgview::byte_scan::kNoClass;
constexpr unsigned kBoth = kHighBytes | kControlBytes;

// What each way finds in `text` from every start, with the RTF tokenizer's
// stops, with NormalPrefix's (not ASCII, or CR) and with json's (a control,
// not ASCII, '"', '\\' or DEL).
void ExpectAllAgree(const std::string &text) {
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const char *data = text.data();
    const std::size_t size = text.size();
    const std::size_t rtf = FindFrom<kNoClass, '{', '}', '\\', '\r', '\n'>(data, from, size);
    const std::size_t high = FindFrom<kHighBytes, '\r'>(data, from, size);
    const std::size_t json = FindFrom<kBoth, '"', '\\', '\x7F'>(data, from, size);
    EXPECT_EQ((FindByWords<kNoClass, '{', '}', '\\', '\r', '\n'>(data, from, size)), rtf)
        << "from " << from << " in " << text.size() << " bytes";
    EXPECT_EQ((FindByWords<kHighBytes, '\r'>(data, from, size)), high) << "from " << from;
    EXPECT_EQ((FindByWords<kBoth, '"', '\\', '\x7F'>(data, from, size)), json) << "from " << from;
#if defined(__SSE2__)
    EXPECT_EQ((FindByBlocks<kNoClass, '{', '}', '\\', '\r', '\n'>(data, from, size)), rtf)
        << "from " << from << " in " << text.size() << " bytes";
    EXPECT_EQ((FindByBlocks<kHighBytes, '\r'>(data, from, size)), high) << "from " << from;
    EXPECT_EQ((FindByBlocks<kBoth, '"', '\\', '\x7F'>(data, from, size)), json) << "from " << from;
#endif
    EXPECT_EQ((msgview::FindAnyOf<'{', '}', '\\', '\r', '\n'>(data, from, size)), rtf);
    EXPECT_EQ((msgview::FindHighOrAnyOf<'\r'>(data, from, size)), high);
    EXPECT_EQ((msgview::FindControlHighOrAnyOf<'"', '\\', '\x7F'>(data, from, size)), json);
  }
}

TEST(ByteScan, EveryWayFindsTheFirstStop) {
  // A stop (or a high byte) at each place of 40 plain bytes, and none.
  for (const char stop : {'{', '}', '\\', '\r', '\n', '\x80', '\xFF', '"', '\x7F', '\0', '\x1F'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = stop;
      ExpectAllAgree(text);
    }
  }
  ExpectAllAgree(std::string(40, 'a'));
  ExpectAllAgree("");
  // Bytes next to the stops, which a word's carries must not mistake for
  // one: the byte before and after each, and the edges of the classes
  // (0x1F and 0x20, 0x7F and 0x80).
  static constexpr char kNeighbours[] = "zz|[]~]|\x7F\x01\0\x0C\x0E z !#[]\x7E\x20";
  ExpectAllAgree(std::string(kNeighbours, sizeof kNeighbours - 1) + std::string(20, 'b') + "{");
  // Two stops in one block: the first counts.
  ExpectAllAgree(std::string(5, 'c') + "}" + std::string(3, 'c') + "\\" + std::string(30, 'c'));
}

}  // namespace
