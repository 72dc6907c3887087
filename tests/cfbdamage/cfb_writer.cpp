/*
 * Builds a compound file in one pass over a layout that is fixed beforehand. Write first counts
 * the sectors of each region, then hands out sector numbers in file order while filling a FAT
 * table in memory, and copies that table into the bytes once the streams have their sectors.
 * Directory entries come last, since they need the start sectors, and are linked into a search
 * tree by sorted name. The Built methods turn sector, mini sector and entry numbers into offsets
 * through the sector lists that Write records, so those lists must be filled before the methods
 * are used.
 */
#include "cfb_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace cfbtest {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatMarker = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMarker = 0xFFFFFFFC;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// A stream of exactly this size already goes into ordinary sectors; only smaller ones go into the
// mini stream.
constexpr std::size_t kCutoff = 4096;

std::size_t CeilDiv(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

std::string UpperName(const std::string &s) {
  std::string u = s;
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Compound-file name order: shorter first, then by upper-cased units.
bool NameLess(const std::string &a, const std::string &b) {
  // Length decides before spelling, so "b" sorts before "aa". Names that differ only in case
  // compare as equal.
  if (a.size() != b.size()) return a.size() < b.size();
  return UpperName(a) < UpperName(b);
}

}  // namespace

// The sector must be covered by the FAT, as the list is indexed without a check. Sectors of an
// unheld stream have entries here too, although their data lies past the end of `bytes`.
std::size_t Built::FatEntryOffset(std::uint32_t sector) const {
  std::uint32_t per = sector_size() / 4;
  return SectorOffset(fat_sectors[sector / per]) + 4 * (sector % per);
}

std::size_t Built::MiniFatEntryOffset(std::uint32_t mini_sector) const {
  std::uint32_t per = sector_size() / 4;
  return SectorOffset(mini_fat_sectors[mini_sector / per]) + 4 * (mini_sector % per);
}

std::size_t Built::EntryOffset(std::uint32_t id) const {
  std::uint32_t per = sector_size() / 128;
  return SectorOffset(directory_sectors[id / per]) + 128 * (id % per);
}

void Built::Put16(std::size_t offset, std::uint16_t v) {
  bytes[offset] = static_cast<std::uint8_t>(v);
  bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Built::Put32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Built::Put64(std::size_t offset, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The top byte is made unsigned before its shift, because 0x80 or more shifted by 24 would reach
// the sign bit of an int, as it does for kNone.
std::uint32_t Built::Left(std::uint32_t id) const {
  std::size_t o = EntryOffset(id) + 0x44;
  return bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[o + 3]) << 24);
}
std::uint32_t Built::Right(std::uint32_t id) const {
  std::size_t o = EntryOffset(id) + 0x48;
  return bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[o + 3]) << 24);
}

void Built::SetName(std::uint32_t id, const std::string &name) {
  std::size_t o = EntryOffset(id);
  // Clears the whole field first, so that nothing of a longer earlier name remains after the new
  // one.
  std::memset(&bytes[o], 0, 64);
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) {
    Put16(o + 2 * i, static_cast<unsigned char>(name[i]));
  }
  // The length is in bytes and includes the terminator: 10 characters give 22. The cut at 31
  // characters leaves room for the terminator in the 64-byte field.
  Put16(o + 0x40, static_cast<std::uint16_t>(2 * (std::min<std::size_t>(name.size(), 31) + 1)));
}

