// The children of a storage: one index of names per storage, built at the
// first lookup in it by one bounded walk of its red-black tree. The root's
// is the one a message reads most; a recipient's, an attachment's or an
// embedded message's is built the same way, when a name is first looked up
// in that storage. Each walk notes the storage in whose tree it found each
// entry: a tree that reaches an entry of another storage's tree makes the
// directory a graph rather than a tree, and is damage.
#include <algorithm>

#include "image.h"

namespace cfb::detail {

using namespace layout;

Result<StorageIndex *> Image::IndexOf(const Child &storage) {
  // The root's index, once built, stands for a directory that loaded.
  if (storage.id == 0 && root_index_.built) return &root_index_;
  // The storage asked last, found sound: the same again (its entry, its
  // depth and its index do not change).
  if (last_index_ != nullptr && storage.id == last_index_id_ &&
      storage.depth == last_index_depth_) {
    return last_index_;
  }
  if (const Error &error = LoadDirectory(); Failed(error)) return error;
  if (storage.id == 0) {
    BuildIndex(0, root_child_, &root_index_);
    return &root_index_;
  }
  const std::uint8_t *entry = Entry(storage.id);
  if (entry == nullptr) return Damaged("no directory entry " + std::to_string(storage.id));
  if (entry[kDirEntryType] != kTypeStorage) {
    return Error{Status::kNotAStorage, EntryNameUtf8(entry)};
  }
  if (storage.depth >= kMaxDepth) {
    return Damaged("storage \"" + EntryNameUtf8(entry) + "\" lies more than " +
                   std::to_string(kMaxDepth) + " storages deep");
  }
  StorageIndex &index = storage_indexes_[storage.id];
  if (!index.built) BuildIndex(storage.id, Le32(entry + kDirEntryChild), &index);
  if (Failed(index.shared)) return index.shared;
  last_index_ = &index;
  last_index_id_ = storage.id;
  last_index_depth_ = storage.depth;
  return &index;
}

// Walks a storage's whole tree once: in order, every id checked, each entry
// visited at most once, and indexes the children it finds by name. Lookups
// then search the index, which holds every child even when the tree is out
// of order, has a loop or a bad link. An entry found before in another
// storage's tree (or the entry of a storage in its own tree) ends the walk:
// the storage's lookups are damage.
void Image::BuildIndex(std::uint32_t storage, std::uint32_t first, StorageIndex *index) {
  index->built = true;
  // Filled once for the whole directory, so that a walk clears nothing.
  if (entry_storage_.size() < entry_count_) {
    entry_storage_.resize(static_cast<std::size_t>(entry_count_), kNoEntry);
  }
  // Each entry waiting with where it lies, found once; the stack is kept
  // from one walk to the next.
  std::vector<PendingEntry> &stack = index_stack_;
  stack.clear();
  auto descend_left = [&](std::uint32_t id) {
    while (id != kNoEntry) {
      const std::uint8_t *entry = id < entry_count_ ? Entry(id) : nullptr;
      if (entry == nullptr) {
        if (!index->lost_link) index->lost_link = id;
        return;
      }
      std::uint32_t &found_in = entry_storage_[id];
      if (found_in == storage) {
        if (!index->loop_link) index->loop_link = id;
        return;
      }
      if (found_in != kNoEntry) {
        index->shared = Damaged(StorageWords(storage) + ": directory tree reaches entry " +
                                std::to_string(id) + ", which lies in " +
                                (found_in == 0 ? std::string("the root's tree")
                                               : "the tree of " + StorageWords(found_in)));
        return;
      }
      found_in = storage;
      stack.push_back(PendingEntry{id, entry});
      id = Le32(entry + kDirEntryLeft);
    }
  };
  // The children found, gathered where the walks of earlier storages left
  // their room, and then kept at their count: a storage's index holds no
  // room it does not use, and its walk grows no vector of its own.
  std::vector<NamedEntry> &found = index_names_;
  found.clear();
  descend_left(first);
  while (!stack.empty() && !Failed(index->shared)) {
    const auto [id, entry] = stack.back();
    stack.pop_back();
    std::uint8_t type = entry[kDirEntryType];
    if (type == kTypeStorage || type == kTypeStream) {
      NamedEntry &named = found.emplace_back();
      named.id = id;
      EntryKey(entry, &named.key);
      named.hash = HashKey(named.key);
    }
    descend_left(Le32(entry + kDirEntryRight));
  }
  if (Failed(index->shared)) return;
  index->by_name.assign(found.begin(), found.end());
  BuildTable(index);
}

// A table of names answers a lookup, found or not, in about one probe and
// one comparison of keys, where a search of the sorted names compares at
// every step. It holds the same children the search would find: the first
// of equal names in tree order (the search's sort is stable), whatever the
// order of the tree.
void Image::BuildTable(StorageIndex *index) {
  const std::vector<NamedEntry> &by_name = index->by_name;
  std::size_t size = 16;
  while (size < 2 * by_name.size()) size *= 2;
  std::vector<std::uint32_t> &slots = index->slots;
  slots.assign(size, 0);
  const std::size_t mask = size - 1;
  // Probes past each name's first slot, for all names together: a few per
  // name for any names a file holds, unless they were made to collide. Past
  // it, the sorted names keep every lookup within log n comparisons.
  std::size_t budget = 8 * by_name.size() + 64;
  for (std::size_t at = 0; at < by_name.size(); ++at) {
    const NamedEntry &named = by_name[at];
    std::size_t slot = named.hash & mask;
    for (; slots[slot] != 0; slot = (slot + 1) & mask) {
      const NamedEntry &held = by_name[slots[slot] - 1];
      if (held.hash == named.hash && CompareKeys(held.key, named.key) == 0) break;
      if (budget-- == 0) {
        slots.clear();
        slots.shrink_to_fit();
        // The tree's order kept apart before the names are sorted.
        index->children.resize(by_name.size());
        for (std::size_t i = 0; i < by_name.size(); ++i) index->children[i] = by_name[i].id;
        // Sorted, keeping the first of equal names in tree order.
        std::stable_sort(
            index->by_name.begin(), index->by_name.end(),
            [](const NamedEntry &a, const NamedEntry &b) { return CompareKeys(a.key, b.key) < 0; });
        return;
      }
    }
    // An equal name placed before keeps its slot.
    if (slots[slot] == 0) slots[slot] = static_cast<std::uint32_t>(at + 1);
  }
}

std::optional<std::size_t> Image::Search(const StorageIndex &index, const Key &query) {
  const std::vector<NamedEntry> &by_name = index.by_name;
  if (!index.slots.empty()) {
    const std::uint32_t hash = HashKey(query);
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = hash & mask; index.slots[slot] != 0; slot = (slot + 1) & mask) {
      const std::size_t at = index.slots[slot] - 1;
      if (by_name[at].hash == hash && CompareKeys(by_name[at].key, query) == 0) return at;
    }
    return std::nullopt;
  }
  auto it = std::lower_bound(
      by_name.begin(), by_name.end(), query,
      [](const NamedEntry &named, const Key &q) { return CompareKeys(named.key, q) < 0; });
  if (it != by_name.end() && CompareKeys(it->key, query) == 0) {
    return static_cast<std::size_t>(it - by_name.begin());
  }
  return std::nullopt;
}

