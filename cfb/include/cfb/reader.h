// A read-only reader of compound files (structured storage), made for opening
// Outlook messages fast: it reads the header when the file is opened and then
// only the FAT, mini FAT and directory sectors that a lookup or a stream
// needs. It finds a child of a storage (the root, or any storage below it: a
// recipient's, an attachment's, an embedded message's) in an index of that
// storage's children alone, made at the first lookup in it by one walk of
// the storage's red-black tree, rather than building the whole directory.
//
// Every byte of the file is untrusted. Each sector number is checked against
// the size of the file, each chain walk stops at a sector it has seen before,
// each tree walk is bounded, storages nest at most 64 deep, and a stream
// whose size its chain cannot hold is refused. A directory entry that lies
// in the trees of two storages, and a sector that two streams (or a stream
// and the file's own structure) use, are damage (IsSharing), found when the
// second storage or stream is first opened: the streams a file gives, each
// reached by one path, add up to at most its size. Errors come back as an Error:
// a Status saying what kind of failure and a short detail of what was wrong;
// nothing throws (except std::bad_alloc) and nothing reads outside the file.
//
// Threads: a Reader and the Streams opened from it share lazily built caches.
// Use them from one thread at a time; separate Readers share nothing.
#ifndef MSGFILTER_CFB_READER_H
#define MSGFILTER_CFB_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cfb {

enum class Status : std::uint8_t {
  kOk = 0,
  // The storage has no child of that name.
  kNotFound,
  // The child exists but is a storage, not a stream.
  kNotAStream,
  // The child exists but is a stream, not a storage: it has no children.
  kNotAStorage,
  // The bytes do not start with a compound-file header.
  kNotCompoundFile,
  // A compound file whose structure is broken; Error::detail says where.
  kDamaged,
  // The file could not be opened, read or mapped.
  kIoError,
};

// "not found", "not a stream", "not a storage", "not a compound file",
// "damaged compound file", "cannot read file".
const char *StatusText(Status status);

struct Error {
  Status status = Status::kOk;
  // What exactly was wrong, e.g. "FAT chain of stream 12 loops at sector 7".
  std::string detail;

  // StatusText(status), then ": " and the detail when there is one.
  std::string Message() const;
};

// Whether `error` is the damage of sharing: a directory entry that lies in
// the trees of two storages (or a storage in its own tree), or a sector
// that two streams use, or a stream and the directory, the FAT, the DIFAT,
// the mini FAT or the mini stream. A file's streams, each reached by one
// path and holding sectors of its own, add up to at most what the file
// holds; a reader that allowed sharing could give the same bytes any number
// of times.
bool IsSharing(const Error &error);

// Either a value or an Error.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  Status status() const { return ok() ? Status::kOk : error_.status; }
  const Error &error() const { return error_; }

  T &value() & { return *value_; }
  const T &value() const & { return *value_; }
  T &&value() && { return std::move(*value_); }
  T &operator*() & { return *value_; }
  const T &operator*() const & { return *value_; }
  T *operator->() { return &*value_; }
  const T *operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Error error_;
};

namespace detail {
class Image;
struct Extent {
  std::uint64_t logical;   // offset in the stream
  std::uint64_t physical;  // offset in the file
  std::uint64_t length;
};
}  // namespace detail

enum class EntryType : std::uint8_t { kStorage = 1, kStream = 2 };

// A child of a storage, or the root storage itself (Reader::Root).
struct Child {
  std::uint32_t id = 0;  // directory entry number; 0 is the root
  EntryType type = EntryType::kStream;
  std::uint64_t size = 0;   // stream size (version 3: the low 32 bits only)
  std::uint32_t depth = 0;  // storages from the root down to it: 1 for the root's children
  std::string name;         // UTF-8
};

// One stream, readable at any offset. It keeps the file mapped while it
// lives, also after its Reader is gone. Every sector of the stream was
// checked when it was opened, so reads cannot fail.
class Stream {
 public:
  std::uint64_t size() const { return size_; }

