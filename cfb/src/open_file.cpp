#include <cfb/open_file.h>

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cfb {
namespace {

// A pipe opened without blocking that holds no byte: waits a moment for its
// first bytes or for a writer to come and go, then asks with one read that
// does not wait. True when it has bytes or a writer (*firstByte the byte that
// read took, or -1).
bool HasWriter(int fd, int *firstByte) {
  pollfd ready{fd, POLLIN, 0};
  int polled = 0;
  do {
    polled = poll(&ready, 1, kPipeWriterWaitMs);
  } while (polled < 0 && errno == EINTR);
  // Bytes to read, or a writer that came and closed it (then it is empty).
  if (polled > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0) return true;
  unsigned char byte = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) {
    *firstByte = byte;
    return true;
  }
  // No byte now: end of file says no one has it open for writing; a writer
  // that has not written yet makes the read say "try again".
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

OpenedFile OpenForReading(const std::string &path) {
  OpenedFile opened;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    opened.error = errno;
    close(fd);
    return opened;
  }
  if (S_ISFIFO(info.st_mode) && !HasWriter(fd, &opened.firstByte)) {
    opened.noWriter = true;
    close(fd);
    return opened;
  }
  opened.regular = S_ISREG(info.st_mode);
  opened.directory = S_ISDIR(info.st_mode);
  opened.size = opened.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
  // From here reads wait as they do for any file: for a pipe, for its
  // writer's bytes. Of the status flags that F_SETFL sets, the open set
  // O_NONBLOCK alone: setting none clears it and keeps the others as they
  // are, with no F_GETFL first.
  if (fcntl(fd, F_SETFL, 0) != 0) {
    opened.error = errno;
    close(fd);
    return opened;
  }
  opened.fd = fd;
  return opened;
}

}  // namespace cfb

#endif  // _WIN32
