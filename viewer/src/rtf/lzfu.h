// The stored RTF body (property 0x1009, "__substg1.0_10090102"): a 16-byte
// header, then the RTF compressed ("LZFu") or stored as it is ("MELA").
//
// Header, little-endian: COMPSIZE (the stored length - 4), RAWSIZE (the RTF's
// length: a hint only), COMPTYPE, CRC (of the bytes after the header; 0 for
// MELA). Compressed data is a run of control bytes, each followed by eight
// items (least significant bit first): 0 a literal byte, 1 a big-endian
// 16-bit reference into a 4096-byte ring dictionary (offset: top 12 bits,
// length: low 4 bits + 2). The dictionary starts with the format's 207-byte
// preload; a reference whose offset is the write position ends the data.
//
// Nothing is allocated from RAWSIZE alone: the output never grows past the
// caller's limit, and its reserve is bounded by what the compressed bytes can
// give (8 bytes of output per byte of input at most). Time is linear in the
// output, which is at most 8.5 times the input.
#ifndef MSGVIEW_RTF_LZFU_H
#define MSGVIEW_RTF_LZFU_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgview::rtf {

enum class DecompressStatus : std::uint8_t {
  kOk,
  kBadHeader,  // shorter than a header, or an unknown COMPTYPE: no text
  kBadCrc,     // the text is all there, but its CRC does not match
  kTruncated,  // the stream ends before COMPSIZE, RAWSIZE or the end marker
  kOverLimit,  // the text would pass the caller's limit; cut there
};

struct Decompressed {
  DecompressStatus status = DecompressStatus::kOk;
  // The RTF, as far as it could be read (empty for kBadHeader).
  std::string text;
  // Empty for kOk; else one line for the user, e.g. "compressed RTF: CRC
  // 0x12345678 does not match the data's 0x9abcdef0".
  std::string notice;
};

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
inline constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"

// The stored bytes to the RTF, at most `limit` bytes of it. The text stops at
// RAWSIZE when the data gives more (writers pad the last run), and at the
// end marker; a stream damaged part-way keeps what came before the damage.
Decompressed Decompress(std::string_view stored, std::size_t limit);

// The format's CRC-32 (reflected, polynomial 0xEDB88320, initial value 0, no
// final XOR), continued from `crc`.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace msgview::rtf

#endif
