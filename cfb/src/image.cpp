#include "image.h"

#include <algorithm>
#include <cstring>

namespace cfb::detail {
namespace {

using namespace layout;

// Prints eight digits with leading zeros, so 0xFFFE comes out as "0x0000FFFE". The shift is signed
// because the loop ends by going below zero.
std::string Hex(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
  return s;
}

// How the messages name what a table chains.
struct TableWords {
  const char *table;  // "FAT"
  const char *unit;   // "sector"
  const char *space;  // "the file": where its sectors lie
};
TableWords WordsOf(Table table) {
  if (table == Table::kMiniFat) return {"mini FAT", "mini sector", "the mini stream"};
  return {"FAT", "sector", "the file"};
}

std::string DescribeShortChain(const ChainWalk &walk, const char *table,
                               const char *sectors = "the file") {
  switch (walk.end) {
    case ChainEnd::kLoop:
      return std::string(table) + " chain loops at sector " + std::to_string(walk.at);
    case ChainEnd::kBadSector:
      return std::string(table) + " chain points to " + Hex(walk.at) +
             ", which is not a sector of " + sectors;
    case ChainEnd::kNoFatEntry:
      return std::string(table) + " has no entry for sector " + std::to_string(walk.at);
    case ChainEnd::kShared:
    case ChainEnd::kEndOfChain:
    case ChainEnd::kComplete:
      break;
  }
  return std::string(table) + " chain ends early";
}

}  // namespace

// The checks run in file order, and only a failed signature gives kNotCompoundFile; once the
// signature matches, any fault is kDamaged. No sector is followed here, so the stored start
// sectors and the FAT sector count are still bare claims that the loaders test when they use them.
Error Image::ReadHeader() {
  if (size < sizeof kSignature || std::memcmp(data + kHeaderSignature, kSignature, 8) != 0) {
    return Error{Status::kNotCompoundFile, "no compound-file signature"};
  }
  if (size < kHeaderSize) return Damaged("file ends inside the header");
  std::uint16_t order = Le16(data + kHeaderByteOrder);
  if (order != kByteOrderMark) return Damaged("byte order mark is " + Hex(order));
  major_ = Le16(data + kHeaderMajorVersion);
  if (major_ != 3 && major_ != 4) return Damaged("unknown major version " + std::to_string(major_));
  shift_ = Le16(data + kHeaderSectorShift);
  // With only these two values let through, the shifts by shift_ stay well defined and sectors are
  // 512 or 4096 bytes.
  if (shift_ != 9 && shift_ != 12) return Damaged("sector shift " + std::to_string(shift_));
  unsigned mini_shift = Le16(data + kHeaderMiniSectorShift);
  if (mini_shift != kMiniSectorShift) {
    return Damaged("mini sector shift " + std::to_string(mini_shift));
  }
  std::uint32_t cutoff = Le32(data + kHeaderMiniStreamCutoff);
  // OpenEntry compares sizes with the constant, not with a stored header value, so a file with
  // another cutoff has to be refused here.
  if (cutoff != kMiniStreamCutoff) return Damaged("mini stream cutoff " + std::to_string(cutoff));
  sector_size_ = 1u << shift_;
  // The header takes up the first sector's worth of bytes, and a last sector cut short still
  // counts. With 512-byte sectors a file of 1300 bytes has 788 after the header, and (788 + 511)
  // >> 9 gives 2. The size test keeps the unsigned subtraction from wrapping.
  sector_count_ = size > sector_size_ ? (size - sector_size_ + sector_size_ - 1) >> shift_ : 0;
  fat_sector_count_ = Le32(data + kHeaderFatSectorCount);
  first_directory_sector_ = Le32(data + kHeaderFirstDirectorySector);
  first_mini_fat_sector_ = Le32(data + kHeaderFirstMiniFatSector);
  first_difat_sector_ = Le32(data + kHeaderFirstDifatSector);
  return Error{};
}

void Image::LoadDifat() {
  difat_loaded_ = true;
  // Only as many FAT sectors as the file's sectors need, whatever the header
  // claims.
  std::uint32_t per_fat_sector = sector_size_ / 4;
  std::uint64_t needed = (sector_count_ + per_fat_sector - 1) / per_fat_sector;
  std::uint64_t wanted = std::min<std::uint64_t>(fat_sector_count_, needed);
  if (wanted <= kHeaderDifatEntries) return;
  wanted -= kHeaderDifatEntries;
  // The DIFAT's sectors chain through their own last word, not the FAT.
  std::uint32_t per_difat_sector = per_fat_sector - 1;
  std::vector<std::uint32_t> walked;
  visited_sectors_.Reserve(sector_count_);
  std::uint32_t sector = first_difat_sector_;
  while (difat_.size() < wanted && IsSector(sector)) {
    std::uint64_t offset = SectorOffset(sector);
    if (offset + sector_size_ > size) break;
    if (visited_sectors_.TestAndSet(sector)) break;
    mapping.Need(offset, sector_size_);
    walked.push_back(sector);
    difat_sectors_.push_back(sector);
    for (std::uint32_t i = 0; i < per_difat_sector && difat_.size() < wanted; ++i) {
      difat_.push_back(Le32(data + offset + 4 * i));
    }
    sector = Le32(data + offset + 4 * per_difat_sector);
  }
  for (std::uint32_t s : walked) visited_sectors_.Clear(s);
}

// Gives the file sector that holds the index-th sector of the FAT. The result is nullopt when the
// index is past the header's count, when the DIFAT ended before it, or when the listed number is
// not a sector of the file.
std::optional<std::uint32_t> Image::FatSector(std::uint32_t index) {
  if (index >= fat_sector_count_) return std::nullopt;
  std::uint32_t value;
  if (index < kHeaderDifatEntries) {
    value = Le32(data + kHeaderDifat + 4 * index);
  } else {
    if (!difat_loaded_) LoadDifat();
    if (index - kHeaderDifatEntries >= difat_.size()) return std::nullopt;
    value = difat_[index - kHeaderDifatEntries];
  }
  if (!IsSector(value)) return std::nullopt;
  return value;
}

template <Table table>
void Image::FindSpan(std::uint32_t index, TableSpan *span) {
  // Both tables are arrays of 32-bit entries spread over sectors of the
  // file: the FAT's sectors listed by the header and the DIFAT, the mini
  // FAT's by its own FAT chain.
  span->index = index;
  span->count = 0;
  std::uint32_t table_sector = 0;
  if constexpr (table == Table::kFat) {
    std::optional<std::uint32_t> found = FatSector(index);
    if (!found) return;
    table_sector = *found;
  } else {
    if (index >= mini_fat_sectors_.size()) return;
    table_sector = mini_fat_sectors_[index];
  }
  // A table's sector may be the file's last, cut short: only its entries
  // that end inside the file are read.
  const std::uint64_t offset = SectorOffset(table_sector);
  if (offset < size) {
    span->count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sector_size_ / 4, (size - offset) / 4));
  }
  mapping.Need(offset, 4 * std::uint64_t{span->count});
  span->entries = data + offset;
}

