// msgview: the host's view of a message file, independent of the library that
// reads the compound file underneath.
//
// A Storage is an open compound file, or a storage inside one (a recipient,
// an attachment, an embedded message): its children are streams and
// storages, found by name as compound-file names compare (case-insensitively).
// A Stream reads one stream. A stream below the top level can also be named
// by its path from a storage, names joined by '/' (which no name in a
// compound file holds). Two implementations: our own reader (OpenCfbStorage,
// the default) and libgsf's (OpenGsfStorage); a sub-storage or a stream keeps
// what it needs of its file alive, whatever the order of destruction.
#ifndef MSGVIEW_STORAGE_H
#define MSGVIEW_STORAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msgview/diagnostics.h"
#include "msgview/error.h"

namespace msgview {

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `size` bytes at the current position into `buffer`, stores the
  // number delivered in *count (0 at the end) and advances. False when the
  // data could not be read (a damaged file): *count is then 0.
  virtual bool Read(void *buffer, std::size_t size, std::size_t *count) = 0;
  // Moves to `offset` from the start; false (and no move) beyond the end.
  virtual bool Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Tell() const = 0;
  virtual std::uint64_t Size() const = 0;
};

enum class EntryKind { kStream, kStorage };

// A child of a storage, as ListChildren gives it.
struct StorageEntry {
  std::string name;  // UTF-8
  EntryKind kind = EntryKind::kStream;

  bool operator==(const StorageEntry &) const = default;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Opens the stream `name`, a child of this storage (UTF-8, as ListChildren
  // gives it, compared as StreamNamesEqual compares: case-insensitively, an
  // exact match preferred). Null when there is no such stream or the name is a storage;
  // when the stream is listed but its data cannot be reached, also sets
  // *error (if given) to kDamaged and where.
  virtual std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) = 0;
  std::unique_ptr<Stream> OpenStream(std::string_view name) { return OpenStream(name, nullptr); }

  // Opens the storage `name`, a child of this one, compared as OpenStream
  // compares. Null when there is no such storage or the name is a stream;
  // when the storage's directory cannot be read, also sets *error (if given)
  // to kDamaged.
  virtual std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) = 0;

  // The children of this storage in name order: a shorter name first, names
  // of equal length by their upper-cased UTF-16 code units (the order a
  // sound compound file's directory keeps; both implementations give the
  // same list). False, and *error set to kDamaged, when the children cannot
  // be listed.
  virtual bool ListChildren(std::vector<StorageEntry> *children, Error *error) = 0;

  // Opens a stream by its path from this storage: names joined by '/', each
  // but the last a storage, e.g.
  // "__attach_version1.0_#00000000/__substg1.0_37010102". Null for a path
  // SplitStoragePath refuses, and as OpenStorage and OpenStream give it.
  // A storage may resolve the path more directly; the result must be the same.
  virtual std::unique_ptr<Stream> OpenStreamAtPath(std::string_view path, Error *error);

  // Moves what the storage library logged about the file so far (libgsf's
  // warnings; our own reader logs nothing), here or in any storage or stream
  // opened from the same file, into *diagnostics as storage warnings. The
  // library never prints them itself.
  virtual void TakeWarnings(Diagnostics * /*diagnostics*/) {}
};

// Splits a path of names joined by '/' into *names. False (and *names
// unspecified) when a name is empty (a leading, doubled or trailing '/'), "."
// or "..".
bool SplitStoragePath(std::string_view path, std::vector<std::string_view> *names);
// Whether SplitStoragePath would take `path`, without splitting it.
bool IsStoragePath(std::string_view path);

// Opens the storage at `path` below `root` (names joined by '/', each a
// storage, e.g. "__attach_version1.0_#00000000/__substg1.0_3701000D"). Null
// for a path SplitStoragePath refuses and as OpenStorage gives it.
std::unique_ptr<Storage> OpenStorageAtPath(Storage &root, std::string_view path, Error *error);

// The embedded message at `path` below `document` (as OpenStorageAtPath
// opens it) as a document of its own: its streams and storages, except the
// named-property map ("__nameid_version1.0" and the paths below it), which an
// embedded message does not hold and which `document` gives instead, as the
// map of the file's top message. The first form keeps a reference to
// `document`, which must outlive it; the second keeps the document itself.
std::unique_ptr<Storage> OpenEmbeddedStorage(Storage &document, std::string_view path,
                                             Error *error);
std::unique_ptr<Storage> OpenEmbeddedStorage(std::unique_ptr<Storage> document,
                                             std::string_view path, Error *error);

// Sorts children in the order ListChildren gives.
void SortByName(std::vector<StorageEntry> *children);

// Opens the compound file at `path` with libgsf. On failure returns null and
// fills *error: kIo (the system's reason; "no writer on the pipe" for a
// named pipe that no program writes to, which is not waited for:
// cfb/open_file.h), kEmptyFile, kNotCompoundFile or kDamaged. What libgsf
// logs about the file stays with the storage (TakeWarnings); on failure it
// goes to *warnings when given.
std::unique_ptr<Storage> OpenGsfStorage(const std::string &path, Error *error,
                                        Diagnostics *warnings = nullptr);

// The same with our own compound-file reader (cfb/): the file is read or
// mapped once and only the sectors that lookups and streams need are looked
// at. A stream whose data cannot be reached is refused when it is opened, so
// its reads never fail.
std::unique_ptr<Storage> OpenCfbStorage(const std::string &path, Error *error);

// The same over `size` bytes at `data` that the caller already holds (the
// browser page, which has the file in memory): nothing is copied, so the
// bytes must stay unchanged until the storage and every stream opened from
// it are gone. Fails as OpenCfbStorage does, except that there is no file to
// open.
std::unique_ptr<Storage> OpenCfbStorageInMemory(const void *data, std::size_t size, Error *error);

// Which implementation opens a file.
enum class StorageKind { kCfb, kGsf };
// "cfb", "gsf"; anything else gives false.
bool ParseStorageKind(std::string_view name, StorageKind *kind);
std::unique_ptr<Storage> OpenStorage(StorageKind kind, const std::string &path, Error *error,
                                     Diagnostics *warnings = nullptr);

// Compares two stream names as compound-file names compare: UTF-16 unit by
// unit after simple upper-casing (UTF-8 text; bytes that are not valid UTF-8
// count as Latin-1).
bool StreamNamesEqual(std::string_view a, std::string_view b);

}  // namespace msgview

#endif  // MSGVIEW_STORAGE_H
