#include "mapping.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#include <vector>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cfb/open_file.h>
#endif

namespace cfb::detail {

#ifndef _WIN32
namespace {

// Up to `n` bytes at `offset`, fewer only at the end of the file; -1 (and
// errno) when a read fails.
ssize_t ReadAt(int fd, std::uint8_t *dest, std::size_t n, std::uint64_t offset) {
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = pread(fd, dest + have, n - have, static_cast<off_t>(offset + have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

}  // namespace
#endif

Mapping::~Mapping() {
#ifndef _WIN32
  if (mapped_ != nullptr) munmap(mapped_, size_);
  if (lazy_fd_ >= 0) close(lazy_fd_);
#endif
}

void Mapping::LoadBlocks(std::uint64_t offset, std::uint64_t length) const {
#ifdef _WIN32
  (void)offset;
  (void)length;
#else
  if (length == 0 || offset >= size_) return;
  const std::uint64_t end = std::min<std::uint64_t>(offset + length, size_);
  const std::uint64_t last = (end + kBlock - 1) / kBlock;
  for (std::uint64_t block = offset / kBlock; block < last; ++block) {
    if (loaded_[block]) continue;
    // The run of blocks not read yet, in one read.
    std::uint64_t after = block + 1;
    while (after < last && !loaded_[after]) ++after;
    for (std::uint64_t b = block; b < after; ++b) loaded_[b] = true;
    const std::uint64_t at = block * kBlock;
    std::uint8_t *const start = copy_.get() + at;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(after * kBlock, size_) - at);
    block = after - 1;
    const ssize_t got = ReadAt(lazy_fd_, start, want, at);
    const std::size_t have = got < 0 ? 0 : static_cast<std::size_t>(got);
    // A file cut short since it was opened (or a failed read) reads as
    // zeros there, the same at every read.
    if (have < want) std::memset(start + have, 0, want - have);
  }
#endif
}

void Mapping::Release(std::uint64_t offset, std::uint64_t length) const {
#ifdef _WIN32
  (void)offset;
  (void)length;
#else
  if (mapped_ == nullptr || offset >= size_) return;
  std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t end = std::min<std::uint64_t>(offset + length, size_);
  // Rounds the start up and the end down, so a page shared with bytes outside the range stays.
  // With 4096-byte pages, offset 5000 and length 10000 give first 8192 and last 12288: one page is
  // dropped.
  std::uint64_t first = (offset + page - 1) / page * page;
  std::uint64_t last = end / page * page;
  if (first >= last) return;
  madvise(static_cast<std::uint8_t *>(mapped_) + first, static_cast<std::size_t>(last - first),
          MADV_DONTNEED);
#endif
}

void Mapping::Borrow(const void *data, std::size_t size) {
  data_ = static_cast<const std::uint8_t *>(data);
  size_ = size;
}

#ifdef _WIN32

Error Mapping::Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{Status::kIoError, "cannot open"};
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Error{Status::kIoError, "read failed"};
  size_ = bytes.size();
  copy_.reset(new std::uint8_t[size_ + 1]);
  std::copy(bytes.begin(), bytes.end(), copy_.get());
  data_ = copy_.get();
  return Error{};
}

#else

Error Mapping::Load(const std::string &path) {
  const OpenedFile opened = OpenForReading(path);
  if (opened.noWriter) return Error{Status::kIoError, kNoWriterText};
  if (opened.fd < 0) return Error{Status::kIoError, std::strerror(opened.error)};
  const int code = LoadFrom(opened);
  if (lazy_fd_ != opened.fd) close(opened.fd);  // a file read as needed keeps it
  if (code != 0) {
    size_ = 0;
    return Error{Status::kIoError, std::strerror(code)};
  }
  return Error{};
}

// Returns 0 or the errno value. The file is as its open found it (what
// fstat said then); `opened.firstByte` (or -1) was read from a pipe before:
// it comes first.
int Mapping::LoadFrom(const OpenedFile &opened) {
  const int fd = opened.fd;
  const int firstByte = opened.firstByte;
  if (opened.directory) return EISDIR;
  if (opened.regular && opened.size > kReadLimit) {
    if (opened.size > SIZE_MAX) return EFBIG;
    void *p = mmap(nullptr, static_cast<std::size_t>(opened.size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return errno;
    mapped_ = p;
    size_ = static_cast<std::size_t>(opened.size);
    data_ = static_cast<const std::uint8_t *>(p);
    return 0;
  }
  if (opened.regular && firstByte < 0 && opened.size > kEagerLimit) {
    size_ = static_cast<std::size_t>(opened.size);
    copy_.reset(new std::uint8_t[size_ + 1]);
    data_ = copy_.get();
    // The first block holds the header and mostly the tables: read now, so
    // that a file that cannot be read fails here.
    const std::size_t first = std::min(size_, kBlock);
    const ssize_t got = ReadAt(fd, copy_.get(), first, 0);
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) < first) {
      std::memset(copy_.get() + got, 0, first - static_cast<std::size_t>(got));
    }
    loaded_.assign((size_ + kBlock - 1) / kBlock, false);
    loaded_[0] = true;
    lazy_fd_ = fd;
    return 0;
  }
  // A regular file's size is a good first guess; pipes and files that grow
  // are read to their end. The buffer is not zero-filled first.
  std::size_t room = opened.regular ? static_cast<std::size_t>(opened.size) + 1 : 65536;
  copy_.reset(new std::uint8_t[room]);
  std::size_t have = 0;
  if (firstByte >= 0) copy_[have++] = static_cast<std::uint8_t>(firstByte);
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
    // A regular file that gave what it held at its open, with room left for
    // a byte more, met its end: a short read of a regular file is its end,
    // as the next read would say, unless the file grew between the two.
    if (opened.regular && have == opened.size) break;
  }
  size_ = have;
  data_ = copy_.get();
  return 0;
}

#endif

}  // namespace cfb::detail
