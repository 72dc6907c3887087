/*
 * Builds a shape as a flat list of entries, where the entry at index i has directory id i + 1 and
 * links name other ids. The shape functions fill in names, kinds and links, and Write turns the
 * list into file bytes, overriding the links in the finished image. SetStreamSize works
 * separately, patching a file that already exists.
 */
#include "hostile_cfb.h"

#include <vector>

#include "cfb_image.h"
#include "cfb_writer.h"

namespace hostile {
namespace {

constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// An entry of the directory as the shape wants it, with its links.
struct Entry {
  std::string name;
  bool storage = false;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
};

// The root (id 0, its child `rootChild`) and `entries` (ids 1, 2, ...), all
// empty, written by the compound-file writer of the damage tests and then
// linked as given.
std::string Write(std::uint32_t rootChild, const std::vector<Entry> &entries) {
  std::vector<cfbtest::ChildSpec> children;
  children.reserve(entries.size());
  for (const Entry &e : entries) children.push_back({e.name, {}, e.storage});
  cfbtest::Built built = cfbtest::Write(children);
  built.SetChild(0, rootChild);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Id 0 is the root, so ids run one ahead of indexes. Absent links are set too, so the tree is
    // the one the shape asked for.
    const auto id = static_cast<std::uint32_t>(i + 1);
    built.SetLeft(id, entries[i].left);
    built.SetRight(id, entries[i].right);
    built.SetChild(id, entries[i].child);
  }
  return std::string(built.bytes.begin(), built.bytes.end());
}

// Pads to seven digits so that names sort like their numbers: 9 gives "e0000009", before
// "e0000010". The size test keeps the unsigned subtraction from wrapping at eight digits or more.
std::string Numbered(std::size_t n) {
  std::string digits = std::to_string(n);
  return "e" + std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

// A balanced tree of the ids lo..hi (names in id order, `entries` holding id
// n at n - 1); returns its root.
std::uint32_t Balance(std::vector<Entry> *entries, std::size_t lo, std::size_t hi) {
  if (lo > hi) return kNoStream;
  // Needs lo >= 1, since ids start at 1. For 1..6 the root is 3, with 1 (right child 2) on its
  // left and 5 (children 4 and 6) on its right. An empty range such as 1..0 gives kNoStream.
  const std::size_t mid = lo + (hi - lo) / 2;
  Entry &e = (*entries)[mid - 1];
  e.left = mid > lo ? Balance(entries, lo, mid - 1) : kNoStream;
  e.right = Balance(entries, mid + 1, hi);
  return static_cast<std::uint32_t>(mid);
}

}  // namespace

std::string NestedStorages(std::size_t depth) {
  std::vector<Entry> entries;
  for (std::size_t i = 1; i <= depth; ++i) {
    // The same name can repeat because no two of these storages are siblings.
    entries.push_back({"S", true, kNoStream, kNoStream,
                       i < depth ? static_cast<std::uint32_t>(i + 1) : kNoStream});
  }
  return Write(depth > 0 ? 1 : kNoStream, entries);
}

std::string SiblingChain(std::size_t count) {
  std::vector<Entry> entries;
  for (std::size_t i = 1; i <= count; ++i) {
    entries.push_back({Numbered(i), false, kNoStream,
                       i < count ? static_cast<std::uint32_t>(i + 1) : kNoStream, kNoStream});
  }
  return Write(count > 0 ? 1 : kNoStream, entries);
}

std::string ManySiblings(std::size_t count) {
  std::vector<Entry> entries(count);
  for (std::size_t i = 1; i <= count; ++i) entries[i - 1].name = Numbered(i);
  const std::uint32_t root = Balance(&entries, 1, count);
  return Write(root, entries);
}

std::string ManyStorages(std::size_t storages, std::size_t children) {
  // Storages take the first ids and their streams follow in blocks: with 2 storages of 3 children,
  // storage 1 owns ids 3..5 and storage 2 owns 6..8.
  std::vector<Entry> entries(storages + storages * children);
  for (std::size_t i = 1; i <= entries.size(); ++i) entries[i - 1].name = Numbered(i);
  const std::uint32_t root = Balance(&entries, 1, storages);
  for (std::size_t s = 1; s <= storages; ++s) {
    Entry &storage = entries[s - 1];
    storage.storage = true;
    const std::size_t first = storages + 1 + (s - 1) * children;
    storage.child = children > 0 ? Balance(&entries, first, first + children - 1) : kNoStream;
  }
  return Write(root, entries);
}

bool SetStreamSize(std::string *bytes, const std::string &name, std::uint32_t size) {
  cfbdamage::CfbImage image(*bytes);
  const int entry = image.FindEntry(name);
  if (entry < 0) return false;
  image.SetStreamSize(entry, size);
  *bytes = image.bytes();
  return true;
}

}  // namespace hostile
