// The host's storage over our own compound-file reader (cfb/).
//
// The file's bytes are read into memory once (small files, the usual case:
// one read is cheaper than mapping, faulting and unmapping pages, and an
// unmap in a process with many threads stops them all for a TLB flush) or
// mapped (large files). The reader then touches only the header, the FAT and
// directory sectors a lookup needs and the sectors of the streams opened.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfb/reader.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "msgview/storage.h"

namespace msgview {
namespace {

// Files up to this size are read, larger ones mapped.
constexpr std::size_t kReadLimit = std::size_t{4} << 20;
// Pages of a mapping count as the process's memory once touched. After this
// many bytes have been read from a mapping, its pages are given back (they
// come back from the page cache when they are touched again), so that
// reading a huge message keeps the memory it uses small.
constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;
// The most that is read from a file that cannot be mapped (a pipe).
constexpr std::size_t kMaxUnmapped = std::size_t{1} << 30;

// The bytes of one file; shared by the storage and its streams, so that a
// stream stays readable whatever the order of their destruction.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes() {
    if (mapped_ != nullptr) munmap(mapped_, size_);
  }
  FileBytes(const FileBytes &) = delete;
  FileBytes &operator=(const FileBytes &) = delete;

  // Reads or maps the file; on failure returns the errno value.
  int Load(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int code = LoadFrom(fd);
    close(fd);
    return code;
  }

  // Uses bytes the caller holds, without a copy.
  void Borrow(const void *data, std::size_t size) {
    borrowed_ = data;
    size_ = size;
  }

  const void *data() const {
    if (mapped_ != nullptr) return mapped_;
    return borrowed_ != nullptr ? borrowed_ : copy_.get();
  }
  std::size_t size() const { return size_; }

  // Counts bytes read out of the file; every kReleaseEvery bytes, drops the
  // mapping's pages.
  void NoteRead(std::size_t count) const {
    if (mapped_ == nullptr) return;
    sinceRelease_ += count;
    if (sinceRelease_ < kReleaseEvery) return;
    sinceRelease_ = 0;
    madvise(mapped_, size_, MADV_DONTNEED);
  }

 private:
  int LoadFrom(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kReadLimit) {
      if (static_cast<std::uint64_t>(info.st_size) > SIZE_MAX) return EFBIG;
      void *p =
          mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) return errno;
      mapped_ = p;
      size_ = static_cast<std::size_t>(info.st_size);
      return 0;
    }
    // A regular file's size is a good first guess; pipes and files that
    // grow are read to their end. The buffer is not zero-filled first.
    std::size_t room = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 65536;
    copy_.reset(new std::uint8_t[room]);
    std::size_t have = 0;
    while (true) {
      if (have == room) {
        if (room >= kMaxUnmapped) return EFBIG;
        auto bigger = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[2 * room]);
        std::memcpy(bigger.get(), copy_.get(), have);
        copy_ = std::move(bigger);
        room *= 2;
      }
      const ssize_t got = read(fd, copy_.get() + have, room - have);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    size_ = have;
    return 0;
  }

  void *mapped_ = nullptr;
  const void *borrowed_ = nullptr;
  std::unique_ptr<std::uint8_t[]> copy_;
  std::size_t size_ = 0;
  mutable std::size_t sinceRelease_ = 0;
};

class CfbStream final : public Stream {
 public:
  CfbStream(std::shared_ptr<const FileBytes> bytes, cfb::Stream stream)
      : bytes_(std::move(bytes)), stream_(std::move(stream)) {}

  bool Read(void *buffer, std::size_t size, std::size_t *count) override {
    // Every sector of the stream was checked when it was opened.
    *count = size == 0 ? 0 : stream_.Read(buffer, size);
    bytes_->NoteRead(*count);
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
  std::shared_ptr<const FileBytes> bytes_;
  cfb::Stream stream_;
};

class CfbStorage final : public Storage {
 public:
  CfbStorage(std::shared_ptr<const FileBytes> bytes, cfb::Reader reader)
      : bytes_(std::move(bytes)), reader_(std::move(reader)) {}

  std::unique_ptr<Stream> OpenStream(std::string_view name, StorageError *error) override {
    cfb::Result<cfb::Stream> stream = reader_.OpenStream(name);
    if (stream.ok()) return std::make_unique<CfbStream>(bytes_, std::move(stream).value());
    // Not there, or a storage: no stream, and nothing wrong with the file.
    if (stream.status() == cfb::Status::kDamaged && error != nullptr) {
      *error = StorageError{StorageStatus::kDamaged, stream.error().detail};
    }
    return nullptr;
  }

 private:
  std::shared_ptr<const FileBytes> bytes_;
  cfb::Reader reader_;
};

// The reader over bytes that are loaded; nothing and *error when they are
// not a usable compound file.
std::optional<cfb::Reader> ReaderOver(const FileBytes &bytes, StorageError *error) {
  cfb::Result<cfb::Reader> reader = cfb::Reader::OpenMemory(bytes.data(), bytes.size());
  if (!reader.ok()) {
    if (reader.status() == cfb::Status::kNotCompoundFile) {
      *error = StorageError{StorageStatus::kNotCompound, "not a compound file"};
    } else {
      *error = StorageError{StorageStatus::kDamaged, reader.error().Message()};
    }
    return std::nullopt;
  }
  return std::move(reader).value();
}

}  // namespace

std::unique_ptr<Storage> OpenCfbStorage(const std::string &path, StorageError *error) {
  *error = {};
  auto bytes = std::make_shared<FileBytes>();
  if (const int code = bytes->Load(path); code != 0) {
    *error = StorageError{StorageStatus::kOpenFailed, std::strerror(code)};
    return nullptr;
  }
  std::optional<cfb::Reader> reader = ReaderOver(*bytes, error);
  if (!reader) return nullptr;
  return std::make_unique<CfbStorage>(std::move(bytes), std::move(*reader));
}

std::unique_ptr<Storage> OpenCfbStorageInMemory(const void *data, std::size_t size,
                                                StorageError *error) {
  *error = {};
  auto bytes = std::make_shared<FileBytes>();
  bytes->Borrow(data, size);
  std::optional<cfb::Reader> reader = ReaderOver(*bytes, error);
  if (!reader) return nullptr;
  return std::make_unique<CfbStorage>(std::move(bytes), std::move(*reader));
}

bool ParseStorageKind(std::string_view name, StorageKind *kind) {
  if (name == "cfb") {
    *kind = StorageKind::kCfb;
  } else if (name == "gsf") {
    *kind = StorageKind::kGsf;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<Storage> OpenStorage(StorageKind kind, const std::string &path,
                                     StorageError *error) {
  return kind == StorageKind::kGsf ? OpenGsfStorage(path, error) : OpenCfbStorage(path, error);
}

}  // namespace msgview