// Appends up to limit sectors of the chain to out and says why it stopped. The sectors gathered
// before a fault stay in out, which lets the callers use a chain that ends badly and reject only a
// loop.
template <Table table>
ChainWalk Image::WalkChain(std::uint32_t start, std::uint64_t limit,
                           std::vector<std::uint32_t> *out) {
  constexpr bool kFat = table == Table::kFat;
  VisitSet &visited = kFat ? visited_sectors_ : visited_mini_sectors_;
  // Mini sectors are counted from the bytes the mini stream really holds, rounded up: 100 bytes
  // make 2 mini sectors of 64.
  const std::uint64_t count =
      kFat ? sector_count_ : (mini_stream_size_ + kMiniSectorSize - 1) >> kMiniSectorShift;
  ChainWalk walk;
  std::size_t first = out->size();
  visited.Reserve(count);
  TableSpan span;
  std::uint32_t sector = start;
  while (out->size() - first < limit) {
    // Tested before the range check, because the end marker is itself above the regular sector
    // numbers and would be reported as a bad sector.
    if (sector == kEndOfChain) {
      walk = {ChainEnd::kEndOfChain, sector};
      break;
    }
    if (sector > kMaxRegularSector || sector >= count) {
      walk = {ChainEnd::kBadSector, sector};
      break;
    }
    if (visited.TestAndSet(sector)) {
      walk = {ChainEnd::kLoop, sector};
      break;
    }
    out->push_back(sector);
    // Leaves before the next link is read, so whatever follows the last wanted sector cannot fail
    // the walk.
    if (out->size() - first == limit) break;
    std::optional<std::uint32_t> next = Next<table>(sector, &span);
    if (!next) {
      walk = {ChainEnd::kNoFatEntry, out->back()};
      break;
    }
    sector = *next;
  }
  for (std::size_t i = first; i < out->size(); ++i) visited.Clear((*out)[i]);
  return walk;
}

