// The host's storage over our own compound-file reader (cfb/).
//
// The reader loads the file (cfb/src/mapping.cpp: read into memory up to
// 4 MiB, beyond 64 KiB a block at a time as it is needed, mapped beyond 4
// MiB, a pipe read to its end) and then touches only the header, the FAT and
// directory sectors a lookup needs and the sectors of the streams read. A sub-storage is the same
// reader and the storage's entry.
#include <cfb/reader.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "msgview/storage.h"

namespace msgview {
namespace {

// Where the reader found damage, for the caller that asked; anything else
// (not there, a storage where a stream was asked or the other way round) is
// no damage.
void NoteDamage(const cfb::Error &failure, Error *error) {
  if (failure.status == cfb::Status::kDamaged && error != nullptr) {
    *error = Error{ErrorKind::kDamaged, failure.detail};
  }
}

// The reader's failure to open a file, as the host words it. The reader
// calls an empty file "not a compound file"; the host says what it is (of a
// regular file: a pipe cannot be looked at again).
Error OpenFailure(const cfb::Error &failure, const std::string &path) {
  switch (failure.status) {
    case cfb::Status::kIoError:
      return Error{ErrorKind::kIo, failure.detail};
    case cfb::Status::kNotCompoundFile: {
      struct stat info {};
      const bool empty =
          stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
      return Error{empty ? ErrorKind::kEmptyFile : ErrorKind::kNotCompoundFile, ""};
    }
    default:
      return Error{ErrorKind::kDamaged, failure.detail};
  }
}

class CfbStream final : public Stream {
 public:
  explicit CfbStream(cfb::Stream stream) : stream_(std::move(stream)) {}

  bool Read(void *buffer, std::size_t size, std::size_t *count) override {
    // Every sector of the stream was checked when it was opened.
    *count = size == 0 ? 0 : stream_.Read(buffer, size);
    return true;
  }

  bool Seek(std::uint64_t offset) override {
    if (offset > stream_.size()) return false;
    stream_.Seek(offset);
    return true;
  }

  std::uint64_t Tell() const override { return stream_.Tell(); }
  std::uint64_t Size() const override { return stream_.size(); }

 private:
  // Keeps the file's bytes alive while it lives.
  cfb::Stream stream_;
};

class CfbStorage final : public Storage {
 public:
  CfbStorage(cfb::Reader reader, cfb::Child storage)
      : reader_(std::move(reader)), storage_(std::move(storage)) {}

  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    cfb::Result<cfb::Stream> stream = Open(name);
    if (stream.ok()) return std::make_unique<CfbStream>(std::move(stream).value());
    NoteDamage(stream.error(), error);
    return nullptr;
  }

  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    cfb::Result<cfb::Child> child = reader_.FindChild(storage_, name);
    if (!child.ok()) {
      NoteDamage(child.error(), error);
      return nullptr;
    }
    if (child->type != cfb::EntryType::kStorage) return nullptr;
    return std::make_unique<CfbStorage>(reader_, std::move(child).value());
  }

  // The reader walks the path itself: no storage object for each step,
  // which the extended rendering's nested opens make often (an embedded
  // message's from the message's own storage).
  std::unique_ptr<Stream> OpenStreamAtPath(std::string_view path, Error *error) override {
    if (!IsStoragePath(path)) return nullptr;
    cfb::Result<cfb::Stream> stream = reader_.OpenStreamAtPath(storage_, path);
    if (!stream.ok()) {
      NoteDamage(stream.error(), error);
      return nullptr;
    }
    return std::make_unique<CfbStream>(std::move(stream).value());
  }

  bool ListChildren(std::vector<StorageEntry> *children, Error *error) override {
    children->clear();
    cfb::Result<std::vector<cfb::Child>> listed = reader_.ListChildren(storage_);
    if (!listed.ok()) {
      NoteDamage(listed.error(), error);
      return false;
    }
    for (cfb::Child &child : *listed) {
      children->push_back(StorageEntry{std::move(child.name), child.type == cfb::EntryType::kStorage
                                                                  ? EntryKind::kStorage
                                                                  : EntryKind::kStream});
    }
    SortByName(children);
    return true;
  }

 private:
  // By the id the storage's index gives: no child (and no name) is made.
  cfb::Result<cfb::Stream> Open(std::string_view name) const {
    return reader_.OpenStream(storage_, name);
  }

  cfb::Reader reader_;
  cfb::Child storage_;
};

}  // namespace

std::unique_ptr<Storage> OpenCfbStorage(const std::string &path, Error *error) {
  *error = {};
  cfb::Result<cfb::Reader> reader = cfb::Reader::Open(path);
  if (!reader.ok()) {
    *error = OpenFailure(reader.error(), path);
    return nullptr;
  }
  cfb::Child root = reader->Root();
  return std::make_unique<CfbStorage>(std::move(reader).value(), std::move(root));
}

std::unique_ptr<Storage> OpenCfbStorageInMemory(const void *data, std::size_t size, Error *error) {
  *error = {};
  cfb::Result<cfb::Reader> reader = cfb::Reader::OpenMemory(data, size);
  if (!reader.ok()) {
    *error = size == 0 ? Error{ErrorKind::kEmptyFile, ""} : OpenFailure(reader.error(), "");
    return nullptr;
  }
  cfb::Child root = reader->Root();
  return std::make_unique<CfbStorage>(std::move(reader).value(), std::move(root));
}

}  // namespace msgview
