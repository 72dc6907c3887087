// Where things stand in a compound file: the header's fields, a directory
// entry's fields and the marker values, as named byte offsets, and the
// little-endian reads over them. Every read is `data + OFFSET` on bytes the
// caller has bounded; no struct is ever laid over the file.
#ifndef MSGFILTER_CFB_LAYOUT_H
#define MSGFILTER_CFB_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace cfb::layout {

// The header, the first 512 bytes of the file.
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kHeaderSignature = 0x00;
inline constexpr std::size_t kHeaderMajorVersion = 0x1A;
inline constexpr std::size_t kHeaderByteOrder = 0x1C;
inline constexpr std::size_t kHeaderSectorShift = 0x1E;
inline constexpr std::size_t kHeaderMiniSectorShift = 0x20;
inline constexpr std::size_t kHeaderFatSectorCount = 0x2C;
inline constexpr std::size_t kHeaderFirstDirectorySector = 0x30;
inline constexpr std::size_t kHeaderMiniStreamCutoff = 0x38;
inline constexpr std::size_t kHeaderFirstMiniFatSector = 0x3C;
inline constexpr std::size_t kHeaderFirstDifatSector = 0x44;
inline constexpr std::size_t kHeaderDifat = 0x4C;
inline constexpr std::uint32_t kHeaderDifatEntries = 109;

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::uint16_t kByteOrderMark = 0xFFFE;
inline constexpr unsigned kMiniSectorShift = 6;
inline constexpr std::uint32_t kMiniSectorSize = 1u << kMiniSectorShift;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Sector numbers above kMaxRegularSector are markers, not sectors.
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// A directory entry, 128 bytes.
inline constexpr unsigned kDirEntryShift = 7;
inline constexpr std::size_t kDirEntrySize = 1u << kDirEntryShift;
inline constexpr std::size_t kDirEntryName = 0x00;
inline constexpr std::size_t kDirEntryNameLength = 0x40;
inline constexpr std::size_t kDirEntryType = 0x42;
inline constexpr std::size_t kDirEntryLeft = 0x44;
inline constexpr std::size_t kDirEntryRight = 0x48;
inline constexpr std::size_t kDirEntryChild = 0x4C;
inline constexpr std::size_t kDirEntryStartSector = 0x74;
inline constexpr std::size_t kDirEntryStreamSize = 0x78;
inline constexpr std::size_t kMaxNameUnits = 32;  // 64 bytes of UTF-16

inline constexpr std::uint8_t kTypeStorage = 1;
inline constexpr std::uint8_t kTypeStream = 2;
inline constexpr std::uint8_t kTypeRoot = 5;
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

inline std::uint16_t Le16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const std::uint8_t *p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

}  // namespace cfb::layout

#endif  // MSGFILTER_CFB_LAYOUT_H
