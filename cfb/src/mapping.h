// The one loader of a file's bytes: a regular file up to kReadLimit bytes is
// read into memory, a larger one mapped read-only; a file that cannot be
// mapped (a pipe, a device) is read to its end, up to kMaxUnmapped bytes; a
// named pipe without a writer is not waited for (open_file.h).
// Or bytes the caller owns, borrowed.
#ifndef MSGFILTER_CFB_MAPPING_H
#define MSGFILTER_CFB_MAPPING_H

#include <cfb/reader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cfb::detail {

// Regular files up to this size are read rather than mapped: for a message
// of a few MiB, mapping, faulting and unmapping pages cost more than the
// copy (and an unmap in a process with many threads stops them all for a TLB
// flush).
inline constexpr std::size_t kReadLimit = std::size_t{4} << 20;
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
  bool mapped() const { return mapped_ != nullptr; }
  // Lets the system drop the pages inside [offset, offset + length) of a
  // mapped file; they read the same when touched again.
  void Release(std::uint64_t offset, std::uint64_t length) const;
  std::size_t size() const { return size_; }

 private:
#ifndef _WIN32
  int LoadFrom(int fd, int firstByte);
#endif

  const std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
  void *mapped_ = nullptr;  // set when data_ is our own mapping
  std::unique_ptr<std::uint8_t[]> copy_;
};

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_MAPPING_H
