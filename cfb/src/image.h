// The reader's view of one file: its header, the two allocation tables (the
// FAT and the mini FAT) walked by one chain walker, the directory, and an
// index of names per storage, each built at the first lookup in that
// storage. Shared by a Reader and the Streams opened from it.
#ifndef MSGFILTER_CFB_IMAGE_H
#define MSGFILTER_CFB_IMAGE_H

#include <cfb/reader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout.h"
#include "mapping.h"
#include "names.h"
#include "visit_set.h"

namespace cfb::detail {

// Storages below the root that a lookup goes down through at the most; a
// storage deeper than that is refused as damage (a file can nest a storage
// in itself, and a tree of storages may be deeper than any message needs).
inline constexpr std::uint32_t kMaxDepth = 64;

inline Error Damaged(std::string detail) { return Error{Status::kDamaged, std::move(detail)}; }
inline bool Failed(const Error &e) { return e.status != Status::kOk; }

// How a chain walk stopped.
enum class ChainEnd {
  kComplete,    // collected as many sectors as asked for
  kEndOfChain,  // the end-of-chain marker
  kBadSector,   // a free or reserved marker, or a sector past the end of its space
  kLoop,        // a sector seen before in the same chain
  kNoFatEntry,  // the table has no readable entry for a sector of the chain
  kShared,      // a sector that another stream, or the file's structure, holds
};
struct ChainWalk {
  ChainEnd end = ChainEnd::kComplete;
  std::uint32_t at = 0;  // the offending value
};

// The entries of one sector of an allocation table that lie inside the file:
// a chain walk finds the table's sector once for every run of sectors whose
// entries it holds (128 of them with 512-byte sectors), not once per sector.
struct TableSpan {
  std::uint32_t index = 0xFFFFFFFF;  // which sector of the table; none yet
  std::uint32_t count = 0;           // entries readable in it
  const std::uint8_t *entries = nullptr;
};

// The two allocation tables: the FAT chains sectors of the file, the mini
// FAT chains mini sectors of the mini stream.
enum class Table { kFat, kMiniFat };

// A child in a storage's index of names: its key and the key's hash, built
// once.
struct NamedEntry {
  Key key;
  std::uint32_t id;
  std::uint32_t hash;
};

// An entry on the stack of a walk of a tree, with where it lies.
struct PendingEntry {
  std::uint32_t id;
  const std::uint8_t *entry;
};

// The children of one storage, found by one walk of its red-black tree.
struct StorageIndex {
  bool built = false;
  // The id of a link that leads outside the directory, when the tree has
  // one: children below it are lost, so a name not found may be among them.
  std::optional<std::uint32_t> lost_link;
  // The id of an entry that a link leads back to, when the tree loops: the
  // link replaced whatever it once led to, so a name not found may be lost.
  std::optional<std::uint32_t> loop_link;
  // Damage found when it was built: its tree reaches an entry that lies in
  // another storage's tree (storages that share children, or a storage that
  // holds itself). Every lookup in the storage gives it.
  Error shared;
  // Every valid child with its key, in tree order (by_name), unless the
  // table below was given up: then by_name is sorted and `children` holds
  // the ids in tree order.
  std::vector<NamedEntry> by_name;
  std::vector<std::uint32_t> children;
  // The children by the hash of their key: positions in by_name plus one (0:
  // an empty slot), placed by linear probing, the first of equal names in
  // tree order only; a power of two, at least twice as many as the
  // children. Empty when building it took more probes than its budget
  // (names made to collide): by_name is sorted by key then, and searched.
  std::vector<std::uint32_t> slots;
};

class Image {
 public:
  Mapping mapping;
  const std::uint8_t *data = nullptr;
  std::uint64_t size = 0;

  Error ReadHeader();
  unsigned major_version() const { return major_; }

