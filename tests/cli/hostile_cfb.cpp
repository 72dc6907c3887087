/*
 * Builds compound files in memory whose directory trees have extreme shapes, and patches the
 * declared size of an entry in finished bytes. The builders fill a vector in which the index is
 * the directory id and index 0 the root, link entries by those ids, and pass it to Write, which
 * sizes and lays out the sectors. SetStreamSize finds the directory again through the header and
 * the FAT, so it does not depend on the layout Write chose.
 */
#include "hostile_cfb.h"

#include <cstring>
#include <vector>

namespace hostile {
namespace {

constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Same value as kNoStream, but for unused FAT and DIFAT slots; kNoStream marks an absent link
// between directory entries.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::size_t kSector = 512;
constexpr std::size_t kEntry = 128;
constexpr std::uint8_t kStorage = 1;
constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;

void Put16(std::string *out, std::size_t at, std::uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string *out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const std::string &in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

struct Entry {
  std::string name;
  std::uint8_t type = kStream;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
};

// Names must be ASCII and at most 31 characters, to fit the 64 bytes before 0x40 with their
// terminator. The length counts bytes with the terminator: "Root Entry" gives 2 * 10 + 2 = 22. The
// size at 0x78 stays zero from the zero-filled buffer.
void PutEntry(std::string *out, std::size_t at, const Entry &e) {
  for (std::size_t i = 0; i < e.name.size(); ++i) Put16(out, at + 2 * i, e.name[i]);
  Put16(out, at + 0x40, static_cast<std::uint16_t>(2 * e.name.size() + 2));
  (*out)[at + 0x42] = static_cast<char>(e.type);
  (*out)[at + 0x43] = 1;  // black
  Put32(out, at + 0x44, e.left);
  Put32(out, at + 0x48, e.right);
  Put32(out, at + 0x4C, e.child);
  Put32(out, at + 0x74, kEndOfChain);
}

// Version 3: the header, the DIFAT sectors, the FAT sectors, the directory.
std::string Write(const std::vector<Entry> &entries) {
  const std::size_t perSector = kSector / kEntry;
  const std::size_t directory = (entries.size() + perSector - 1) / perSector;
  std::size_t fat = 1;
  std::size_t difat = 0;
  // The FAT must also cover its own sectors and the DIFAT's, so the counts grow until they agree.
  // For 512 entries the directory takes 128 sectors: with one FAT sector the total is 129, which
  // needs two; 130 still needs two, and the loop ends.
  while (true) {
    const std::size_t total = directory + fat + difat;
    const std::size_t needFat = (total + 127) / 128;
    const std::size_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
    if (needFat == fat && needDifat == difat) break;
    fat = needFat;
    difat = needDifat;
  }
  const std::size_t sectors = difat + fat + directory;
  std::string out((1 + sectors) * kSector, '\0');
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), signature, sizeof signature);
  Put16(&out, 0x18, 0x3E);
  Put16(&out, 0x1A, 3);
  Put16(&out, 0x1C, 0xFFFE);
  Put16(&out, 0x1E, 9);
  Put16(&out, 0x20, 6);
  Put32(&out, 0x2C, static_cast<std::uint32_t>(fat));
  Put32(&out, 0x30, static_cast<std::uint32_t>(difat + fat));
  Put32(&out, 0x38, 4096);
  Put32(&out, 0x3C, kEndOfChain);
  Put32(&out, 0x44, difat > 0 ? 0 : kEndOfChain);
  Put32(&out, 0x48, static_cast<std::uint32_t>(difat));
  const auto offset = [](std::size_t sector) { return (sector + 1) * kSector; };
  // The FAT's sector numbers: 109 in the header, 127 per DIFAT sector.
  for (std::size_t i = 0; i < 109; ++i) {
    Put32(&out, 0x4C + 4 * i, i < fat ? static_cast<std::uint32_t>(difat + i) : kFree);
  }
  // The last slot, at byte 508, links to the next DIFAT sector. With 110 FAT sectors there is one
  // DIFAT sector, and its first slot, n = 109, holds sector 1 + 109 = 110.
  for (std::size_t d = 0; d < difat; ++d) {
    for (std::size_t i = 0; i < 127; ++i) {
      const std::size_t n = 109 + d * 127 + i;
      Put32(&out, offset(d) + 4 * i, n < fat ? static_cast<std::uint32_t>(difat + n) : kFree);
    }
    Put32(&out, offset(d) + 508, d + 1 < difat ? static_cast<std::uint32_t>(d + 1) : kEndOfChain);
  }
  // Covers the slots past the end of the file too, which must say free: a zero left there would
  // read as a link to sector 0.
  for (std::size_t s = 0; s < fat * 128; ++s) {
    std::uint32_t next = kFree;
    if (s < difat) {
      next = kDifatSector;
    } else if (s < difat + fat) {
      next = kFatSector;
    } else if (s < sectors) {
      next = s + 1 < sectors ? static_cast<std::uint32_t>(s + 1) : kEndOfChain;
    }
    Put32(&out, offset(difat + s / 128) + 4 * (s % 128), next);
  }
  const std::size_t first = offset(difat + fat);
  for (std::size_t i = 0; i < entries.size(); ++i) PutEntry(&out, first + i * kEntry, entries[i]);
  // Unused entries of the last sector: empty, linking nowhere.
  for (std::size_t i = entries.size(); i < directory * perSector; ++i) {
    PutEntry(&out, first + i * kEntry, Entry{"", 0});
  }
  return out;
}

// The padding makes names of up to seven digits equally long, so name order equals id order, as
// Balance needs: 42 becomes "e0000042".
std::string Numbered(std::size_t n) {
  std::string digits = std::to_string(n);
  return "e" + std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

// A balanced tree of the ids lo..hi (names in id order); returns its root.
std::uint32_t Balance(std::vector<Entry> *entries, std::size_t lo, std::size_t hi) {
  // An empty range is a missing child. For ids 1 to 4 the root is 2, with 1 on its left and 3 on
  // its right, and 4 is the right child of 3.
  if (lo > hi) return kNoStream;
  const std::size_t mid = lo + (hi - lo) / 2;
  (*entries)[mid].left = mid > lo ? Balance(entries, lo, mid - 1) : kNoStream;
  (*entries)[mid].right = Balance(entries, mid + 1, hi);
  return static_cast<std::uint32_t>(mid);
}

}  // namespace

std::string NestedStorages(std::size_t depth) {
  std::vector<Entry> entries{{"Root Entry", kRoot, kNoStream, kNoStream, 1}};
  for (std::size_t i = 1; i <= depth; ++i) {
    entries.push_back({"S", kStorage, kNoStream, kNoStream,
                       i < depth ? static_cast<std::uint32_t>(i + 1) : kNoStream});
  }
  return Write(entries);
}

std::string SiblingChain(std::size_t count) {
  std::vector<Entry> entries{{"Root Entry", kRoot, kNoStream, kNoStream, 1}};
  for (std::size_t i = 1; i <= count; ++i) {
    entries.push_back({Numbered(i), kStream, kNoStream,
                       i < count ? static_cast<std::uint32_t>(i + 1) : kNoStream, kNoStream});
  }
  return Write(entries);
}

std::string ManySiblings(std::size_t count) {
  std::vector<Entry> entries(count + 1);
  for (std::size_t i = 1; i <= count; ++i) entries[i].name = Numbered(i);
  entries[0] = {"Root Entry", kRoot, kNoStream, kNoStream, kNoStream};
  entries[0].child = Balance(&entries, 1, count);
  return Write(entries);
}

std::string ManyStorages(std::size_t storages, std::size_t children) {
  // Ids run root, storages, then one block of streams per storage. With 2 storages of 3 children,
  // ids 3 to 5 belong to the first and 6 to 8 to the second.
  std::vector<Entry> entries(1 + storages + storages * children);
  for (std::size_t i = 1; i < entries.size(); ++i) entries[i].name = Numbered(i);
  entries[0] = {"Root Entry", kRoot, kNoStream, kNoStream, kNoStream};
  entries[0].child = Balance(&entries, 1, storages);
  for (std::size_t s = 1; s <= storages; ++s) {
    entries[s].type = kStorage;
    const std::size_t first = storages + 1 + (s - 1) * children;
    entries[s].child = children > 0 ? Balance(&entries, first, first + children - 1) : kNoStream;
  }
  return Write(entries);
}

// Adds no data, so the declared size may exceed what is present. Entries are tried in sector
// order, not through the tree, and the first match wins.
bool SetStreamSize(std::string *bytes, const std::string &name, std::uint32_t size) {
  if (bytes->size() < kSector) return false;
  const std::uint32_t fatSectors = Get32(*bytes, 0x2C);
  const auto next = [&](std::uint32_t sector) -> std::uint32_t {
    const std::uint32_t index = sector / 128;
    // Only FAT sectors listed in the header are followed, enough for 109 * 128 = 13952 sectors;
    // past them the chain counts as ended.
    if (index >= fatSectors || index >= 109) return kEndOfChain;
    const std::size_t at = (Get32(*bytes, 0x4C + 4 * index) + 1) * kSector + 4 * (sector % 128);
    return at + 4 <= bytes->size() ? Get32(*bytes, at) : kEndOfChain;
  };
  std::size_t steps = 0;
  // Values from 0xFFFFFFFA up are not followed as sectors, and the step limit ends a chain that
  // loops back on itself.
  for (std::uint32_t sector = Get32(*bytes, 0x30); sector < 0xFFFFFFFA && steps < 100000;
       sector = next(sector), ++steps) {
    for (std::size_t i = 0; i < kSector / kEntry; ++i) {
      const std::size_t at = (sector + 1) * kSector + i * kEntry;
      if (at + kEntry > bytes->size()) return false;
      // The stored length includes the terminator: 18 bytes give 9 units, of which the loop below
      // takes 8.
      const std::size_t length = (static_cast<unsigned char>((*bytes)[at + 0x40]) / 2);
      std::string entryName;
      for (std::size_t c = 0; c + 1 < length; ++c) entryName += (*bytes)[at + 2 * c];
      if (entryName == name) {
        Put32(bytes, at + 0x78, size);
        return true;
      }
    }
  }
  return false;
}

}  // namespace hostile
