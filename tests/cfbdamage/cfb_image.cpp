/*
 * Edits a compound file inside one byte string, so that a test can break chosen links while the
 * rest stays as it was. The constructor takes the sector size and the FAT's sector numbers from
 * the header once; chains and directory entries are looked up afresh in the bytes on each call.
 * Damage done to the directory's own chain therefore changes what later entry lookups find.
 * Out-of-range offsets and entries are reported as test failures, not exceptions, and the caller
 * runs on.
 */
#include "cfb_image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cfbdamage {

namespace {

constexpr size_t kSectorShift = 0x1E;
constexpr size_t kFatSectorCount = 0x2C;
constexpr size_t kFirstDirectorySector = 0x30;
constexpr size_t kHeaderDifat = 0x4C;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kEntrySize = 128;
constexpr size_t kEntryNameLength = 0x40;
constexpr size_t kEntryLeft = 0x44;
constexpr size_t kEntryRight = 0x48;
constexpr size_t kEntryChild = 0x4C;
constexpr size_t kEntryStart = 0x74;
constexpr size_t kEntrySize64 = 0x78;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kLastSector = 0xFFFFFFF9u;

}  // namespace

CfbImage::CfbImage(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < 512) {
    ADD_FAILURE() << "not a compound file";
    return;
  }
  // The mask keeps the shift below 32, where shifting a 32-bit value is defined; a stored 9 gives
  // 512 bytes.
  sectorSize_ = 1u << (static_cast<unsigned char>(bytes_[kSectorShift]) & 0x1F);
  const uint32_t fatCount = Word(kFatSectorCount);
  // The header has room for 109 numbers: the last lies at 76 + 4 * 108 = 508 and ends at byte 512,
  // the least size accepted above.
  for (uint32_t i = 0; i < fatCount && i < kHeaderDifatEntries; ++i) {
    fatSectors_.push_back(Word(kHeaderDifat + 4 * i));
  }
}

uint32_t CfbImage::Word(size_t offset) const {
  if (offset + 4 > bytes_.size()) {
    ADD_FAILURE() << "offset " << offset << " past the end";
    // This value is above kLastSector, so a chain walk that gets it stops.
    return kEndOfChain;
  }
  uint32_t v = 0;
  // Little-endian: the highest byte goes in first, and the cast stops bytes from 0x80 up from
  // sign-extending.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[offset + i]);
  return v;
}

void CfbImage::SetWord(size_t offset, uint32_t value) {
  ASSERT_LE(offset + 4, bytes_.size());
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>(value >> (8 * i));
}

uint32_t CfbImage::firstDirectorySector() const { return Word(kFirstDirectorySector); }

std::vector<uint32_t> CfbImage::Chain(uint32_t start) const {
  std::vector<uint32_t> chain;
  const size_t perSector = sectorSize_ / 4;
  // One step per FAT entry is enough for a chain without repeats, so a looped chain ends here too,
  // with its sectors repeated in the result.
  const size_t limit = fatSectors_.size() * perSector;
  for (uint32_t s = start; s <= kLastSector && chain.size() < limit;) {
    chain.push_back(s);
    const size_t fat = s / perSector;
    // A sector beyond the loaded FAT stays in the result as its last one.
    if (fat >= fatSectors_.size()) break;
    // With 512-byte sectors, sector 130 has its link in the second FAT sector (130 / 128 = 1), at
    // byte 4 * 2 = 8.
    s = Word(SectorOffset(fatSectors_[fat]) + 4 * (s % perSector));
  }
  return chain;
}

void CfbImage::SetNext(uint32_t sector, uint32_t next) {
  const size_t perSector = sectorSize_ / 4;
  ASSERT_LT(sector / perSector, fatSectors_.size());
  SetWord(SectorOffset(fatSectors_[sector / perSector]) + 4 * (sector % perSector), next);
}

size_t CfbImage::EntryOffset(int entry) const {
  return EntryOffset(entry, Chain(firstDirectorySector()));
}