// Turns a sector or mini sector number into a file offset, or nullopt if length bytes from there
// do not fit. A mini sector is placed through the mini stream's own sectors: with 512-byte
// sectors, mini sector 10 starts at byte 640 of the mini stream, which is byte 128 of
// mini_stream_sectors_[1].
template <Table table>
std::optional<std::uint64_t> Image::Locate(std::uint32_t unit, std::uint64_t length) const {
  std::uint64_t physical = 0;
  if constexpr (table == Table::kFat) {
    physical = SectorOffset(unit);
  } else {
    std::uint64_t in_mini = static_cast<std::uint64_t>(unit) << kMiniSectorShift;
    // This also keeps the index below in range, since LoadMiniStream caps mini_stream_size_ to the
    // sectors it collected.
    if (in_mini + length > mini_stream_size_) return std::nullopt;
    physical =
        SectorOffset(mini_stream_sectors_[in_mini >> shift_]) + (in_mini & (sector_size_ - 1));
  }
  // The length is that of the bytes used, not of a whole sector, so a stream may end in a last
  // sector that the file cuts short.
  if (physical + length > size) return std::nullopt;
  return physical;
}

// Repeats the first test of Locate to tell which of its two limits the unit broke.
std::string Image::DescribeMisplaced(Table table, std::uint32_t unit, std::uint64_t length) const {
  const bool past_mini =
      table == Table::kMiniFat &&
      (static_cast<std::uint64_t>(unit) << kMiniSectorShift) + length > mini_stream_size_;
  return std::string(WordsOf(table).unit) + " " + std::to_string(unit) + " lies past the end of " +
         (past_mini ? "the mini stream" : "the file");
}

const Error &Image::LoadDirectory() {
  if (directory_loaded_) return directory_error_;
  directory_loaded_ = true;
  // A chain that ends on a bad pointer keeps the sectors before it; a loop
  // makes the whole directory suspect.
  ChainWalk walk =
      WalkChain<Table::kFat>(first_directory_sector_, sector_count_, &directory_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    directory_error_ = Damaged(DescribeShortChain(walk, "directory"));
    return directory_error_;
  }
  // The FAT's sectors first: every chain after them is checked against them.
  ClaimFatSectors();
  if (std::optional<std::uint32_t> shared = ClaimStructure(directory_sectors_)) {
    directory_error_ =
        Damaged("directory chain reaches sector " + std::to_string(*shared) + ", which " +
                HolderOf(Table::kFat, *shared, &directory_sectors_) + " holds");
    return directory_error_;
  }
  entry_count_ = std::min<std::uint64_t>(
      static_cast<std::uint64_t>(directory_sectors_.size()) << (shift_ - kDirEntryShift), kNoEntry);
  claimed_streams_.Reserve(entry_count_);
  const std::uint8_t *root = Entry(0);
  if (root == nullptr) {
    directory_error_ = Damaged("no directory at sector " + std::to_string(first_directory_sector_));
    return directory_error_;
  }
  if (root[kDirEntryType] != kTypeRoot) {
    directory_error_ = Damaged("directory entry 0 is not the root storage");
    return directory_error_;
  }
  root_child_ = Le32(root + kDirEntryChild);
  root_start_ = Le32(root + kDirEntryStartSector);
  root_size_ = EntrySize(root);
  return directory_error_;
}

