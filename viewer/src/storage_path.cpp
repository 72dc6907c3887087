// What both storages share: paths of names, and the order of children.
#include <algorithm>

#include "msgview/storage.h"

namespace msgview {
namespace {

// Takes the next code point of UTF-8 `text` at `*pos`; a byte that does not
// start a valid sequence counts as Latin-1.
std::uint32_t NextCodePoint(std::string_view text, std::size_t *pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  std::uint32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
  bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4 && *pos + length <= text.size());
  for (std::size_t i = 1; valid && i < length; ++i) {
    valid = (byte(*pos + i) & 0xC0) == 0x80;
    cp = (cp << 6) | (byte(*pos + i) & 0x3F);
  }
  if (!valid) {
    *pos += 1;
    return lead;
  }
  *pos += length;
  return cp;
}

// The upper case of a UTF-16 unit as compound-file names order them: ASCII
// and Latin-1 letters.
std::uint16_t Upper(std::uint16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}

// A name's UTF-16 code units, upper-cased.
std::u16string SortKey(std::string_view name) {
  std::u16string key;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::uint32_t cp = NextCodePoint(name, &pos);
    if (cp >= 0x10000) {
      key += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      key += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      key += static_cast<char16_t>(Upper(static_cast<std::uint16_t>(cp)));
    }
  }
  return key;
}

}  // namespace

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

void SortByName(std::vector<StorageEntry> *children) {
  std::vector<std::pair<std::u16string, StorageEntry>> keyed;
  keyed.reserve(children->size());
  for (StorageEntry &child : *children) keyed.emplace_back(SortKey(child.name), std::move(child));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
    if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
    return a.first < b.first;
  });
  children->clear();
  for (auto &[key, child] : keyed) children->push_back(std::move(child));
}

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

}  // namespace msgview