  // Copies up to n bytes from offset into dest; returns the count copied,
  // short only at the end of the stream (0 from size() on). Reading a long
  // stream of a mapped file front to back hands the pages read back to the
  // system as it goes, so that memory stays bounded whatever the size.
  std::size_t ReadAt(std::uint64_t offset, void *dest, std::size_t n) const;

  // The same from the stream's own position, which it advances.
  std::size_t Read(void *dest, std::size_t n);
  // Sets the position; positions past the end are allowed and read nothing.
  void Seek(std::uint64_t position) { position_ = position; }
  std::uint64_t Tell() const { return position_; }

 private:
  friend class detail::Image;
  std::shared_ptr<const detail::Image> image_;
  // Where the stream lies in the file. Its extents are kept with the image
  // (extent_count_ of them from first_extent_ in *extents_), made when the
  // stream was first opened, so that opening it again walks nothing; those
  // of a stream that could need more than the image keeps room for are its
  // own.
  const std::vector<detail::Extent> *extents_ = nullptr;
  std::size_t first_extent_ = 0;
  std::size_t extent_count_ = 0;
  std::vector<detail::Extent> own_extents_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  mutable std::size_t hint_ = 0;  // extent of the last read
  // In a mapped file, how far a long run of the stream has been read and
  // its pages handed back (see ReadAt).
  mutable std::uint64_t released_ = 0;
};

class Reader {
 public:
  // Reads the file into memory (a regular file up to 4 MiB, a pipe) or maps
  // it read-only (a larger regular file), and checks its header. A file that
  // cannot be opened or read is kIoError with the system's text as detail.
  static Result<Reader> Open(const std::string &path);
  // Reads from bytes the caller keeps alive and unchanged while the Reader
  // and its Streams live.
  static Result<Reader> OpenMemory(const void *data, std::size_t size);

  // The root storage, the parent of the top-level children.
  Child Root() const;

  // Finds a child of `storage` (Root(), or a storage found earlier) by name:
  // UTF-8 (a byte that is not part of a well-formed sequence is a Latin-1
  // character), compared as compound files compare names (a shorter name
  // first, then the UTF-16 units after simple upper-casing), so a child is
  // found by the name ListChildren gives it. kNotAStorage when `storage` is
  // a stream; kDamaged when the storage lies more than 64 storages deep.
  Result<Child> FindChild(const Child &storage, std::string_view name) const;
  // A top-level child: FindChild(Root(), name).
  Result<Child> FindChild(std::string_view name) const;
  // Finds a child by its path from the root: names separated by '/' (which
  // no name in a compound file holds), e.g.
  // "__attach_version1.0_#00000000/__substg1.0_3701000D/__substg1.0_0037001F".
  // An empty name in the path (a leading, doubled or trailing '/') is
  // kNotFound.
  Result<Child> FindPath(std::string_view path) const;
  // Opens a top-level stream by name.
  Result<Stream> OpenStream(std::string_view name) const;
  // Opens a child of `storage` by name: as FindChild and then OpenStream of
  // the child, without making the child (or its name).
  Result<Stream> OpenStream(const Child &storage, std::string_view name) const;
  // Opens a stream by its path from the root, as FindPath finds it.
  Result<Stream> OpenStreamAtPath(std::string_view path) const;
  // Opens a stream by its path from `storage` (Root(), or a storage found
  // earlier): as FindChild takes each name of the path in turn from there,
  // and OpenStream the last, without making a child on the way.
  Result<Stream> OpenStreamAtPath(const Child &storage, std::string_view path) const;
  // Opens a child found earlier.
  Result<Stream> OpenStream(const Child &child) const;
  // Every child of `storage` in directory order (the order of its tree,
  // which is name order in a sound file); reads the storage's whole tree.
  Result<std::vector<Child>> ListChildren(const Child &storage) const;
  // Every top-level child: ListChildren(Root()).
  Result<std::vector<Child>> ListChildren() const;

  // 3 (512-byte sectors) or 4 (4096-byte sectors).
  unsigned major_version() const;

 private:
  explicit Reader(std::shared_ptr<detail::Image> image) : image_(std::move(image)) {}
  std::shared_ptr<detail::Image> image_;
};

}  // namespace cfb

#endif  // MSGFILTER_CFB_READER_H
