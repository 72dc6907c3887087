// The one loader of a file's bytes: a regular file up to kReadLimit bytes is
// read into memory (beyond kEagerLimit, a block at a time as it is first
// needed), a larger one mapped read-only; a file that cannot be mapped (a
// pipe, a device) is read to its end, up to kMaxUnmapped bytes; a named pipe
// without a writer is not waited for (open_file.h).
// Or bytes the caller owns, borrowed.
#ifndef MSGFILTER_CFB_MAPPING_H
#define MSGFILTER_CFB_MAPPING_H

#include <cfb/open_file.h>
#include <cfb/reader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cfb::detail {

// Regular files up to this size are read rather than mapped: for a message
// of a few MiB, mapping, faulting and unmapping pages cost more than the
// copy (and an unmap in a process with many threads stops them all for a TLB
// flush).
inline constexpr std::size_t kReadLimit = std::size_t{4} << 20;
// A regular file larger than this is read a block of kBlock bytes at a time,
// each when a read of the reader first needs it (Need): a message's large
// attachments are most of its bytes, and most renders never read them.
inline constexpr std::size_t kEagerLimit = std::size_t{64} << 10;
inline constexpr std::size_t kBlock = std::size_t{64} << 10;
// The most that is read from a file that cannot be mapped.
inline constexpr std::size_t kMaxUnmapped = std::size_t{1} << 30;

class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(const Mapping &) = delete;
  Mapping &operator=(const Mapping &) = delete;

  // Maps or reads the whole file. On failure an Error of kind kIoError whose
  // detail is the system's text ("No such file or directory", "Is a
  // directory", ...).
  Error Load(const std::string &path);
  // Borrows bytes that the caller keeps alive.
  void Borrow(const void *data, std::size_t size);

  const std::uint8_t *data() const { return data_; }
  // Makes the bytes [offset, offset + length) of data() hold the file's
  // (the caller keeps within size()). Every read of data() asks first.
  void Need(std::uint64_t offset, std::uint64_t length) const {
    if (lazy_fd_ < 0) return;
    // Most asks (a directory entry, a table's sector) lie in one block read
    // before: told here, without the walk over the blocks.
    const std::uint64_t block = offset / kBlock;
    if (length != 0 && block == (offset + length - 1) / kBlock && block < loaded_.size() &&
        loaded_[block]) {
      return;
    }
    LoadBlocks(offset, length);
  }
  bool mapped() const { return mapped_ != nullptr; }
  // Lets the system drop the pages inside [offset, offset + length) of a
  // mapped file; they read the same when touched again.
  void Release(std::uint64_t offset, std::uint64_t length) const;
  std::size_t size() const { return size_; }

 private:
#ifndef _WIN32
  int LoadFrom(const OpenedFile &opened);
#endif
  void LoadBlocks(std::uint64_t offset, std::uint64_t length) const;

  const std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
  void *mapped_ = nullptr;  // set when data_ is our own mapping
  std::unique_ptr<std::uint8_t[]> copy_;
  // A file read a block at a time: kept open, and which blocks of copy_
  // hold its bytes (a block it cannot give in full holds zeros after what
  // it gave).
  int lazy_fd_ = -1;
  mutable std::vector<bool> loaded_;
};

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_MAPPING_H
