#include "ordered_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli_error.h"
#include "printable.h"

namespace msgview::cli {
namespace {

// What a spooled message holds in memory between its writes to the file.
constexpr size_t kSpoolWindow = 64 << 10;

// An unlinked temporary file in $TMPDIR (or /tmp), or -1 with errno set.
int OpenSpillFile() {
  const char *dir = std::getenv("TMPDIR");
  std::string pattern = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  pattern += "/msgview-XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  // Without a name the file lives only as long as its descriptor, so it needs no later cleanup.
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

bool WriteAll(int fd, std::string_view bytes, int *error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void OrderedStdout::BeginMessage(const std::string &path) {
  std::lock_guard lock(mutex_);
  if (separators_ == Separators::kMbox) {
    if (anyMessage_) sink_.Write("\n");
    sink_.Write("From msgview Thu Jan  1 00:00:00 1970\n");
  } else if (separators_ == Separators::kPath) {
    if (anyMessage_) sink_.Write("\n");
    sink_.Write("==> ");
    sink_.Write(Printable(path));
    sink_.Write(" <==\n");
  }
  anyMessage_ = true;
}

bool OrderedStdout::Flush() {
  std::lock_guard lock(mutex_);
  const bool ok = sink_.Flush();
  if (ok) written_ += pending_;
  pending_ = 0;
  return ok;
}

OrderedSlot::~OrderedSlot() {
  if (spillFd_ >= 0) close(spillFd_);
}

void OrderedSlot::HoldWhole(MemoryBudget::Share share) {
  std::lock_guard lock(mutex_);
  whole_ = true;
  memoryLimit_ = std::max({memoryLimit_, share.bytes(), kSpoolWindow});
  // Room for the whole share at once: a string that grows by doubling would
  // hold twice the message while it moves.
  memory_.reserve(memoryLimit_);
  share_ = std::move(share);
}

void OrderedSlot::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  wrote_ = true;
  if (head_ && !whole_) {
    BeginOnce();
    out_.Write(bytes);
    return;
  }
  if (spillError_ != 0) return;
  if (memory_.size() + bytes.size() > memoryLimit_) {
    Spill();
    if (spillError_ != 0) return;
    if (share_.bytes() != 0) {
      // From now on the message is spooled: its memory goes back.
      std::string().swap(memory_);
      memoryLimit_ = kSpoolWindow;
      share_.Release();
    }
    if (bytes.size() > memoryLimit_) {
      if (!WriteAll(spillFd_, bytes, &spillError_)) memory_.clear();
      return;
    }
  }
  memory_.append(bytes);
  if (memory_.size() > memoryLimit_) Spill();
}

Error OrderedSlot::holdError() {
  std::lock_guard lock(mutex_);
  if (spillError_ == 0) return Error();
  return CliError(CliErrorKind::kHold, std::strerror(spillError_));
}

bool OrderedSlot::wrote() {
  std::lock_guard lock(mutex_);
  return wrote_;
}

void OrderedSlot::Spill() {
  if (spillFd_ < 0) {
    spillFd_ = OpenSpillFile();
    if (spillFd_ < 0) {
      spillError_ = errno;
      memory_.clear();
      return;
    }
  }
  if (!WriteAll(spillFd_, memory_, &spillError_)) {
    memory_.clear();
    return;
  }
  memory_.clear();
}

void OrderedSlot::MakeHead() {
  std::lock_guard lock(mutex_);
  head_ = true;
  // A message held whole waits for Finish.
  if (whole_ || !wrote_ || spillError_ != 0) return;
  BeginOnce();
  WriteOutHeld();
}

void OrderedSlot::WriteOutHeld() {
  if (spillFd_ >= 0) {
    // Copy the spilled bytes out in blocks, then drop the file.
    std::string block(64 * 1024, '\0');
    if (lseek(spillFd_, 0, SEEK_SET) == 0) {
      while (true) {
        const ssize_t n = ::read(spillFd_, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out_.Write(std::string_view(block.data(), static_cast<size_t>(n)));
      }
    }
    close(spillFd_);
    spillFd_ = -1;
  }
  out_.Write(memory_);
  // Swapped out: assigning an empty string keeps the capacity.
  std::string().swap(memory_);
}

void OrderedSlot::Finish(bool rendered) {
  std::lock_guard lock(mutex_);
  if (rendered && spillError_ == 0) {
    BeginOnce();
    if (whole_) WriteOutHeld();
  }
  if (whole_) {
    if (spillFd_ >= 0) close(spillFd_);
    spillFd_ = -1;
    std::string().swap(memory_);
    share_.Release();
  }
}

void OrderedSlot::Drop() {
  std::lock_guard lock(mutex_);
  if (spillFd_ >= 0) close(spillFd_);
  spillFd_ = -1;
  std::string().swap(memory_);
  share_.Release();
}

void OrderedSlot::BeginOnce() {
  if (begun_) return;
  begun_ = true;
  out_.BeginMessage(path_);
}

}  // namespace msgview::cli
