#include <cfb/reader.h>

#include <algorithm>
#include <cstring>

#include "mapping.h"

namespace cfb {
namespace {

// The header, the first 512 bytes of the file.
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderSignature = 0x00;
constexpr std::size_t kHeaderMajorVersion = 0x1A;
constexpr std::size_t kHeaderByteOrder = 0x1C;
constexpr std::size_t kHeaderSectorShift = 0x1E;
constexpr std::size_t kHeaderMiniSectorShift = 0x20;
constexpr std::size_t kHeaderFatSectorCount = 0x2C;
constexpr std::size_t kHeaderFirstDirectorySector = 0x30;
constexpr std::size_t kHeaderMiniStreamCutoff = 0x38;
constexpr std::size_t kHeaderFirstMiniFatSector = 0x3C;
constexpr std::size_t kHeaderFirstDifatSector = 0x44;
constexpr std::size_t kHeaderDifat = 0x4C;
constexpr std::uint32_t kHeaderDifatEntries = 109;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint16_t kByteOrderMark = 0xFFFE;
constexpr unsigned kMiniSectorShift = 6;
constexpr std::uint32_t kMiniSectorSize = 1u << kMiniSectorShift;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Sector numbers above kMaxRegularSector are markers, not sectors.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// A directory entry, 128 bytes.
constexpr unsigned kDirEntryShift = 7;
constexpr std::size_t kDirEntrySize = 1u << kDirEntryShift;
constexpr std::size_t kDirEntryName = 0x00;
constexpr std::size_t kDirEntryNameLength = 0x40;
constexpr std::size_t kDirEntryType = 0x42;
constexpr std::size_t kDirEntryLeft = 0x44;
constexpr std::size_t kDirEntryRight = 0x48;
constexpr std::size_t kDirEntryChild = 0x4C;
constexpr std::size_t kDirEntryStartSector = 0x74;
constexpr std::size_t kDirEntryStreamSize = 0x78;
constexpr std::size_t kMaxNameUnits = 32;  // 64 bytes of UTF-16

constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// Runs of a stream at least this long have their pages released as they are
// read (Stream::ReadAt).
constexpr std::uint64_t kReleaseRun = 1u << 20;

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

Error MakeError(Status status, std::string detail) { return Error{status, std::move(detail)}; }
Error Damaged(std::string detail) { return MakeError(Status::kDamaged, std::move(detail)); }
bool Failed(const Error &e) { return e.status != Status::kOk; }

std::string Hex(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
  return s;
}

// The upper case of a UTF-16 code unit as far as names of compound files
// need it: ASCII and Latin-1 letters.
inline std::uint16_t Upper(std::uint16_t c) {
  if (c < 0x80)
    return static_cast<std::uint16_t>(c - (static_cast<unsigned>(c - 'a') < 26u ? 0x20 : 0));
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}

// A name as the tree orders it: upper-cased code units.
struct Key {
  std::uint16_t units[kMaxNameUnits];
  std::size_t length = 0;
};

// A child of the root in the index of names: its key, built once.
struct NamedEntry {
  Key key;
  std::uint32_t id;
};

// Shorter names sort first; names of equal length by their code units.
int CompareKeys(const Key &a, const Key &b) {
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  // Names of one message share long prefixes: skip them four units at a
  // time, then find the first unit that differs.
  std::size_t i = 0;
  for (; i + 4 <= a.length; i += 4) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a.units + i, sizeof wa);
    std::memcpy(&wb, b.units + i, sizeof wb);
    if (wa != wb) break;
  }
  for (; i < a.length; ++i) {
    if (a.units[i] != b.units[i]) return a.units[i] < b.units[i] ? -1 : 1;
  }
  return 0;
}

// The name of a directory entry: as many code units as its length field
// covers (which counts the terminator, in bytes), up to the first zero unit.
// A length past the 64-byte name field leaves the name unreadable: empty.
std::size_t NameUnits(const std::uint8_t *entry) {
  std::size_t length = Le16(entry + kDirEntryNameLength);
  if (length > 2 * kMaxNameUnits) return 0;
  std::size_t units = (length + 1) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    if (Le16(entry + kDirEntryName + 2 * i) == 0) return i;
  }
  return units;
}