std::string Image::StorageWords(std::uint32_t storage) const {
  if (storage == 0) return "the root storage";
  return "storage \"" + EntryNameUtf8(Entry(storage)) + "\"";
}

Result<std::uint32_t> Image::FindId(const Child &storage, std::string_view name) {
  Result<StorageIndex *> found = IndexOf(storage);
  if (!found.ok()) return found.error();
  const StorageIndex &index = **found;
  Key query;
  if (!QueryKey(name, &query)) return Error{Status::kNotFound, std::string(name)};
  // Searching the tree itself would compare whole names at every step, and
  // a message's first miss, certain only once the whole tree has been
  // walked, comes after a few lookups: the index answers both at once.
  if (const std::optional<std::size_t> at = Search(index, query)) return index.by_name[*at].id;
  if (index.lost_link) {
    return Damaged("no child \"" + std::string(name) +
                   "\" in a directory tree that links to entry " +
                   std::to_string(*index.lost_link) + ", outside the directory");
  }
  if (index.loop_link && HasUnreachedEntries()) {
    return Damaged("no child \"" + std::string(name) +
                   "\" in a directory tree that loops back to entry " +
                   std::to_string(*index.loop_link));
  }
  return Error{Status::kNotFound, std::string(name)};
}

Result<Child> Image::FindChild(const Child &storage, std::string_view name) {
  Result<std::uint32_t> id = FindId(storage, name);
  if (!id.ok()) return id.error();
  return MakeChild(*id, Entry(*id), storage.depth + 1);
}