std::vector<std::uint8_t> Pattern(std::size_t length, unsigned seed) {
  std::vector<std::uint8_t> v(length);
  // Since 251 does not divide the sector size, sectors start differently: with seed 0, byte 512 is
  // 512 % 251 = 10, while byte 0 is 0.
  for (std::size_t i = 0; i < length; ++i) v[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return v;
}

Built Write(const std::vector<ChildSpec> &children, unsigned major) {
  Built b;
  b.shift = major == 4 ? 12 : 9;
  const std::size_t ss = b.sector_size();
  const std::size_t per_fat = ss / 4;

  // Sizes of each region, in sectors.
  std::size_t mini_sectors = 0, big_sectors = 0, unheld_sectors = 0;
  for (const ChildSpec &c : children) {
    if (c.unheld_size != 0) {
      // Assigned rather than added up, which relies on there being at most one such child. Its
      // sectors also count as big ones, so the FAT covers them.
      unheld_sectors = CeilDiv(c.unheld_size, ss);
      big_sectors += unheld_sectors;
      continue;
    }
    if (c.storage || c.data.empty()) continue;
    if (c.data.size() < kCutoff) {
      mini_sectors += CeilDiv(c.data.size(), 64);
    } else {
      big_sectors += CeilDiv(c.data.size(), ss);
    }
  }
  std::size_t dir = CeilDiv((children.size() + 1) * 128, ss);
  std::size_t minifat = CeilDiv(mini_sectors * 4, ss);
  std::size_t ministream = CeilDiv(mini_sectors * 64, ss);
  std::size_t data_sectors = dir + minifat + ministream + big_sectors;
  std::size_t fat = 1, difat = 0;
  // The FAT and DIFAT take up sectors that the FAT itself must list, so their sizes are recomputed
  // until they stop changing. With 512-byte sectors and 128 data sectors, one FAT sector makes 129
  // in all, which needs two; two make 130, which still needs two.
  for (;;) {
    std::size_t total = data_sectors + fat + difat;
    std::size_t need_fat = CeilDiv(total, per_fat);
    // The header lists the first 109 FAT sectors. Each DIFAT sector gives up its last word to the
    // link to the next one, hence the minus one.
    std::size_t need_difat = need_fat > 109 ? CeilDiv(need_fat - 109, per_fat - 1) : 0;
    if (need_fat == fat && need_difat == difat) break;
    fat = need_fat;
    difat = need_difat;
  }
  std::size_t total = data_sectors + fat + difat;
  // The extra sector is the header, which takes a full sector in either version. Zero filling also
  // supplies the padding after streams that end inside a sector.
  b.bytes.assign((total - unheld_sectors + 1) * ss, 0);
  std::vector<std::uint32_t> fat_table(fat * per_fat, kFree);

  std::uint32_t next = 0;
  // Hands out the next `count` sector numbers. A nonzero marker is stored for each of them, while
  // 0 links them into a chain that ends in kEnd. A count of 0 takes nothing and returns kEnd,
  // which serves as the start of an empty chain.
  auto take = [&](std::size_t count, std::vector<std::uint32_t> *list, std::uint32_t marker) {
    std::uint32_t first = next;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t s = next++;
      if (list != nullptr) list->push_back(s);
      if (marker != 0) {
        fat_table[s] = marker;
      } else {
        fat_table[s] = i + 1 < count ? s + 1 : kEnd;
      }
    }
    return count == 0 ? kEnd : first;
  };
  // The order of these calls is the order of the regions in the file; the streams take their
  // sectors after them.
  take(fat, &b.fat_sectors, kFatMarker);
  take(difat, &b.difat_sectors, kDifatMarker);
  take(dir, &b.directory_sectors, 0);
  take(minifat, &b.mini_fat_sectors, 0);
  std::uint32_t ministream_start = take(ministream, &b.mini_stream_sectors, 0);

  // Header.
  static const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.bytes.data(), sig, 8);
  b.Put16(0x18, 0x3E);
  b.Put16(0x1A, static_cast<std::uint16_t>(major));
  b.Put16(0x1C, 0xFFFE);
  b.Put16(0x1E, static_cast<std::uint16_t>(b.shift));
  b.Put16(0x20, 6);
  b.Put32(0x28, major == 4 ? static_cast<std::uint32_t>(dir) : 0);
  b.Put32(0x2C, static_cast<std::uint32_t>(fat));
  // There is at least one directory sector even without children, because the root entry needs it.
  b.Put32(0x30, b.directory_sectors[0]);
  b.Put32(0x38, 4096);
  b.Put32(0x3C, minifat ? b.mini_fat_sectors[0] : kEnd);
  b.Put32(0x40, static_cast<std::uint32_t>(minifat));
  b.Put32(0x44, difat ? b.difat_sectors[0] : kEnd);
  b.Put32(0x48, static_cast<std::uint32_t>(difat));
  for (std::size_t i = 0; i < 109; ++i) {
    b.Put32(0x4C + 4 * i, i < fat ? b.fat_sectors[i] : kFree);
  }
  for (std::size_t d = 0; d < difat; ++d) {
    std::size_t o = b.SectorOffset(b.difat_sectors[d]);
    for (std::size_t i = 0; i < per_fat - 1; ++i) {
      // With 512-byte sectors the first DIFAT sector covers FAT sectors 109 to 235, and the second
      // starts at 109 + 127 = 236.
      std::size_t index = 109 + d * (per_fat - 1) + i;
      b.Put32(o + 4 * i, index < fat ? b.fat_sectors[index] : kFree);
    }
    b.Put32(o + 4 * (per_fat - 1), d + 1 < difat ? b.difat_sectors[d + 1] : kEnd);
  }

  // Stream data: mini streams packed into the mini stream, the others in
  // their own runs of sectors.
  std::vector<std::uint32_t> mini_fat_table(minifat * per_fat, kFree);
  std::vector<std::uint8_t> mini_stream(ministream * ss, 0);
  std::uint32_t next_mini = 0;
  // Each path adds exactly one start per child, so that `starts` and `children` share their
  // indexes when the directory is written.
  for (const ChildSpec &c : children) {
    if (c.unheld_size != 0) {
      b.starts.push_back(take(unheld_sectors, nullptr, 0));
      continue;
    }
    if (c.storage || c.data.empty()) {
      b.starts.push_back(kEnd);
      continue;
    }
    if (c.data.size() < kCutoff) {
      std::size_t count = CeilDiv(c.data.size(), 64);
      b.starts.push_back(next_mini);
      std::memcpy(&mini_stream[next_mini * 64], c.data.data(), c.data.size());
      // Mini sectors are linked like ordinary ones but numbered within the mini stream: 100 bytes
      // take two, the first pointing to the second and the second holding kEnd.
      for (std::size_t i = 0; i < count; ++i) {
        mini_fat_table[next_mini + i] = i + 1 < count ? next_mini + i + 1 : kEnd;
      }
      next_mini += count;
    } else {
      std::size_t count = CeilDiv(c.data.size(), ss);
      std::uint32_t first = take(count, nullptr, 0);
      b.starts.push_back(first);
      std::memcpy(&b.bytes[b.SectorOffset(first)], c.data.data(), c.data.size());
    }
  }
  for (std::size_t i = 0; i < ministream; ++i) {
    std::memcpy(&b.bytes[b.SectorOffset(b.mini_stream_sectors[i])], &mini_stream[i * ss], ss);
  }
  for (std::size_t i = 0; i < mini_fat_table.size(); ++i) {
    b.Put32(b.MiniFatEntryOffset(static_cast<std::uint32_t>(i)), mini_fat_table[i]);
  }
  // Must follow the stream loop, which still adds chains to the table through `take`.
  for (std::size_t i = 0; i < fat_table.size(); ++i) {
    b.Put32(b.FatEntryOffset(static_cast<std::uint32_t>(i)), fat_table[i]);
  }

  // Directory: the root, then the children in the order given; unused
  // entries after them.
  std::size_t entries = dir * ss / 128;
  // Zero would be a link to entry 0, the root, so every entry, used or not, needs its links set to
  // kNone.
  for (std::uint32_t id = 0; id < entries; ++id) {
    b.SetLeft(id, kNone);
    b.SetRight(id, kNone);
    b.SetChild(id, kNone);
  }
  b.SetName(0, "Root Entry");
  b.bytes[b.EntryOffset(0) + 0x42] = 5;
  b.bytes[b.EntryOffset(0) + 0x43] = 1;
  b.Put32(b.EntryOffset(0) + 0x74, ministream_start);
  // Counts only the mini sectors in use, not the padding of the last sector: three give 192 bytes,
  // though the stream occupies a full sector.
  b.SetSize(0, mini_sectors * 64);
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::uint32_t id = static_cast<std::uint32_t>(i + 1);
    b.entry_ids.push_back(id);
    b.SetName(id, children[i].name);
    b.bytes[b.EntryOffset(id) + 0x42] = children[i].storage ? 1 : 2;
    b.bytes[b.EntryOffset(id) + 0x43] = 1;
    b.Put32(b.EntryOffset(id) + 0x74, b.starts[i]);
    b.SetSize(id, children[i].unheld_size != 0 ? children[i].unheld_size : children[i].data.size());
  }
  std::vector<std::size_t> order(children.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return NameLess(children[x].name, children[y].name);
  });
  // A std::function, because the lambda calls itself. The middle of each sorted range becomes the
  // parent of the two halves, and an empty range gives kNone. With three children, the second in
  // order is the top and the first and third are its left and right.
  std::function<std::uint32_t(std::size_t, std::size_t)> tree = [&](std::size_t lo,
                                                                    std::size_t hi) {
    if (lo >= hi) return kNone;
    std::size_t mid = lo + (hi - lo) / 2;
    // Entry 0 is the root, so child i has id i + 1.
    std::uint32_t id = static_cast<std::uint32_t>(order[mid] + 1);
    b.SetLeft(id, tree(lo, mid));
    b.SetRight(id, tree(mid + 1, hi));
    return id;
  };
  b.tree_root = tree(0, order.size());
  b.SetChild(0, b.tree_root);
  return b;
}

}  // namespace cfbtest
