// lzfu_fuzz: arbitrary bytes as a stored RTF body through Decompress. Checks
// what it promises: never more text than the limit or than RAWSIZE; no text
// for a bad header; an ok stream's CRC is its data's; and the same stream
// under a limit of exactly its text gives that text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf/lzfu.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

std::uint32_t Le32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace msgview::rtf;
  const std::string_view stored(reinterpret_cast<const char *>(data), size);
  const Decompressed out = Decompress(stored, kLimit);
  if (out.text.size() > kLimit) std::abort();
  if ((out.status == DecompressStatus::kOk) != out.notice.empty()) std::abort();
  if (out.status == DecompressStatus::kBadHeader) {
    if (!out.text.empty()) std::abort();
    return 0;
  }
  if (out.text.size() > Le32(data + 4)) std::abort();
  if (out.status == DecompressStatus::kOk) {
    const std::uint32_t type = Le32(data + 8);
    const std::size_t claimed = static_cast<std::size_t>(Le32(data)) + 4 - kHeaderSize;
    if (type == kCompressed && Crc32(stored.substr(kHeaderSize, claimed)) != Le32(data + 12)) {
      std::abort();
    }
    const Decompressed again = Decompress(stored, out.text.size());
    if (again.text != out.text) std::abort();
  }
  return 0;
}