  // The children of `storage` (the root, id 0, or a storage entry).
  Result<Child> FindChild(const Child &storage, std::string_view name);
  // The entry id of the child, without making a Child (no name to convert).
  Result<std::uint32_t> FindId(const Child &storage, std::string_view name);
  Result<std::vector<Child>> ListChildren(const Child &storage);
  // The storage at `path` below `from` (names joined by '/'), by id and
  // depth alone (no name made). The last path found is kept: the streams of
  // one recipient or attachment are opened one after the other.
  Error FindStoragePath(const Child &from, std::string_view path, Child *storage);
  Result<Stream> OpenEntry(std::uint32_t id, std::shared_ptr<const Image> self);

 private:
  std::uint64_t SectorOffset(std::uint32_t sector) const {
    return (static_cast<std::uint64_t>(sector) + 1) << shift_;
  }
  bool IsSector(std::uint32_t v) const {
    return v <= layout::kMaxRegularSector && v < sector_count_;
  }
  std::optional<std::uint32_t> FatSector(std::uint32_t index);
  // The entry of `sector` in the table, when the table has a readable one.
  // `span` keeps the table's sector of the last entry read, for the next.
  template <Table table>
  std::optional<std::uint32_t> Next(std::uint32_t sector, TableSpan *span) {
    const std::uint32_t index = sector >> (shift_ - 2);
    if (index != span->index) FindSpan<table>(index, span);
    const std::uint32_t within = sector & (sector_size_ / 4 - 1);
    if (within >= span->count) return std::nullopt;
    return layout::Le32(span->entries + 4 * within);
  }
  // Makes *span the entries of the table's sector `index` (none when the
  // table has no such sector).
  template <Table table>
  void FindSpan(std::uint32_t index, TableSpan *span);
  void LoadDifat();
  // Collects up to `limit` sectors of the chain from `start` into *out. One
  // walker for both tables, made for each at compile time: a chain of a
  // stream is walked at every open, and the table's checks stay out of the
  // loop's branches.
  template <Table table>
  ChainWalk WalkChain(std::uint32_t start, std::uint64_t limit, std::vector<std::uint32_t> *out);
  // Where the first `length` bytes of sector `unit` lie in the file; none
  // when they do not lie inside its space (DescribeMisplaced says how).
  template <Table table>
  std::optional<std::uint64_t> Locate(std::uint32_t unit, std::uint64_t length) const;
  std::string DescribeMisplaced(Table table, std::uint32_t unit, std::uint64_t length) const;
  // Walks the chain of a stream of `size` bytes and places its sectors in
  // extents appended to *extents; an error when the chain cannot hold the
  // stream.
  template <Table table>
  Error OpenChain(std::uint32_t id, const std::uint8_t *entry, std::uint64_t size,
                  std::vector<Extent> *extents);
  // Claims the sectors of one part of the file's structure (the directory,
  // the mini stream, the mini FAT: `sectors`, walked from its chain): the
  // first that the FAT, the DIFAT or another part holds already, if any.
  std::optional<std::uint32_t> ClaimStructure(const std::vector<std::uint32_t> &sectors);
  // Claims the FAT's own sectors, as the header and the DIFAT list them.
  void ClaimFatSectors();
  // What holds a claimed sector: "the FAT", "the directory", ..., or
  // "another stream"; `self`, the chain being claimed, is not asked.
  std::string HolderOf(Table table, std::uint32_t unit,
                       const std::vector<std::uint32_t> *self = nullptr);
  // Load once; they return the error kept from that load (none: an empty
  // status), without copying it.
  const Error &LoadDirectory();
  const Error &LoadMiniStream();
  const std::uint8_t *Entry(std::uint32_t id) const;
  std::uint64_t EntrySize(const std::uint8_t *entry) const;
  Child MakeChild(std::uint32_t id, const std::uint8_t *entry, std::uint32_t depth) const;
  // The index of a storage's children, built at the first request.
  Result<StorageIndex *> IndexOf(const Child &storage);
  // `storage` is the id of the storage whose tree starts at `first`.
  void BuildIndex(std::uint32_t storage, std::uint32_t first, StorageIndex *index);
  // Fills index->slots from index->by_name, or sorts by_name.
  static void BuildTable(StorageIndex *index);
  // The position in index.by_name of the child whose key is `query`.
  static std::optional<std::size_t> Search(const StorageIndex &index, const Key &query);
  // "storage \"NAME\"", or "the root storage" for id 0.
  std::string StorageWords(std::uint32_t storage) const;
  // Whether a used entry of the directory is reached from no tree at all.
  bool HasUnreachedEntries();

