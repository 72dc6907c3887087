// A tiny compound-file writer for the reader's tests: lays out a valid file
// byte by byte (header, FAT, DIFAT when needed, directory, mini FAT, mini
// stream, regular streams) and remembers where everything went, so that a
// test can then damage exactly one field.
#ifndef MSGFILTER_TESTS_CFBDAMAGE_CFB_WRITER_H
#define MSGFILTER_TESTS_CFBDAMAGE_CFB_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace cfbtest {

struct ChildSpec {
  std::string name;  // ASCII
  std::vector<std::uint8_t> data;
  bool storage = false;  // an empty storage instead of a stream
  // A stream of this many bytes (4096 or more) whose sectors are laid out
  // but not held in Built::bytes: the caller writes its data after them
  // (a file of any size, sparse where nothing is written). Only the last
  // child may have one; its sectors are then the last of the file.
  std::uint64_t unheld_size = 0;
};

struct Built {
  std::vector<std::uint8_t> bytes;
  unsigned shift = 9;
  std::vector<std::uint32_t> fat_sectors;
  std::vector<std::uint32_t> difat_sectors;
  std::vector<std::uint32_t> directory_sectors;
  std::vector<std::uint32_t> mini_fat_sectors;
  std::vector<std::uint32_t> mini_stream_sectors;
  // Per child, in the order given: its directory entry id and its first
  // sector (a mini sector for streams under 4096 bytes).
  std::vector<std::uint32_t> entry_ids;
  std::vector<std::uint32_t> starts;
  std::uint32_t tree_root = 0;  // entry id the root's child points to

  std::uint32_t sector_size() const { return 1u << shift; }
  std::size_t SectorOffset(std::uint32_t sector) const {
    return (static_cast<std::size_t>(sector) + 1) << shift;
  }
  std::size_t FatEntryOffset(std::uint32_t sector) const;
  std::size_t MiniFatEntryOffset(std::uint32_t mini_sector) const;
  std::size_t EntryOffset(std::uint32_t id) const;

  void Put16(std::size_t offset, std::uint16_t v);
  void Put32(std::size_t offset, std::uint32_t v);
  void Put64(std::size_t offset, std::uint64_t v);
  void SetFat(std::uint32_t sector, std::uint32_t next) { Put32(FatEntryOffset(sector), next); }
  void SetMiniFat(std::uint32_t mini_sector, std::uint32_t next) {
    Put32(MiniFatEntryOffset(mini_sector), next);
  }
  // Directory entry fields.
  void SetLeft(std::uint32_t id, std::uint32_t v) { Put32(EntryOffset(id) + 0x44, v); }
  void SetRight(std::uint32_t id, std::uint32_t v) { Put32(EntryOffset(id) + 0x48, v); }
  void SetChild(std::uint32_t id, std::uint32_t v) { Put32(EntryOffset(id) + 0x4C, v); }
  void SetSize(std::uint32_t id, std::uint64_t v) { Put64(EntryOffset(id) + 0x78, v); }
  void SetName(std::uint32_t id, const std::string &name);
  std::uint32_t Left(std::uint32_t id) const;
  std::uint32_t Right(std::uint32_t id) const;
};

// Writes a compound file of major version 3 (512-byte sectors) or 4 (4096)
// whose root holds the given children in a balanced, correctly ordered tree.
// With an unheld last child, `bytes` ends where that child's data begins.
Built Write(const std::vector<ChildSpec> &children, unsigned major = 3);

// Bytes 0, 1, 2, ... of the given length (mod 251, so sectors differ).
std::vector<std::uint8_t> Pattern(std::size_t length, unsigned seed = 0);

}  // namespace cfbtest

#endif  // MSGFILTER_TESTS_CFBDAMAGE_CFB_WRITER_H
