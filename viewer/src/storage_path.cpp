// What both storages share: paths of names, and names as compound files
// compare and order them (msgunicode/names.h).
#include <msgunicode/names.h>

#include <algorithm>

#include "msgview/storage.h"

namespace msgview {

bool SplitStoragePath(std::string_view path, std::vector<std::string_view> *names) {
  names->clear();
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    names->push_back(name);
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

bool IsStoragePath(std::string_view path) {
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

void SortByName(std::vector<StorageEntry> *children) {
  std::stable_sort(children->begin(), children->end(),
                   [](const StorageEntry &a, const StorageEntry &b) {
                     return msgunicode::CompareNames(a.name, b.name) < 0;
                   });
}

bool StreamNamesEqual(std::string_view a, std::string_view b) { return msgunicode::SameName(a, b); }

std::unique_ptr<Stream> Storage::OpenStreamAtPath(std::string_view path, Error *error) {
  std::vector<std::string_view> names;
  if (!SplitStoragePath(path, &names)) return nullptr;
  // Each storage on the way keeps its file alive; the last one opened holds
  // what the stream needs.
  std::unique_ptr<Storage> below;
  Storage *at = this;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    below = at->OpenStorage(names[i], error);
    if (below == nullptr) return nullptr;
    at = below.get();
  }
  return at->OpenStream(names.back(), error);
}

std::unique_ptr<Storage> OpenStorageAtPath(Storage &root, std::string_view path, Error *error) {
  std::vector<std::string_view> names;
  if (!SplitStoragePath(path, &names)) return nullptr;
  // Each step keeps what it needs of its parent alive.
  std::unique_ptr<Storage> storage;
  for (std::string_view name : names) {
    Storage &parent = storage == nullptr ? root : *storage;
    std::unique_ptr<Storage> child = parent.OpenStorage(name, error);
    if (child == nullptr) return nullptr;
    storage = std::move(child);
  }
  return storage;
}

}  // namespace msgview
