// Text for the benchmarks: what a message body looks like to the character
// loop. Words and punctuation, CR LF line ends, some tabs and some bytes
// outside 0x20..0x7F (Latin-1 letters, a form feed, a stray LF), from a fixed
// seed so that every run sees the same bytes.
#ifndef MSGFILTER_BENCH_BENCH_TEXT_H
#define MSGFILTER_BENCH_BENCH_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// `size` bytes of body text.
std::string BodyText(std::size_t size, std::uint32_t seed = 1);

// How the character loop classifies the bytes of `text`, counted the way a
// plain loop over one block does it (a CR consumes the byte after it).
struct TextCounts {
  std::uint64_t chars = 0;
  std::uint64_t tabs = 0;
  std::uint64_t breaks = 0;
};
TextCounts CountText(const std::string &text);

}  // namespace bench

#endif