  unsigned major_ = 0;
  unsigned shift_ = 0;
  std::uint32_t sector_size_ = 0;
  std::uint64_t sector_count_ = 0;  // sectors that start inside the file
  std::uint32_t fat_sector_count_ = 0;
  std::uint32_t first_directory_sector_ = 0;
  std::uint32_t first_mini_fat_sector_ = 0;
  std::uint32_t first_difat_sector_ = 0;

  bool difat_loaded_ = false;
  std::vector<std::uint32_t> difat_;          // FAT sectors past the header's 109
  std::vector<std::uint32_t> difat_sectors_;  // the DIFAT's own sectors

  bool directory_loaded_ = false;
  Error directory_error_;
  std::vector<std::uint32_t> directory_sectors_;
  std::uint64_t entry_count_ = 0;
  std::uint32_t root_child_ = layout::kNoEntry;
  std::uint32_t root_start_ = 0;
  std::uint64_t root_size_ = 0;

  bool mini_loaded_ = false;
  Error mini_error_;
  std::vector<std::uint32_t> mini_stream_sectors_;
  std::uint64_t mini_stream_size_ = 0;  // bytes the mini stream's chain holds
  std::vector<std::uint32_t> mini_fat_sectors_;

  // The path FindStoragePath found last, the storage it started from, and
  // the id and depth of the storage it found.
  std::string storage_path_;
  std::uint32_t storage_path_from_ = 0;
  std::uint32_t storage_path_id_ = 0;
  std::uint32_t storage_path_depth_ = 0;

  // The root's index, and those of the storages below it by entry id.
  StorageIndex root_index_;
  std::unordered_map<std::uint32_t, StorageIndex> storage_indexes_;
  // The storage below the root whose index IndexOf gave last (the map's
  // elements stay where they are), with the depth it was asked at: a
  // recipient's or an attachment's streams are opened one after the other.
  StorageIndex *last_index_ = nullptr;
  std::uint32_t last_index_id_ = 0;
  std::uint32_t last_index_depth_ = 0;
  // By entry id, the storage in whose tree an index build found the entry
  // (kNoEntry: none yet). Each entry of a sound directory lies in one tree
  // only; one reached from a second tree is damage, so that no storage or
  // stream can be reached by two paths and rendered once for each.
  std::vector<std::uint32_t> entry_storage_;

  // The extents of the streams opened, one after the other, and where each
  // stream's lie by entry id: a stream (a string, a property stream, a body)
  // is often opened more than once for one message (tested, then shown),
  // and the file does not change, so its chain is walked and checked once.
  // Bounded: entries below kCachedEntries, kCachedExtents in all (a stream
  // that could need more keeps its own).
  struct ExtentSpan {
    std::size_t first = 0;
    std::size_t count = 0;  // none: not opened yet
  };
  static constexpr std::uint32_t kCachedEntries = 8192;
  static constexpr std::size_t kCachedExtents = std::size_t{1} << 16;
  std::vector<Extent> extents_;
  std::vector<ExtentSpan> stream_spans_;

  VisitSet visited_sectors_;
  VisitSet visited_mini_sectors_;
  // The sectors (and mini sectors) that the file's structure or a stream
  // opened whole has claimed, and the streams whose chains have claimed
  // theirs. A stream whose chain reaches a sector claimed by something else
  // is refused: no two streams, and no stream and the directory, the FAT or
  // the mini stream, share a sector, so that what a message's streams give
  // is at most what the file holds. A stream opened again claims nothing
  // new and is not refused by its own sectors. A stream's first walk marks
  // its sectors here as it goes, in place of a visited set (OpenChain); the
  // visited sets serve the walks of the file's structure.
  VisitSet claimed_sectors_;
  VisitSet claimed_mini_sectors_;
  VisitSet claimed_streams_;
  VisitSet visited_entries_;
  std::vector<PendingEntry> index_stack_;
  std::vector<NamedEntry> index_names_;
};

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_IMAGE_H
