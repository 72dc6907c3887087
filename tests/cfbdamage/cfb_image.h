// A compound file held in memory for damaging it on purpose: the header's
// FAT, sector chains and directory entries found as the format lays them
// out, setters that overwrite single words, and the damage that tests ask for
// most (a chain looped back on itself, a bad start sector, a huge size, a
// directory tree that reaches itself).
#ifndef MSGFILTER_TESTS_CFBDAMAGE_CFB_IMAGE_H
#define MSGFILTER_TESTS_CFBDAMAGE_CFB_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cfbdamage {

class CfbImage {
 public:
  // `bytes` must be a well-formed compound file with its FAT listed in the
  // header (files of up to a few megabytes).
  explicit CfbImage(std::string bytes);
  const std::string &bytes() const { return bytes_; }

  uint32_t sectorSize() const { return sectorSize_; }
  uint32_t firstDirectorySector() const;
  // The chain from `start` to its end marker (at most as long as the FAT).
  std::vector<uint32_t> Chain(uint32_t start) const;
  // Points FAT entry `sector` at `next`.
  void SetNext(uint32_t sector, uint32_t next);

  // Points the sector `at` places down the chain from `start` (its last
  // sector when past the end) back at the chain's first sector.
  void LoopChain(uint32_t start, size_t at = SIZE_MAX);

  // The directory entry whose name is `name` (ASCII), or -1.
  int FindEntry(const std::string &name) const;
  // Every directory entry of that name (the streams of equal name in
  // different storages), in directory order.
  std::vector<int> FindEntries(const std::string &name) const;
  uint32_t StartSector(int entry) const;
  uint64_t StreamSize(int entry) const;
  uint32_t Child(int entry) const;
  uint32_t Right(int entry) const;
  void SetLeft(int entry, uint32_t id);
  void SetRight(int entry, uint32_t id);
  void SetChild(int entry, uint32_t id);
  void SetStartSector(int entry, uint32_t sector);
  void SetStreamSize(int entry, uint64_t size);
  // The entry's right sibling made the entry itself: a directory loop.
  void LoopDirectory(int entry) { SetRight(entry, static_cast<uint32_t>(entry)); }
  // Every storage named `name` made to hold the root's children, so that the
  // directory becomes a graph: below each of them lies the whole file again.
  // Returns how many there were.
  size_t ShareRootTree(const std::string &name);
  // Every stream named `name` made to hold the first one's sectors and size
  // (streams that share sectors). Returns how many share them.
  size_t ShareFirstStream(const std::string &name);

 private:
  size_t SectorOffset(uint32_t sector) const { return (size_t{sector} + 1) * sectorSize_; }
  size_t EntryOffset(int entry) const;
  size_t EntryOffset(int entry, const std::vector<uint32_t> &directory) const;
  uint32_t Word(size_t offset) const;
  void SetWord(size_t offset, uint32_t value);

  std::string bytes_;
  uint32_t sectorSize_ = 512;
  std::vector<uint32_t> fatSectors_;
};

}  // namespace cfbdamage

#endif