// The entry's name as a key: NameUnits and Upper in one pass.
void EntryKey(const std::uint8_t *entry, Key *key) {
  std::size_t length = Le16(entry + kDirEntryNameLength);
  std::size_t units = length > 2 * kMaxNameUnits ? 0 : (length + 1) / 2;
  std::size_t i = 0;
  for (; i < units; ++i) {
    std::uint16_t c = Le16(entry + kDirEntryName + 2 * i);
    if (c == 0) break;
    key->units[i] = Upper(c);
  }
  key->length = i;
}

std::string EntryNameUtf8(const std::uint8_t *entry) {
  std::size_t units = NameUnits(entry);
  std::string out;
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = Le16(entry + kDirEntryName + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      std::uint32_t low = Le16(entry + kDirEntryName + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return out;
}

// A bitmap of visited sectors, cleared after each walk by the walk itself.
class VisitMap {
 public:
  void Reserve(std::uint64_t count) {
    std::size_t words = static_cast<std::size_t>((count + 63) / 64);
    if (bits_.size() < words) bits_.resize(words, 0);
  }
  // Marks n; returns true if it was marked already.
  bool TestAndSet(std::uint32_t n) {
    std::uint64_t &word = bits_[n >> 6];
    std::uint64_t bit = std::uint64_t{1} << (n & 63);
    bool seen = (word & bit) != 0;
    word |= bit;
    return seen;
  }
  void Clear(std::uint32_t n) { bits_[n >> 6] &= ~(std::uint64_t{1} << (n & 63)); }

 private:
  std::vector<std::uint64_t> bits_;
};

// How a chain walk stopped.
enum class ChainEnd {
  kComplete,    // collected as many sectors as asked for
  kEndOfChain,  // the end-of-chain marker
  kBadSector,   // a free or reserved marker, or a sector past the end of the file
  kLoop,        // a sector seen before in the same chain
  kNoFatEntry,  // the FAT has no readable entry for a sector of the chain
};
struct ChainWalk {
  ChainEnd end = ChainEnd::kComplete;
  std::uint32_t at = 0;  // the offending value
};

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
    case ChainEnd::kEndOfChain:
    case ChainEnd::kComplete:
      break;
  }
  return std::string(table) + " chain ends early";
}

}  // namespace

const char *StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kNotFound:
      return "not found";
    case Status::kNotAStream:
      return "not a stream";
    case Status::kNotCompoundFile:
      return "not a compound file";
    case Status::kDamaged:
      return "damaged compound file";
    case Status::kIoError:
      return "cannot read file";
  }
  return "unknown error";
}

