#include "lzfu.h"

#include <array>
#include <bit>
#include <cstring>

namespace msgview::rtf {
namespace {

// Header fields.
constexpr std::size_t kCompSize = 0x0;
constexpr std::size_t kRawSize = 0x4;
constexpr std::size_t kCompType = 0x8;
constexpr std::size_t kCrc = 0xC;

constexpr std::size_t kDictionarySize = 4096;
// A reference's longest copy, 17 bytes, as a block of 16 and one more.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kSlack = kBlock + 1;
constexpr std::size_t kMaxCopy = 17;
// The data a run of eight items may touch: it reads 16 bytes at most, and
// a run of literals loads eight bytes from where it starts, after 16 bytes
// read at most.
constexpr std::size_t kWholeRun = 24;
constexpr char kPreload[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr std::size_t kPreloadSize = sizeof(kPreload) - 1;
static_assert(kPreloadSize == 207);

// The dictionary as it starts, in the order a reference reaches back into
// it from the first byte written (at kPreloadSize): its zeros past the
// preload, then the preload.
using Window = std::array<char, kDictionarySize>;
constexpr Window MakeWindowStart() {
  Window window{};
  for (std::size_t i = 0; i < kPreloadSize; ++i) {
    window[kDictionarySize - kPreloadSize + i] = kPreload[i];
  }
  return window;
}
constexpr Window kWindowStart = MakeWindowStart();

// Copies `copy` bytes (at most kMaxCopy) from `distance` bytes back in the
// text to `written`; returns the new end. `sink` has kSlack bytes of room
// past any end a copy may reach.
[[gnu::always_inline]] inline std::size_t CopyReference(char *sink, std::size_t written,
                                                        std::size_t distance, std::size_t copy) {
  if (written >= distance && distance >= kBlock) {
    // Seventeen bytes at most, and none the copy itself writes: a block and
    // a byte, whatever `copy` is (what passes it is written over or cut off
    // later).
    std::memcpy(sink + written, sink + written - distance, kBlock);
    sink[written + kBlock] = sink[written + kBlock - distance];
    return written + copy;
  }
  // Within the first 4096 bytes, or a run that repeats what it writes: byte
  // by byte, as the dictionary gives them.
  for (std::size_t k = 0; k < copy; ++k, ++written) {
    sink[written] = written >= distance ? sink[written - distance]
                                        : kWindowStart[kDictionarySize - (distance - written)];
  }
  return written;
}

std::uint32_t Le32(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The CRC's tables for sixteen bytes at a time ("slicing by sixteen"):
// table 0 is the usual one; table k gives the CRC of a byte followed by k
// zeros. Sixteen bytes are one step of sixteen independent lookups, so the
// chain from one step's CRC to the next is half as long a byte as with
// eight.
constexpr std::size_t kSlices = 16;
using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t t = 1; t < kSlices; ++t) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = tables[t - 1][n];
      tables[t][n] = tables[0][previous & 0xFF] ^ (previous >> 8);
    }
  }
  return tables;
}
constexpr CrcTables kCrcSlices = MakeCrcTables();
constexpr const std::array<std::uint32_t, 256> &kCrcTable = kCrcSlices[0];

// The lookups of four bytes of a word that lie `last` to `last` - 3 bytes
// before the end of a step.
[[gnu::always_inline]] inline std::uint32_t Slice4(std::uint32_t word, std::size_t last) {
  return kCrcSlices[last][word & 0xFF] ^ kCrcSlices[last - 1][(word >> 8) & 0xFF] ^
         kCrcSlices[last - 2][(word >> 16) & 0xFF] ^ kCrcSlices[last - 3][word >> 24];
}

std::string Hex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// The CRC continued over the kSlices bytes at `p`.
[[gnu::always_inline]] inline std::uint32_t CrcStep(std::uint32_t crc, const unsigned char *p) {
  return Slice4(crc ^ Le32(p), 15) ^ Slice4(Le32(p + 4), 11) ^ Slice4(Le32(p + 8), 7) ^
         Slice4(Le32(p + 12), 3);
}