const Error &Image::LoadMiniStream() {
  if (mini_loaded_) return mini_error_;
  mini_loaded_ = true;
  // The mini stream is the root's chain; a short chain leaves the mini
  // sectors it holds readable.
  std::uint64_t wanted =
      std::min<std::uint64_t>((root_size_ + sector_size_ - 1) >> shift_, sector_count_);
  ChainWalk walk = WalkChain<Table::kFat>(root_start_, wanted, &mini_stream_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    mini_error_ = Damaged(DescribeShortChain(walk, "mini stream"));
    return mini_error_;
  }
  if (std::optional<std::uint32_t> shared = ClaimStructure(mini_stream_sectors_)) {
    mini_error_ =
        Damaged("mini stream chain reaches sector " + std::to_string(*shared) + ", which " +
                HolderOf(Table::kFat, *shared, &mini_stream_sectors_) + " holds");
    return mini_error_;
  }
  mini_stream_size_ = std::min<std::uint64_t>(
      root_size_, static_cast<std::uint64_t>(mini_stream_sectors_.size()) << shift_);
  walk = WalkChain<Table::kFat>(first_mini_fat_sector_, sector_count_, &mini_fat_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    mini_error_ = Damaged(DescribeShortChain(walk, "mini FAT"));
    return mini_error_;
  }
  if (std::optional<std::uint32_t> shared = ClaimStructure(mini_fat_sectors_)) {
    mini_error_ = Damaged("mini FAT chain reaches sector " + std::to_string(*shared) + ", which " +
                          HolderOf(Table::kFat, *shared, &mini_fat_sectors_) + " holds");
    return mini_error_;
  }
  return mini_error_;
}

void Image::ClaimFatSectors() {
  claimed_sectors_.Reserve(sector_count_);
  // As many as the file's sectors need (FatSector reads no more), each at
  // most once: a FAT sector listed twice is not claimed against itself.
  const std::uint32_t per_fat_sector = sector_size_ / 4;
  const std::uint64_t needed = (sector_count_ + per_fat_sector - 1) / per_fat_sector;
  const std::uint64_t count = std::min<std::uint64_t>(fat_sector_count_, needed);
  for (std::uint32_t index = 0; index < count; ++index) {
    if (std::optional<std::uint32_t> sector = FatSector(index))
      claimed_sectors_.TestAndSet(*sector);
  }
  for (std::uint32_t sector : difat_sectors_) claimed_sectors_.TestAndSet(sector);
}

std::optional<std::uint32_t> Image::ClaimStructure(const std::vector<std::uint32_t> &sectors) {
  claimed_sectors_.Reserve(sector_count_);
  for (std::uint32_t sector : sectors) {
    if (claimed_sectors_.TestAndSet(sector)) return sector;
  }
  return std::nullopt;
}

std::string Image::HolderOf(Table table, std::uint32_t unit,
                            const std::vector<std::uint32_t> *self) {
  // Only on the way to an error: the lists are searched, not kept as a map.
  if (table == Table::kMiniFat) return "another stream";
  auto holds = [&](const std::vector<std::uint32_t> &sectors) {
    return &sectors != self && std::find(sectors.begin(), sectors.end(), unit) != sectors.end();
  };
  const std::uint32_t per_fat_sector = sector_size_ / 4;
  const std::uint64_t needed = (sector_count_ + per_fat_sector - 1) / per_fat_sector;
  const std::uint64_t count = std::min<std::uint64_t>(fat_sector_count_, needed);
  for (std::uint32_t index = 0; index < count; ++index) {
    if (FatSector(index) == unit) return "the FAT";
  }
  if (holds(difat_sectors_)) return "the DIFAT";
  if (holds(directory_sectors_)) return "the directory";
  if (holds(mini_stream_sectors_)) return "the mini stream";
  if (holds(mini_fat_sectors_)) return "the mini FAT";
  return "another stream";
}

const std::uint8_t *Image::Entry(std::uint32_t id) const {
  if (id >= entry_count_) return nullptr;
  unsigned per_sector_shift = shift_ - kDirEntryShift;
  std::uint64_t offset =
      SectorOffset(directory_sectors_[id >> per_sector_shift]) +
      (static_cast<std::uint64_t>(id & ((1u << per_sector_shift) - 1)) << kDirEntryShift);
  if (offset + kDirEntrySize > size) return nullptr;
  mapping.Need(offset, kDirEntrySize);
  return data + offset;
}

