/*
 * Collects small writes in memory and passes them to the descriptor in order, keeping the first
 * errno.
 */
#include "fd_sink.h"

#include <unistd.h>

#include <cerrno>

namespace msgview::cli {
namespace {

constexpr size_t kSinkBuffer = 64 * 1024;

}  // namespace

void FdSink::Write(std::string_view bytes) {
  if (error_ != 0) return;
  // Older bytes leave first to keep the order; the buffer thus never holds more than kSinkBuffer
  // bytes.
  if (buffer_.size() + bytes.size() > kSinkBuffer) {
    WriteOut(buffer_);
    buffer_.clear();
    if (bytes.size() >= kSinkBuffer) {
      WriteOut(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

bool FdSink::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
  return error_ == 0;
}

void FdSink::WriteOut(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted write is retried; another error ends the loop.
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace msgview::cli