Decompressed Fail(DecompressStatus status, std::string notice, std::string text = {}) {
  return Decompressed{status, std::move(text), "compressed RTF: " + std::move(notice)};
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  std::size_t left = bytes.size();
  for (; left >= kSlices; left -= kSlices, p += kSlices) crc = CrcStep(crc, p);
  for (; left > 0; --left, ++p) crc = kCrcTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

Decompressed Decompress(std::string_view stored, std::size_t limit) {
  if (stored.size() < kHeaderSize) {
    return Fail(DecompressStatus::kBadHeader,
                "shorter than its header (" + std::to_string(stored.size()) + " bytes)");
  }
  const auto *header = reinterpret_cast<const unsigned char *>(stored.data());
  const std::uint32_t comp_size = Le32(header + kCompSize);
  const std::uint32_t raw_size = Le32(header + kRawSize);
  const std::uint32_t comp_type = Le32(header + kCompType);
  const std::uint32_t crc = Le32(header + kCrc);
  if (comp_type != kCompressed && comp_type != kUncompressed) {
    return Fail(DecompressStatus::kBadHeader, "unknown type " + Hex32(comp_type));
  }
  if (comp_size < kHeaderSize - 4) {
    return Fail(DecompressStatus::kBadHeader,
                "its size " + std::to_string(comp_size) + " is smaller than its header");
  }
  // The data the header claims, as far as the stream holds it.
  const std::uint64_t claimed = static_cast<std::uint64_t>(comp_size) + 4 - kHeaderSize;
  const bool short_stream = claimed > stored.size() - kHeaderSize;
  const std::string_view data =
      stored.substr(kHeaderSize, short_stream ? stored.size() - kHeaderSize : claimed);
  const std::size_t want = raw_size < limit ? raw_size : limit;

  if (comp_type == kUncompressed) {
    Decompressed out;
    out.text.assign(data.substr(0, want));
    if (short_stream || data.size() < raw_size) {
      if (out.text.size() == limit && raw_size > limit) {
        return Fail(DecompressStatus::kOverLimit,
                    "the text passes the limit of " + std::to_string(limit) + " bytes",
                    std::move(out.text));
      }
      std::string notice = "the stream ends after " + std::to_string(out.text.size()) + " of " +
                           std::to_string(raw_size) + " bytes";
      return Fail(DecompressStatus::kTruncated, std::move(notice), std::move(out.text));
    }
    if (raw_size > limit) {
      return Fail(DecompressStatus::kOverLimit,
                  "the text passes the limit of " + std::to_string(limit) + " bytes",
                  std::move(out.text));
    }
    return out;
  }

  // The dictionary is not kept apart: it is the last 4096 bytes written,
  // the text itself, before whose start lie the bytes the dictionary held
  // at first (kWindowStart). So a literal is one store, and a reference a
  // copy from `distance` bytes back.
  const std::size_t start = kPreloadSize;  // where the first byte goes

  // The text is written into a buffer sized once: what RAWSIZE asks, but no
  // more than the input can fill (each control byte and its eight items, 17
  // bytes at most, give 8 * 17 bytes at most), so that no byte needs a check
  // of its own but the one against that size.
  const std::uint64_t can_give = static_cast<std::uint64_t>(data.size()) * 8 + 16;
  const std::size_t room = static_cast<std::size_t>(want < can_give ? want : can_give);
  // (kSlack bytes more, which a reference's copy may write past its end.)
  std::string text(room + kSlack, '\0');
  char *const sink = text.data();
  std::size_t written = 0;

  const auto *in = reinterpret_cast<const unsigned char *>(data.data());
  const std::size_t size = data.size();
  std::size_t at = 0;
  bool ended = false;
  bool over = false;
  bool cut = false;  // a reference cut by the end of the data
  // The CRC of the data read so far, a step behind `at`: taken here, among
  // the decompression's loads and stores it does not depend on, it costs
  // little more than its own loads. The rest of the data is taken after.
  std::uint32_t crc_so_far = 0;
  std::size_t crc_at = 0;
  while (at < size && !ended && !over) {
    while (at - crc_at >= kSlices) {
      crc_so_far = CrcStep(crc_so_far, in + crc_at);
      crc_at += kSlices;
    }
    const unsigned control = in[at++];
    if (control == 0 && size - at >= 8 && room - written >= 8) {
      // Eight literals, the usual run.
      std::memcpy(sink + written, in + at, 8);
      written += 8;
      at += 8;
      continue;
    }
    if (size - at >= kWholeRun && room - written >= 8 * kMaxCopy) {
      // The whole run of eight items lies in the data and fits: no check of
      // either within it. The literals before each reference go at once, as
      // eight bytes of which the count is kept (the rest is written over
      // by what follows, or cut off at the end): a branch a reference, not
      // one an item.
      unsigned references = control;  // bit 0: the next item
      unsigned left = 8;              // items still to read
      for (;;) {
        const auto literals = static_cast<unsigned>(std::countr_zero(references | 1u << left));
        std::memcpy(sink + written, in + at, 8);
        written += literals;
        at += literals;
        if (literals == left) break;
        references >>= literals + 1;
        left -= literals + 1;
        const unsigned reference = static_cast<unsigned>(in[at]) << 8 | in[at + 1];
        at += 2;
        const std::size_t offset = reference >> 4;
        const std::size_t length = (reference & 0xF) + 2;
        const std::size_t write = (start + written) % kDictionarySize;
        if (offset == write) {
          ended = true;
          break;
        }
        written = CopyReference(sink, written, (write - offset) % kDictionarySize, length);
      }
      continue;
    }
    for (int bit = 0; bit < 8; ++bit) {
      if (at >= size) break;
      if ((control >> bit & 1u) == 0) {
        if (written >= room) {
          over = true;
          break;
        }
        sink[written++] = static_cast<char>(in[at++]);
        continue;
      }
      if (size - at < 2) {
        cut = true;
        at = size;
        break;
      }
      const unsigned reference = static_cast<unsigned>(in[at]) << 8 | in[at + 1];
      at += 2;
      const std::size_t offset = reference >> 4;
      const std::size_t length = (reference & 0xF) + 2;
      const std::size_t write = (start + written) % kDictionarySize;
      if (offset == write) {
        ended = true;
        break;
      }
      // 1 to 4095: how far back in the text the reference starts.
      const std::size_t distance = (write - offset) % kDictionarySize;
      const std::size_t copy = length < room - written ? length : room - written;
      written = CopyReference(sink, written, distance, copy);
      if (copy < length) {
        over = true;
        break;
      }
    }
  }
  text.resize(written);
  // Writers pad the last run: the text stops at RAWSIZE.
  if (over && want == raw_size) over = false;

  if (over) {
    return Fail(DecompressStatus::kOverLimit,
                "the text passes the limit of " + std::to_string(limit) + " bytes",
                std::move(text));
  }
  if (short_stream || cut || (!ended && text.size() < raw_size)) {
    std::string notice = "the stream ends after " + std::to_string(text.size()) + " of " +
                         std::to_string(raw_size) + " bytes";
    return Fail(DecompressStatus::kTruncated, std::move(notice), std::move(text));
  }
  const std::uint32_t actual = Crc32(data.substr(crc_at), crc_so_far);
  if (actual != crc) {
    return Fail(DecompressStatus::kBadCrc,
                "CRC " + Hex32(crc) + " does not match the data's " + Hex32(actual),
                std::move(text));
  }
  Decompressed out;
  out.text = std::move(text);
  return out;
}

}  // namespace msgview::rtf