std::string Error::Message() const {
  std::string text = StatusText(status);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

namespace detail {

class Image {
 public:
  Mapping mapping;
  const std::uint8_t *data = nullptr;
  std::uint64_t size = 0;

  Error ReadHeader();
  unsigned major_version() const { return major_; }

  Result<Child> FindChild(std::string_view name);
  // Whether a used entry of the directory is reached from no tree at all.
  bool HasUnreachedEntries() const;
  Result<Stream> OpenStream(std::string_view name, std::shared_ptr<const Image> self) {
    std::uint32_t id = 0;
    Error error = FindEntry(name, &id);
    if (Failed(error)) return error;
    return OpenEntry(id, std::move(self));
  }
  Result<Stream> OpenEntry(std::uint32_t id, std::shared_ptr<const Image> self);
  Result<std::vector<Child>> ListChildren();

 private:
  std::uint64_t SectorOffset(std::uint32_t sector) const {
    return (static_cast<std::uint64_t>(sector) + 1) << shift_;
  }
  bool IsSector(std::uint32_t v) const { return v <= kMaxRegularSector && v < sector_count_; }
  bool FatSector(std::uint32_t index, std::uint32_t *sector);
  bool FatNext(std::uint32_t sector, std::uint32_t *next);
  bool MiniFatNext(std::uint32_t mini_sector, std::uint32_t *next) const;
  void LoadDifat();
  ChainWalk WalkFat(std::uint32_t start, std::uint64_t limit, std::vector<std::uint32_t> *out);
  ChainWalk WalkMiniFat(std::uint32_t start, std::uint64_t limit, std::vector<std::uint32_t> *out);
  Error LoadDirectory();
  Error LoadMiniStream();
  const std::uint8_t *Entry(std::uint32_t id) const;
  std::uint64_t EntrySize(const std::uint8_t *entry) const;
  Child MakeChild(std::uint32_t id, const std::uint8_t *entry) const;
  Error FindEntry(std::string_view name, std::uint32_t *id);
  void CheckTree();
  static void AddExtent(std::vector<Extent> *extents, std::uint64_t logical, std::uint64_t physical,
                        std::uint64_t length);

  unsigned major_ = 0;
  unsigned shift_ = 0;
  std::uint32_t sector_size_ = 0;
  std::uint64_t sector_count_ = 0;  // sectors that start inside the file
  std::uint32_t fat_sector_count_ = 0;
  std::uint32_t first_directory_sector_ = 0;
  std::uint32_t first_mini_fat_sector_ = 0;
  std::uint32_t first_difat_sector_ = 0;

  bool difat_loaded_ = false;
  std::vector<std::uint32_t> difat_;  // FAT sectors past the header's 109

  bool directory_loaded_ = false;
  Error directory_error_;
  std::vector<std::uint32_t> directory_sectors_;
  std::uint64_t entry_count_ = 0;
  std::uint32_t root_child_ = kNoEntry;
  std::uint32_t root_start_ = 0;
  std::uint64_t root_size_ = 0;

  bool mini_loaded_ = false;
  Error mini_error_;
  std::vector<std::uint32_t> mini_stream_sectors_;
  std::uint64_t mini_stream_size_ = 0;  // bytes the mini stream's chain holds
  std::vector<std::uint32_t> mini_fat_sectors_;

  enum class Tree { kUnchecked, kSound, kUnsound };
  Tree tree_ = Tree::kUnchecked;
  // The id of a link that leads outside the directory, when the tree has
  // one: children below it are lost, so a name not found may be among them.
  std::optional<std::uint32_t> lost_link_;
  // The id of an entry that a link leads back to, when the tree loops: the
  // link replaced whatever it once led to, so a name not found may be lost.
  std::optional<std::uint32_t> loop_link_;
  // Every valid child, found by a full walk: in tree order, and sorted by
  // name with its key (the same order, unless the tree is out of order).
  std::vector<std::uint32_t> children_;
  std::vector<NamedEntry> by_name_;

  VisitMap visited_sectors_;
  VisitMap visited_mini_sectors_;
  std::vector<std::uint32_t> scratch_;
};

Error Image::ReadHeader() {
  if (size < sizeof kSignature || std::memcmp(data + kHeaderSignature, kSignature, 8) != 0) {
    return MakeError(Status::kNotCompoundFile, "no compound-file signature");
  }
  if (size < kHeaderSize) return Damaged("file ends inside the header");
  std::uint16_t order = Le16(data + kHeaderByteOrder);
  if (order != kByteOrderMark) return Damaged("byte order mark is " + Hex(order));
  major_ = Le16(data + kHeaderMajorVersion);
  if (major_ != 3 && major_ != 4) return Damaged("unknown major version " + std::to_string(major_));
  shift_ = Le16(data + kHeaderSectorShift);
  if (shift_ != 9 && shift_ != 12) return Damaged("sector shift " + std::to_string(shift_));
  unsigned mini_shift = Le16(data + kHeaderMiniSectorShift);
  if (mini_shift != kMiniSectorShift) {
    return Damaged("mini sector shift " + std::to_string(mini_shift));
  }
  std::uint32_t cutoff = Le32(data + kHeaderMiniStreamCutoff);
  if (cutoff != kMiniStreamCutoff) return Damaged("mini stream cutoff " + std::to_string(cutoff));
  sector_size_ = 1u << shift_;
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
  std::uint32_t per_difat_sector = per_fat_sector - 1;
  std::vector<std::uint32_t> walked;
  visited_sectors_.Reserve(sector_count_);
  std::uint32_t sector = first_difat_sector_;
  while (difat_.size() < wanted && IsSector(sector)) {
    std::uint64_t offset = SectorOffset(sector);
    if (offset + sector_size_ > size) break;
    if (visited_sectors_.TestAndSet(sector)) break;
    walked.push_back(sector);
    for (std::uint32_t i = 0; i < per_difat_sector && difat_.size() < wanted; ++i) {
      difat_.push_back(Le32(data + offset + 4 * i));
    }
    sector = Le32(data + offset + 4 * per_difat_sector);
  }
  for (std::uint32_t s : walked) visited_sectors_.Clear(s);
}

bool Image::FatSector(std::uint32_t index, std::uint32_t *sector) {
  if (index >= fat_sector_count_) return false;
  std::uint32_t value;
  if (index < kHeaderDifatEntries) {
    value = Le32(data + kHeaderDifat + 4 * index);
  } else {
    if (!difat_loaded_) LoadDifat();
    if (index - kHeaderDifatEntries >= difat_.size()) return false;
    value = difat_[index - kHeaderDifatEntries];
  }
  if (!IsSector(value)) return false;
  *sector = value;
  return true;
}

bool Image::FatNext(std::uint32_t sector, std::uint32_t *next) {
  std::uint32_t fat_sector;
  if (!FatSector(sector >> (shift_ - 2), &fat_sector)) return false;
  std::uint64_t offset = SectorOffset(fat_sector) + 4 * (sector & (sector_size_ / 4 - 1));
  if (offset + 4 > size) return false;
  *next = Le32(data + offset);
  return true;
}

bool Image::MiniFatNext(std::uint32_t mini_sector, std::uint32_t *next) const {
  std::uint32_t index = mini_sector >> (shift_ - 2);
  if (index >= mini_fat_sectors_.size()) return false;
  std::uint64_t offset =
      SectorOffset(mini_fat_sectors_[index]) + 4 * (mini_sector & (sector_size_ / 4 - 1));
  if (offset + 4 > size) return false;
  *next = Le32(data + offset);
  return true;
}

ChainWalk Image::WalkFat(std::uint32_t start, std::uint64_t limit,
                         std::vector<std::uint32_t> *out) {
  ChainWalk walk;
  std::size_t first = out->size();
  visited_sectors_.Reserve(sector_count_);
  std::uint32_t sector = start;
  while (out->size() - first < limit) {
    if (sector == kEndOfChain) {
      walk = {ChainEnd::kEndOfChain, sector};
      break;
    }
    if (!IsSector(sector)) {
      walk = {ChainEnd::kBadSector, sector};
      break;
    }
    if (visited_sectors_.TestAndSet(sector)) {
      walk = {ChainEnd::kLoop, sector};
      break;
    }
    out->push_back(sector);
    if (out->size() - first == limit) break;
    if (!FatNext(sector, &sector)) {
      walk = {ChainEnd::kNoFatEntry, out->back()};
      break;
    }
  }
  for (std::size_t i = first; i < out->size(); ++i) visited_sectors_.Clear((*out)[i]);
  return walk;
}

ChainWalk Image::WalkMiniFat(std::uint32_t start, std::uint64_t limit,
                             std::vector<std::uint32_t> *out) {
  ChainWalk walk;
  std::size_t first = out->size();
  std::uint64_t mini_count = (mini_stream_size_ + kMiniSectorSize - 1) >> kMiniSectorShift;
  visited_mini_sectors_.Reserve(mini_count);
  std::uint32_t sector = start;
  while (out->size() - first < limit) {
    if (sector == kEndOfChain) {
      walk = {ChainEnd::kEndOfChain, sector};
      break;
    }
    if (sector > kMaxRegularSector || sector >= mini_count) {
      walk = {ChainEnd::kBadSector, sector};
      break;
    }
    if (visited_mini_sectors_.TestAndSet(sector)) {
      walk = {ChainEnd::kLoop, sector};
      break;
    }
    out->push_back(sector);
    if (out->size() - first == limit) break;
    if (!MiniFatNext(sector, &sector)) {
      walk = {ChainEnd::kNoFatEntry, out->back()};
      break;
    }
  }
  for (std::size_t i = first; i < out->size(); ++i) visited_mini_sectors_.Clear((*out)[i]);
  return walk;
}

Error Image::LoadDirectory() {
  if (directory_loaded_) return directory_error_;
  directory_loaded_ = true;
  // A chain that ends on a bad pointer keeps the sectors before it; a loop
  // makes the whole directory suspect.
  ChainWalk walk = WalkFat(first_directory_sector_, sector_count_, &directory_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    directory_error_ = Damaged(DescribeShortChain(walk, "directory"));
    return directory_error_;
  }
  entry_count_ = std::min<std::uint64_t>(
      static_cast<std::uint64_t>(directory_sectors_.size()) << (shift_ - kDirEntryShift), kNoEntry);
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
  return Error{};
}

Error Image::LoadMiniStream() {
  if (mini_loaded_) return mini_error_;
  mini_loaded_ = true;
  // The mini stream is the root's chain; a short chain leaves the mini
  // sectors it holds readable.
  std::uint64_t wanted =
      std::min<std::uint64_t>((root_size_ + sector_size_ - 1) >> shift_, sector_count_);
  ChainWalk walk = WalkFat(root_start_, wanted, &mini_stream_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    mini_error_ = Damaged(DescribeShortChain(walk, "mini stream"));
    return mini_error_;
  }
  mini_stream_size_ = std::min<std::uint64_t>(
      root_size_, static_cast<std::uint64_t>(mini_stream_sectors_.size()) << shift_);
  walk = WalkFat(first_mini_fat_sector_, sector_count_, &mini_fat_sectors_);
  if (walk.end == ChainEnd::kLoop) {
    mini_error_ = Damaged(DescribeShortChain(walk, "mini FAT"));
    return mini_error_;
  }
  return Error{};
}

const std::uint8_t *Image::Entry(std::uint32_t id) const {
  if (id >= entry_count_) return nullptr;
  unsigned per_sector_shift = shift_ - kDirEntryShift;
  std::uint64_t offset =
      SectorOffset(directory_sectors_[id >> per_sector_shift]) +
      (static_cast<std::uint64_t>(id & ((1u << per_sector_shift) - 1)) << kDirEntryShift);
  if (offset + kDirEntrySize > size) return nullptr;
  return data + offset;
}

std::uint64_t Image::EntrySize(const std::uint8_t *entry) const {
  // Some version 3 writers leave garbage in the high half.
  if (major_ == 3) return Le32(entry + kDirEntryStreamSize);
  return Le64(entry + kDirEntryStreamSize);
}

Child Image::MakeChild(std::uint32_t id, const std::uint8_t *entry) const {
  Child child;
  child.id = id;
  child.type = entry[kDirEntryType] == kTypeStorage ? EntryType::kStorage : EntryType::kStream;
  child.size = child.type == EntryType::kStream ? EntrySize(entry) : 0;
  child.name = EntryNameUtf8(entry);
  return child;
}

// Walks the root's whole tree once: in order, every id checked, each entry
// visited at most once, and indexes the children it finds by name. Lookups
// then search the index, which holds every child even when the tree is
// out of order, has a loop or a bad link.
void Image::CheckTree() {
  bool sound = true;
  children_.clear();
  std::vector<std::uint64_t> visited(static_cast<std::size_t>((entry_count_ + 63) / 64), 0);
  std::vector<std::uint32_t> stack;
  auto descend_left = [&](std::uint32_t id) {
    while (id != kNoEntry) {
      const std::uint8_t *entry = id < entry_count_ ? Entry(id) : nullptr;
      if (entry == nullptr) {
        sound = false;
        if (!lost_link_) lost_link_ = id;
        return;
      }
      std::uint64_t bit = std::uint64_t{1} << (id & 63);
      if (visited[id >> 6] & bit) {
        sound = false;
        if (!loop_link_) loop_link_ = id;
        return;
      }
      visited[id >> 6] |= bit;
      stack.push_back(id);
      id = Le32(entry + kDirEntryLeft);
    }
  };
  by_name_.clear();
  // Room for a message's children at once; a larger directory grows it.
  constexpr std::uint64_t kReserved = 256;
  by_name_.reserve(static_cast<std::size_t>(std::min(entry_count_, kReserved)));
  children_.reserve(by_name_.capacity());
  descend_left(root_child_);
  while (!stack.empty()) {
    std::uint32_t id = stack.back();
    stack.pop_back();
    const std::uint8_t *entry = Entry(id);
    std::uint8_t type = entry[kDirEntryType];
    if (type == kTypeStorage || type == kTypeStream) {
      NamedEntry &named = by_name_.emplace_back();
      named.id = id;
      EntryKey(entry, &named.key);
      if (by_name_.size() > 1 && CompareKeys(by_name_[by_name_.size() - 2].key, named.key) >= 0) {
        sound = false;
      }
      children_.push_back(id);
    } else {
      sound = false;
    }
    descend_left(Le32(entry + kDirEntryRight));
  }
  if (!sound) {
    // Out of order: sort, keeping the first of equal names in tree order.
    std::stable_sort(
        by_name_.begin(), by_name_.end(),
        [](const NamedEntry &a, const NamedEntry &b) { return CompareKeys(a.key, b.key) < 0; });
  }
  tree_ = sound ? Tree::kSound : Tree::kUnsound;
}

Error Image::FindEntry(std::string_view name, std::uint32_t *found) {
  Error error = LoadDirectory();
  if (Failed(error)) return error;
  Key query;
  if (name.empty() || name.size() > kMaxNameUnits) {
    return MakeError(Status::kNotFound, std::string(name));
  }
  query.length = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    query.units[i] = Upper(static_cast<unsigned char>(name[i]));
  }
  // The first lookup indexes the root's children with their keys, and every
  // lookup searches that index. Searching the tree itself compares whole
  // names at every step, and a message's first miss, certain only once the
  // whole tree has been walked, comes after a few lookups.
  if (tree_ == Tree::kUnchecked) CheckTree();
  auto it = std::lower_bound(
      by_name_.begin(), by_name_.end(), query,
      [](const NamedEntry &named, const Key &q) { return CompareKeys(named.key, q) < 0; });
  if (it != by_name_.end() && CompareKeys(it->key, query) == 0) {
    *found = it->id;
    return Error{};
  }
  if (lost_link_) {
    return Damaged("no child \"" + std::string(name) +
                   "\" in a directory tree that links to entry " + std::to_string(*lost_link_) +
                   ", outside the directory");
  }
  if (loop_link_ && HasUnreachedEntries()) {
    return Damaged("no child \"" + std::string(name) +
                   "\" in a directory tree that loops back to entry " +
                   std::to_string(*loop_link_));
  }
  return MakeError(Status::kNotFound, std::string(name));
}

// Walks every tree of the directory, the root's and each storage's, each
// entry at most once, and tells whether a stream or storage was left over.
// Only asked when a loop in the root's tree may have replaced a link.
bool Image::HasUnreachedEntries() const {
  std::vector<bool> reached(static_cast<std::size_t>(entry_count_), false);
  std::vector<std::uint32_t> pending = {0};
  reached[0] = true;
  while (!pending.empty()) {
    const std::uint8_t *entry = Entry(pending.back());
    pending.pop_back();
    if (entry == nullptr) continue;
    for (std::size_t link : {kDirEntryLeft, kDirEntryRight, kDirEntryChild}) {
      const std::uint32_t next = Le32(entry + link);
      if (next < entry_count_ && !reached[next]) {
        reached[next] = true;
        pending.push_back(next);
      }
    }
  }
  for (std::uint32_t id = 1; id < entry_count_; ++id) {
    const std::uint8_t *entry = Entry(id);
    if (entry == nullptr || reached[id]) continue;
    const std::uint8_t type = entry[kDirEntryType];
    if (type == kTypeStorage || type == kTypeStream) return true;
  }
  return false;
}

Result<Child> Image::FindChild(std::string_view name) {
  std::uint32_t id = 0;
  Error error = FindEntry(name, &id);
  if (Failed(error)) return error;
  return MakeChild(id, Entry(id));
}

Result<std::vector<Child>> Image::ListChildren() {
  Error error = LoadDirectory();
  if (Failed(error)) return error;
  if (tree_ == Tree::kUnchecked) CheckTree();
  std::vector<Child> list;
  list.reserve(children_.size());
  for (std::uint32_t id : children_) list.push_back(MakeChild(id, Entry(id)));
  return list;
}

void Image::AddExtent(std::vector<Extent> *extents, std::uint64_t logical, std::uint64_t physical,
                      std::uint64_t length) {
  if (!extents->empty()) {
    Extent &last = extents->back();
    if (last.physical + last.length == physical) {
      last.length += length;
      return;
    }
  }
  extents->push_back(Extent{logical, physical, length});
}

Result<Stream> Image::OpenEntry(std::uint32_t id, std::shared_ptr<const Image> self) {
  Error error = LoadDirectory();
  if (Failed(error)) return error;
  const std::uint8_t *entry = Entry(id);
  if (entry == nullptr) return Damaged("no directory entry " + std::to_string(id));
  std::uint8_t type = entry[kDirEntryType];
  if (type == kTypeStorage) return MakeError(Status::kNotAStream, EntryNameUtf8(entry));
  if (type != kTypeStream) return Damaged("directory entry " + std::to_string(id) + " is unused");

  Stream stream;
  stream.image_ = std::move(self);
  stream.size_ = EntrySize(entry);
  std::uint32_t start = Le32(entry + kDirEntryStartSector);
  std::uint64_t size = stream.size_;
  auto where = [&]() { return "stream \"" + EntryNameUtf8(entry) + "\": "; };
  if (size == 0) return stream;

  std::vector<std::uint32_t> &chain = scratch_;
  chain.clear();
  if (size < kMiniStreamCutoff) {
    error = LoadMiniStream();
    if (Failed(error)) return Damaged(where() + error.detail);
    if (size > mini_stream_size_) {
      return Damaged(where() + "size " + std::to_string(size) + " is larger than the mini stream");
    }
    std::uint64_t wanted = (size + kMiniSectorSize - 1) >> kMiniSectorShift;
    ChainWalk walk = WalkMiniFat(start, wanted, &chain);
    if (chain.size() < wanted) {
      if (walk.end == ChainEnd::kEndOfChain) {
        return Damaged(where() + "size " + std::to_string(size) + " is larger than its chain of " +
                       std::to_string(chain.size()) + " mini sectors");
      }
      return Damaged(where() + DescribeShortChain(walk, "mini FAT", "the mini stream"));
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
      std::uint64_t logical = static_cast<std::uint64_t>(i) << kMiniSectorShift;
      std::uint64_t length = std::min<std::uint64_t>(kMiniSectorSize, size - logical);
      std::uint64_t in_mini = static_cast<std::uint64_t>(chain[i]) << kMiniSectorShift;
      if (in_mini + length > mini_stream_size_) {
        return Damaged(where() + "mini sector " + std::to_string(chain[i]) +
                       " lies past the end of the mini stream");
      }
      std::uint64_t physical =
          SectorOffset(mini_stream_sectors_[in_mini >> shift_]) + (in_mini & (sector_size_ - 1));
      if (physical + length > this->size) {
        return Damaged(where() + "mini sector " + std::to_string(chain[i]) +
                       " lies past the end of the file");
      }
      AddExtent(&stream.extents_, logical, physical, length);
    }
    return stream;
  }

  if (size > (sector_count_ << shift_)) {
    return Damaged(where() + "size " + std::to_string(size) + " is larger than the file");
  }
  std::uint64_t wanted = (size + sector_size_ - 1) >> shift_;
  ChainWalk walk = WalkFat(start, wanted, &chain);
  if (chain.size() < wanted) {
    if (walk.end == ChainEnd::kEndOfChain) {
      return Damaged(where() + "size " + std::to_string(size) + " is larger than its chain of " +
                     std::to_string(chain.size()) + " sectors");
    }
    return Damaged(where() + DescribeShortChain(walk, "FAT"));
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::uint64_t logical = static_cast<std::uint64_t>(i) << shift_;
    std::uint64_t length = std::min<std::uint64_t>(sector_size_, size - logical);
    std::uint64_t physical = SectorOffset(chain[i]);
    if (physical + length > this->size) {
      return Damaged(where() + "sector " + std::to_string(chain[i]) +
                     " lies past the end of the file");
    }
    AddExtent(&stream.extents_, logical, physical, length);
  }
  return stream;
}

}  // namespace detail

