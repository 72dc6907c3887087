// The public face of the reader: errors, stream reads and the Reader's
// lookups, over the Image (image.cpp, storage_index.cpp).
#include <cfb/reader.h>

#include <algorithm>
#include <cstring>

#include "image.h"

namespace cfb {
namespace {

// Runs of a stream at least this long have their pages released as they are
// read (Stream::ReadAt).
constexpr std::uint64_t kReleaseRun = 1u << 20;

}  // namespace

// The texts are string literals, so the returned pointer stays valid and the caller frees nothing.
const char *StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kNotFound:
      return "not found";
    case Status::kNotAStream:
      return "not a stream";
    case Status::kNotAStorage:
      return "not a storage";
    case Status::kNotCompoundFile:
      return "not a compound file";
    case Status::kDamaged:
      return "damaged compound file";
    case Status::kIoError:
      return "cannot read file";
  }
  // Only a value outside the listed cases gets here; the switch has no default.
  return "unknown error";
}

// Joins the status text and the detail: kNotFound with the detail "x" gives "not found: x". An
// empty detail adds no colon.
std::string Error::Message() const {
  std::string text = StatusText(status);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

std::size_t Stream::ReadAt(std::uint64_t offset, void *dest, std::size_t n) const {
  if (offset >= size_ || n == 0) return 0;
  if (n > size_ - offset) n = static_cast<std::size_t>(size_ - offset);
  // The image's record may have grown since the last read: found afresh.
  const detail::Extent *extents =
      extents_ != nullptr ? extents_->data() + first_extent_ : own_extents_.data();
  const std::size_t count = extents_ != nullptr ? extent_count_ : own_extents_.size();
  std::size_t i = hint_;
  if (i >= count || extents[i].logical > offset ||
      offset - extents[i].logical >= extents[i].length) {
    const detail::Extent *it = std::upper_bound(
        extents, extents + count, offset,
        [](std::uint64_t value, const detail::Extent &e) { return value < e.logical; });
    i = static_cast<std::size_t>(it - extents) - 1;
  }
  auto *out = static_cast<std::uint8_t *>(dest);
  std::size_t done = 0;
  const std::uint8_t *base = image_->data;
  const bool mapped = image_->mapping.mapped();
  while (done < n) {
    const detail::Extent &e = extents[i];
    std::uint64_t within = offset - e.logical;
    std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(e.length - within, n - done));
    image_->mapping.Need(e.physical + within, chunk);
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
    if (within + chunk == e.length && i + 1 < count) ++i;
  }
  hint_ = i;
  return done;
}

// Advances by what was really copied, so at the end it returns 0 and the position stays.
std::size_t Stream::Read(void *dest, std::size_t n) {
  std::size_t count = ReadAt(position_, dest, n);
  position_ += count;
  return count;
}

bool IsSharing(const Error &error) {
  // The two wordings that image.cpp and storage_index.cpp give these.
  if (error.status != Status::kDamaged) return false;
  // Each by its fixed middle and end: a name in the detail comes from the
  // file, and no other detail ends so.
  const std::string &d = error.detail;
  if (d.find(": directory tree reaches entry ") != std::string::npos &&
      (d.ends_with(", which lies in the root's tree") || d.ends_with("\""))) {
    return true;
  }
  return d.find(" chain reaches ") != std::string::npos && d.ends_with(" holds");
}

// The mapping must be loaded before data and size are taken from it, and both set before
// ReadHeader runs. On an error the image is dropped with the local pointer.
Result<Reader> Reader::Open(const std::string &path) {
  auto image = std::make_shared<detail::Image>();
  Error error = image->mapping.Load(path);
  if (detail::Failed(error)) return error;
  image->data = image->mapping.data();
  image->size = image->mapping.size();
  error = image->ReadHeader();
  if (detail::Failed(error)) return error;
  return Reader(std::move(image));
}

Result<Reader> Reader::OpenMemory(const void *data, std::size_t size) {
  auto image = std::make_shared<detail::Image>();
  image->mapping.Borrow(data, size);
  image->data = image->mapping.data();
  image->size = size;
  Error error = image->ReadHeader();
  if (detail::Failed(error)) return error;
  return Reader(std::move(image));
}

// IndexOf knows the root by id 0, so lookups from here rest on the id a new Child starts with.
Child Reader::Root() const {
  Child root;
  root.type = EntryType::kStorage;
  return root;
}

Result<Child> Reader::FindChild(const Child &storage, std::string_view name) const {
  return image_->FindChild(storage, name);
}

Result<Child> Reader::FindChild(std::string_view name) const { return FindChild(Root(), name); }

// Looks up "a/b/c" as a in the root, b in a, then c in b. An empty part, as in "a//b", matches no
// entry and ends the walk with an error.
Result<Child> Reader::FindPath(std::string_view path) const {
  Child at = Root();
  while (true) {
    const std::size_t slash = path.find('/');
    Result<Child> child = image_->FindChild(at, path.substr(0, slash));
    if (!child.ok() || slash == std::string_view::npos) return child;
    at = std::move(child).value();
    path.remove_prefix(slash + 1);
  }
}

Result<Stream> Reader::OpenStreamAtPath(std::string_view path) const {
  return OpenStreamAtPath(Root(), path);
}

Result<Stream> Reader::OpenStreamAtPath(const Child &storage, std::string_view path) const {
  // The storages on the way are taken by their ids alone: no child, and so
  // no name, is made for them (nor the name of `storage` copied).
  Child at;
  at.id = storage.id;
  at.type = storage.type;
  at.depth = storage.depth;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    Error error = image_->FindStoragePath(storage, path.substr(0, slash), &at);
    if (detail::Failed(error)) return error;
    path.remove_prefix(slash + 1);
  }
  Result<std::uint32_t> id = image_->FindId(at, path);
  if (!id.ok()) return id.error();
  return image_->OpenEntry(*id, image_);
}

Result<Stream> Reader::OpenStream(std::string_view name) const { return OpenStream(Root(), name); }

Result<Stream> Reader::OpenStream(const Child &storage, std::string_view name) const {
  Result<std::uint32_t> id = image_->FindId(storage, name);
  if (!id.ok()) return id.error();
  return image_->OpenEntry(*id, image_);
}

// Only the id counts, and it is an index into this image's directory, so the child must come from
// this Reader.
Result<Stream> Reader::OpenStream(const Child &child) const {
  return image_->OpenEntry(child.id, image_);
}

// The order is that of the tree walk, and children with equal names are all listed, though a
// lookup finds just one.
Result<std::vector<Child>> Reader::ListChildren(const Child &storage) const {
  return image_->ListChildren(storage);
}

Result<std::vector<Child>> Reader::ListChildren() const { return ListChildren(Root()); }

unsigned Reader::major_version() const { return image_->major_version(); }

}  // namespace cfb