// Takes a chain already walked, so that a scan of the directory walks it once. With 512-byte
// sectors, entry 6 lies in the chain's second sector at byte 256. The -1 of a failed FindEntry
// turns into a huge index and is reported here.
size_t CfbImage::EntryOffset(int entry, const std::vector<uint32_t> &chain) const {
  const size_t perSector = sectorSize_ / kEntrySize;
  const size_t index = static_cast<size_t>(entry);
  if (index / perSector >= chain.size()) {
    ADD_FAILURE() << "no directory entry " << entry;
    return 0;
  }
  return SectorOffset(chain[index / perSector]) + kEntrySize * (index % perSector);
}

int CfbImage::FindEntry(const std::string &name) const {
  const std::vector<int> found = FindEntries(name);
  return found.empty() ? -1 : found.front();
}

std::vector<int> CfbImage::FindEntries(const std::string &name) const {
  std::vector<int> found;
  const std::vector<uint32_t> directory = Chain(firstDirectorySector());
  const size_t entries = directory.size() * (sectorSize_ / kEntrySize);
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = EntryOffset(static_cast<int>(i), directory);
    const size_t length = static_cast<unsigned char>(bytes_[at + kEntryNameLength]) |
                          (static_cast<unsigned char>(bytes_[at + kEntryNameLength + 1]) << 8);
    // The stored length counts bytes of UTF-16 with the closing zero: a 20-character name has 42.
    // Comparing it first keeps a mere prefix from matching.
    if (length != 2 * (name.size() + 1)) continue;
    bool same = true;
    for (size_t c = 0; c < name.size() && same; ++c) {
      same = bytes_[at + 2 * c] == name[c] && bytes_[at + 2 * c + 1] == 0;
    }
    if (same) found.push_back(static_cast<int>(i));
  }
  return found;
}

uint32_t CfbImage::StartSector(int entry) const { return Word(EntryOffset(entry) + kEntryStart); }
uint64_t CfbImage::StreamSize(int entry) const { return Word(EntryOffset(entry) + kEntrySize64); }
uint32_t CfbImage::Child(int entry) const { return Word(EntryOffset(entry) + kEntryChild); }
uint32_t CfbImage::Right(int entry) const { return Word(EntryOffset(entry) + kEntryRight); }
void CfbImage::SetLeft(int entry, uint32_t id) { SetWord(EntryOffset(entry) + kEntryLeft, id); }
void CfbImage::SetRight(int entry, uint32_t id) { SetWord(EntryOffset(entry) + kEntryRight, id); }
void CfbImage::SetChild(int entry, uint32_t id) { SetWord(EntryOffset(entry) + kEntryChild, id); }
void CfbImage::SetStartSector(int entry, uint32_t sector) {
  SetWord(EntryOffset(entry) + kEntryStart, sector);
}
void CfbImage::SetStreamSize(int entry, uint64_t size) {
  SetWord(EntryOffset(entry) + kEntrySize64, static_cast<uint32_t>(size));
  SetWord(EntryOffset(entry) + kEntrySize64 + 4, static_cast<uint32_t>(size >> 32));
}

// `start` must be a sector of the ordinary FAT, not a mini sector. For the chain 5, 6, 7 and `at`
// 1, sector 6 is linked to 5 and 7 is cut off; `at` 0 links 5 to itself.
void CfbImage::LoopChain(uint32_t start, size_t at) {
  const std::vector<uint32_t> chain = Chain(start);
  ASSERT_FALSE(chain.empty());
  SetNext(chain[std::min(at, chain.size() - 1)], chain.front());
}

}  // namespace cfbdamage

namespace cfbdamage {

// Entry 0 is the root. The match is by name alone, and the old children of a matched entry are no
// longer reached through it.
size_t CfbImage::ShareRootTree(const std::string &name) {
  const std::vector<int> storages = FindEntries(name);
  const uint32_t top = Child(0);
  for (const int entry : storages) SetChild(entry, top);
  return storages.size();
}

// Start and size go together because the size decides whether the start counts ordinary or mini
// sectors. The first stream is rewritten with its own values and is included in the count.
size_t CfbImage::ShareFirstStream(const std::string &name) {
  const std::vector<int> streams = FindEntries(name);
  if (streams.empty()) return 0;
  const uint32_t start = StartSector(streams.front());
  const uint64_t size = StreamSize(streams.front());
  for (const int entry : streams) {
    SetStartSector(entry, start);
    SetStreamSize(entry, size);
  }
  return streams.size();
}

}  // namespace cfbdamage
