// encapsulation_fuzz: arbitrary bytes as RTF through Classify and
// DeEncapsulate, as they are and behind a \fromhtml1 or \fromtext header.
// Checks: the output is well-formed UTF-8, within the bound it was given
// (plus the one decoded chunk a token may add), and the kind is Classify's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checks.h"
#include "rtf/encapsulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace msgview::rtf;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const std::string inputs[] = {std::string(bytes),
                                "{\\rtf1\\ansi\\fromhtml1 " + std::string(bytes),
                                "{\\rtf1\\ansi\\ansicpg932\\fromtext " + std::string(bytes)};
  for (const std::string &rtf : inputs) {
    Limits limits;
    limits.output = 4096;
    limits.depth = 64;
    const Converted out = DeEncapsulate(rtf, limits);
    rtf_fuzz::CheckUtf8(out.text);
    if (out.text.size() > limits.output + 4 * 4096) std::abort();
    if (out.kind != Classify(rtf)) std::abort();
    rtf_fuzz::CheckUtf8(DeEncapsulate(rtf).text);
  }
  return 0;
}
