// The code-page decoder on arbitrary bytes. The first byte picks the page,
// the second the size of the buffer the stream is decoded through; the rest
// is the stream. Checks what every step promises (1 or 2 units, 1 to 4
// bytes within what is there, a surrogate pair only from UTF-8 and only as a
// pair), that the end of the stream never asks for more, and that decoding
// through the buffer, a cut sequence carried to its front, gives the units
// of the whole stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codepages/codepage.h"

namespace {

using msgfilter::codepages::CodePage;
using msgfilter::codepages::Decode;
using msgfilter::codepages::DecodedChar;

constexpr std::uint32_t kPages[] = {874,   1250,  1251,  1252,  1253,  1254,  1255,  1256,
                                    1257,  1258,  932,   936,   949,   950,   20127, 28591,
                                    28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599,
                                    28600, 28601, 28603, 28604, 28605, 65001};

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckStep(const CodePage &page, const DecodedChar &d, std::size_t available) {
  Check(d.units == 1 || d.units == 2);
  Check(d.consumed >= 1 && d.consumed <= msgfilter::codepages::kMaxSequenceBytes &&
        d.consumed <= available);
  const bool high = d.unit[0] >= 0xD800 && d.unit[0] <= 0xDBFF;
  if (d.units == 2) {
    Check(page.kind == msgfilter::codepages::CodePageKind::kUtf8 && d.consumed == 4 && high &&
          d.unit[1] >= 0xDC00 && d.unit[1] <= 0xDFFF);
  } else {
    Check(d.unit[0] < 0xD800 || d.unit[0] > 0xDFFF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const CodePage *page = msgfilter::codepages::FindCodePage(kPages[data[0] % std::size(kPages)]);
  Check(page != nullptr);
  const std::size_t capacity = msgfilter::codepages::kMaxSequenceBytes + data[1] % 61;
  const std::uint8_t *stream = data + 2;
  const std::size_t length = size - 2;

  std::vector<std::uint16_t> whole;
  for (std::size_t at = 0; at < length;) {
    const DecodedChar d = Decode(*page, stream + at, length - at, true);
    CheckStep(*page, d, length - at);
    whole.insert(whole.end(), d.unit, d.unit + d.units);
    at += d.consumed;
  }

  std::vector<std::uint16_t> buffered;
  std::vector<std::uint8_t> buffer(capacity);
  std::size_t filled = 0;
  std::size_t read = 0;
  while (true) {
    while (filled < capacity && read < length) buffer[filled++] = stream[read++];
    const bool end = read == length;
    std::size_t at = 0;
    while (at < filled) {
      const DecodedChar d = Decode(*page, buffer.data() + at, filled - at, end);
      if (d.units == 0) {
        Check(!end && d.consumed == 0);
        break;
      }
      CheckStep(*page, d, filled - at);
      buffered.insert(buffered.end(), d.unit, d.unit + d.units);
      at += d.consumed;
    }
    if (end) break;
    Check(filled - at < msgfilter::codepages::kMaxSequenceBytes);
    for (std::size_t i = at; i < filled; ++i) buffer[i - at] = buffer[i];
    filled -= at;
  }
  Check(buffered == whole);
  return 0;
}