Result<std::vector<Child>> Image::ListChildren(const Child &storage) {
  Result<StorageIndex *> found = IndexOf(storage);
  if (!found.ok()) return found.error();
  const StorageIndex &index = **found;
  std::vector<Child> list;
  // In tree order: the names' own while the table stands, else the order
  // kept before they were sorted.
  list.reserve(index.by_name.size());
  if (!index.slots.empty()) {
    for (const NamedEntry &named : index.by_name) {
      list.push_back(MakeChild(named.id, Entry(named.id), storage.depth + 1));
    }
  } else {
    for (std::uint32_t id : index.children) {
      list.push_back(MakeChild(id, Entry(id), storage.depth + 1));
    }
  }
  return list;
}

Error Image::FindStoragePath(const Child &from, std::string_view path, Child *storage) {
  storage->type = EntryType::kStorage;
  // A storage's id stands for its depth: the same storage, reached by the
  // one path its entry lies on, lies as deep at every walk.
  if (!storage_path_.empty() && from.id == storage_path_from_ && path == storage_path_) {
    storage->id = storage_path_id_;
    storage->depth = storage_path_depth_;
    return Error{};
  }
  // The file does not change, so a walk that found the path once finds the
  // same storage again: only its result is kept, never an error.
  Child at;
  at.id = from.id;
  at.depth = from.depth;
  at.type = EntryType::kStorage;
  for (std::string_view rest = path;;) {
    const std::size_t slash = rest.find('/');
    Result<std::uint32_t> id = FindId(at, rest.substr(0, slash));
    if (!id.ok()) return id.error();
    at.id = *id;
    ++at.depth;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  storage_path_.assign(path);
  storage_path_from_ = from.id;
  storage_path_id_ = at.id;
  storage_path_depth_ = at.depth;
  storage->id = at.id;
  storage->depth = at.depth;
  return Error{};
}

// Walks every tree of the directory, the root's and each storage's, each
// entry at most once, and tells whether a stream or storage was left over.
// Only asked when a loop in a tree may have replaced a link.
bool Image::HasUnreachedEntries() {
  VisitSet &reached = visited_entries_;
  reached.Reset(entry_count_);
  std::vector<std::uint32_t> pending = {0};
  reached.TestAndSet(0);
  while (!pending.empty()) {
    const std::uint8_t *entry = Entry(pending.back());
    pending.pop_back();
    if (entry == nullptr) continue;
    for (std::size_t link : {kDirEntryLeft, kDirEntryRight, kDirEntryChild}) {
      const std::uint32_t next = Le32(entry + link);
      if (next < entry_count_ && !reached.TestAndSet(next)) pending.push_back(next);
    }
  }
  for (std::uint32_t id = 1; id < entry_count_; ++id) {
    const std::uint8_t *entry = Entry(id);
    if (entry == nullptr || reached.Test(id)) continue;
    const std::uint8_t type = entry[kDirEntryType];
    if (type == kTypeStorage || type == kTypeStream) return true;
  }
  return false;
}

}  // namespace cfb::detail
