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

// What each way finds in `text` from every start, with the RTF tokenizer's
// stops and with NormalPrefix's (not ASCII, or CR).
void ExpectAllAgree(const std::string &text) {
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const char *data = text.data();
    const std::size_t size = text.size();
    const std::size_t rtf = FindFrom<false, '{', '}', '\\', '\r', '\n'>(data, from, size);
    const std::size_t high = FindFrom<true, '\r'>(data, from, size);
    EXPECT_EQ((FindByWords<false, '{', '}', '\\', '\r', '\n'>(data, from, size)), rtf)
        << "from " << from << " in " << text.size() << " bytes";
    EXPECT_EQ((FindByWords<true, '\r'>(data, from, size)), high) << "from " << from;
#if defined(__SSE2__)
    EXPECT_EQ((FindByBlocks<false, '{', '}', '\\', '\r', '\n'>(data, from, size)), rtf)
        << "from " << from << " in " << text.size() << " bytes";
    EXPECT_EQ((FindByBlocks<true, '\r'>(data, from, size)), high) << "from " << from;
#endif
    EXPECT_EQ((msgview::FindAnyOf<'{', '}', '\\', '\r', '\n'>(data, from, size)), rtf);
    EXPECT_EQ((msgview::FindHighOrAnyOf<'\r'>(data, from, size)), high);
  }
}

TEST(ByteScan, EveryWayFindsTheFirstStop) {
  // A stop (or a high byte) at each place of 40 plain bytes, and none.
  for (const char stop : {'{', '}', '\\', '\r', '\n', '\x80', '\xFF'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = stop;
      ExpectAllAgree(text);
    }
  }
  ExpectAllAgree(std::string(40, 'a'));
  ExpectAllAgree("");
  // Bytes next to the stops, which a word's carries must not mistake for
  // one: the byte before and after each, NUL, 0x7F and 0x01.
  static constexpr char kNeighbours[] = "zz|[]~]|\x7F\x01\0\x0C\x0E z";
  ExpectAllAgree(std::string(kNeighbours, sizeof kNeighbours - 1) + std::string(20, 'b') + "{");
  // Two stops in one block: the first counts.
  ExpectAllAgree(std::string(5, 'c') + "}" + std::string(3, 'c') + "\\" + std::string(30, 'c'));
}

}  // namespace