std::size_t Stream::ReadAt(std::uint64_t offset, void *dest, std::size_t n) const {
  if (offset >= size_ || n == 0) return 0;
  if (n > size_ - offset) n = static_cast<std::size_t>(size_ - offset);
  std::size_t i = hint_;
  if (i >= extents_.size() || extents_[i].logical > offset ||
      offset - extents_[i].logical >= extents_[i].length) {
    auto it = std::upper_bound(
        extents_.begin(), extents_.end(), offset,
        [](std::uint64_t value, const detail::Extent &e) { return value < e.logical; });
    i = static_cast<std::size_t>(it - extents_.begin()) - 1;
  }
  auto *out = static_cast<std::uint8_t *>(dest);
  std::size_t done = 0;
  const std::uint8_t *base = image_->data;
  const bool mapped = image_->mapping.mapped();
  while (done < n) {
    const detail::Extent &e = extents_[i];
    std::uint64_t within = offset - e.logical;
    std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(e.length - within, n - done));
    std::memcpy(out + done, base + e.physical + within, chunk);
    if (mapped && e.length >= kReleaseRun) {
      // Hand back the pages of a long run once a good part of it is read.
      std::uint64_t end = e.physical + within + chunk;
      if (released_ < e.physical || released_ > end) released_ = e.physical;
      if (end - released_ >= kReleaseRun) {
        image_->mapping.Release(released_, end - released_);
        released_ = end;
      }
    }
    done += chunk;
    offset += chunk;
    if (within + chunk == e.length && i + 1 < extents_.size()) ++i;
  }
  hint_ = i;
  return done;
}