std::uint64_t Image::EntrySize(const std::uint8_t *entry) const {
  // Some version 3 writers leave garbage in the high half.
  if (major_ == 3) return Le32(entry + kDirEntryStreamSize);
  return Le64(entry + kDirEntryStreamSize);
}

// An entry of any type other than kTypeStorage comes out as a stream, as the type is not validated
// here. A storage gets size 0 whatever its entry says.
Child Image::MakeChild(std::uint32_t id, const std::uint8_t *entry, std::uint32_t depth) const {
  Child child;
  child.id = id;
  child.type = entry[kDirEntryType] == kTypeStorage ? EntryType::kStorage : EntryType::kStream;
  child.size = child.type == EntryType::kStream ? EntrySize(entry) : 0;
  child.depth = depth;
  child.name = EntryNameUtf8(entry);
  return child;
}

Result<Stream> Image::OpenEntry(std::uint32_t id, std::shared_ptr<const Image> self) {
  if (const Error &error = LoadDirectory(); Failed(error)) return error;
  const std::uint8_t *entry = Entry(id);
  if (entry == nullptr) return Damaged("no directory entry " + std::to_string(id));
  std::uint8_t type = entry[kDirEntryType];
  if (type == kTypeStorage) return Error{Status::kNotAStream, EntryNameUtf8(entry)};
  if (type != kTypeStream) return Damaged("directory entry " + std::to_string(id) + " is unused");

  Stream stream;
  stream.size_ = EntrySize(entry);
  if (stream.size_ == 0) {
    stream.image_ = std::move(self);
    return stream;
  }
  // A stream under the cutoff lies in mini sectors of the mini stream,
  // chained by the mini FAT; a longer one in sectors of the file. A mini
  // stream has at most 64 extents, a longer one at most one a sector.
  const bool regular = stream.size_ >= kMiniStreamCutoff;
  auto open_chain = [&](std::vector<Extent> *extents) {
    return regular ? OpenChain<Table::kFat>(id, entry, stream.size_, extents)
                   : OpenChain<Table::kMiniFat>(id, entry, stream.size_, extents);
  };
  const std::uint64_t most = regular ? (stream.size_ >> shift_) + 1 : 64;
  if (id < kCachedEntries && most <= kCachedExtents - extents_.size()) {
    const std::size_t spans =
        static_cast<std::size_t>(std::min<std::uint64_t>(entry_count_, kCachedEntries));
    if (stream_spans_.size() < spans) stream_spans_.resize(spans);
    ExtentSpan &span = stream_spans_[id];
    if (span.count == 0) {
      const std::size_t first = extents_.size();
      const Error error = open_chain(&extents_);
      if (Failed(error)) {
        extents_.resize(first);
        return error;
      }
      span = ExtentSpan{first, extents_.size() - first};
    }
    stream.extents_ = &extents_;
    stream.first_extent_ = span.first;
    stream.extent_count_ = span.count;
  } else {
    const Error error = open_chain(&stream.own_extents_);
    if (Failed(error)) return error;
  }
  stream.image_ = std::move(self);
  return stream;
}

