#include "mapping.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cfb::detail {
namespace {
#ifndef _WIN32
// Files up to this size are read into memory rather than mapped: for a
// small message, mapping and unmapping cost more than the copy.
constexpr std::size_t kReadLimit = 128 * 1024;
#endif
}  // namespace

Mapping::~Mapping() {
#ifndef _WIN32
  if (mapped_ != nullptr) munmap(mapped_, size_);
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

bool Mapping::MapFile(const std::string &path, std::string *why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open";
    return false;
  }
  copy_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *why = "read failed";
    return false;
  }
  data_ = copy_.data();
  size_ = copy_.size();
  return true;
}

#else

bool Mapping::MapFile(const std::string &path, std::string *why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    close(fd);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > SIZE_MAX) {
    *why = "file too large to map";
    close(fd);
    return false;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  if (size_ == 0) {
    // Nothing to map; an empty file is simply too short.
    close(fd);
    data_ = copy_.data();
    return true;
  }
  if (size_ <= kReadLimit) {
    // A small file costs less to read than to map and unmap.
    copy_.resize(size_);
    std::size_t done = 0;
    while (done < size_) {
      ssize_t got = pread(fd, copy_.data() + done, size_ - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        *why = got < 0 ? std::strerror(errno) : "file shrank while being read";
        close(fd);
        size_ = 0;
        return false;
      }
      done += static_cast<std::size_t>(got);
    }
    close(fd);
    data_ = copy_.data();
    return true;
  }
  void *p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  int map_errno = errno;
  close(fd);
  if (p == MAP_FAILED) {
    *why = std::strerror(map_errno);
    size_ = 0;
    return false;
  }
  mapped_ = p;
  data_ = static_cast<const std::uint8_t *>(p);
  return true;
}

#endif

}  // namespace cfb::detail