std::size_t Stream::Read(void *dest, std::size_t n) {
  std::size_t count = ReadAt(position_, dest, n);
  position_ += count;
  return count;
}

Result<Reader> Reader::Open(const std::string &path) {
  auto image = std::make_shared<detail::Image>();
  std::string why;
  if (!image->mapping.MapFile(path, &why)) return Error{Status::kIoError, why};
  image->data = image->mapping.data();
  image->size = image->mapping.size();
  Error error = image->ReadHeader();
  if (Failed(error)) return error;
  return Reader(std::move(image));
}

Result<Reader> Reader::OpenMemory(const void *data, std::size_t size) {
  auto image = std::make_shared<detail::Image>();
  image->mapping.Borrow(data, size);
  image->data = image->mapping.data();
  image->size = size;
  Error error = image->ReadHeader();
  if (Failed(error)) return error;
  return Reader(std::move(image));
}

Result<Child> Reader::FindChild(std::string_view name) const { return image_->FindChild(name); }

Result<Stream> Reader::OpenStream(std::string_view name) const {
  return image_->OpenStream(name, image_);
}

Result<Stream> Reader::OpenStream(const Child &child) const {
  return image_->OpenEntry(child.id, image_);
}

Result<std::vector<Child>> Reader::ListChildren() const { return image_->ListChildren(); }

unsigned Reader::major_version() const { return image_->major_version(); }

}  // namespace cfb