template <Table table>
Error Image::OpenChain(std::uint32_t id, const std::uint8_t *entry, std::uint64_t size,
                       std::vector<Extent> *out) {
  const std::uint32_t start = Le32(entry + kDirEntryStartSector);
  auto where = [&]() { return "stream \"" + EntryNameUtf8(entry) + "\": "; };
  const TableWords words = WordsOf(table);
  std::uint64_t space = sector_count_ << shift_;
  unsigned unit_shift = shift_;
  if constexpr (table == Table::kMiniFat) {
    if (const Error &error = LoadMiniStream(); Failed(error)) {
      return Damaged(where() + error.detail);
    }
    space = mini_stream_size_;
    unit_shift = kMiniSectorShift;
  }
  if (size > space) {
    return Damaged(where() + "size " + std::to_string(size) + " is larger than " + words.space);
  }
  const std::uint64_t unit_size = std::uint64_t{1} << unit_shift;
  const std::uint64_t wanted = (size + unit_size - 1) >> unit_shift;
  // The chain is walked as WalkChain walks it (the same checks, in the same
  // order), and each sector is placed as it is reached, so that the stream's
  // extents are made in the one pass. The chain's end is checked before a
  // sector's place: a short chain is the damage reported, even when one of
  // its sectors lies outside its space too.
  //
  // The set of claimed sectors is the walk's visited set too: a stream
  // opened for the first time marks each sector it reaches, and a sector
  // marked already is either one of its own (a loop) or another's (sharing),
  // told apart afterwards. A stream that opens keeps its marks as its claim;
  // one that does not takes them back. A stream opened again walks the same
  // chain, which held no loop: it needs no marks.
  constexpr bool kFat = table == Table::kFat;
  VisitSet &claimed = kFat ? claimed_sectors_ : claimed_mini_sectors_;
  const std::uint64_t count =
      kFat ? sector_count_ : (mini_stream_size_ + kMiniSectorSize - 1) >> kMiniSectorShift;
  const bool claim = !claimed_streams_.Test(id);
  if (claim) claimed.Reserve(count);
  std::vector<Extent> &extents = *out;
  const std::size_t first_extent = extents.size();
  TableSpan span;
  ChainWalk walk;
  bool misplaced = false;
  std::uint32_t misplaced_unit = 0;
  std::uint64_t misplaced_length = 0;
  std::uint64_t collected = 0;
  std::uint32_t sector = start;
  while (collected < wanted) {
    if (sector > kMaxRegularSector || sector >= count) {
      walk = {sector == kEndOfChain ? ChainEnd::kEndOfChain : ChainEnd::kBadSector, sector};
      break;
    }
    if (claim && claimed.TestAndSet(sector)) {
      walk = {ChainEnd::kShared, sector};
      break;
    }
    const std::uint64_t logical = collected << unit_shift;
    const std::uint64_t length = std::min<std::uint64_t>(unit_size, size - logical);
    ++collected;
    if (!misplaced) {
      std::optional<std::uint64_t> physical = Locate<table>(sector, length);
      if (!physical) {
        misplaced = true;
        misplaced_unit = sector;
        misplaced_length = length;
      } else if (extents.size() > first_extent &&
                 extents.back().physical + extents.back().length == *physical) {
        extents.back().length += length;
      } else {
        extents.push_back(Extent{logical, *physical, length});
      }
    }
    if (collected == wanted) break;
    std::optional<std::uint32_t> next = Next<table>(sector, &span);
    if (!next) {
      walk = {ChainEnd::kNoFatEntry, sector};
      break;
    }
    sector = *next;
  }
  if (claim && collected == wanted && !misplaced) {
    claimed_streams_.TestAndSet(id);
  } else if (claim) {
    // Refused: the same chain again, its sectors' marks taken back; the
    // sector it stopped at was a loop when the chain had reached it before.
    TableSpan again;
    std::uint32_t at = start;
    for (std::uint64_t i = 0; i < collected; ++i) {
      if (walk.end == ChainEnd::kShared && at == walk.at) walk.end = ChainEnd::kLoop;
      claimed.Clear(at);
      if (i + 1 < collected) at = Next<table>(at, &again).value_or(kEndOfChain);
    }
  }
  if (collected < wanted) {
    if (walk.end == ChainEnd::kShared) {
      return Damaged(where() + words.table + " chain reaches " + words.unit + " " +
                     std::to_string(walk.at) + ", which " + HolderOf(table, walk.at) + " holds");
    }
    if (walk.end == ChainEnd::kEndOfChain) {
      return Damaged(where() + "size " + std::to_string(size) + " is larger than its chain of " +
                     std::to_string(collected) + " " + words.unit + "s");
    }
    return Damaged(where() + DescribeShortChain(walk, words.table, words.space));
  }
  if (misplaced) {
    return Damaged(where() + DescribeMisplaced(table, misplaced_unit, misplaced_length));
  }
  return Error{};
}

}  // namespace cfb::detail
