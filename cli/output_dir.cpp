#include "output_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "temp_registry.h"

namespace msgview::cli {
namespace {

constexpr size_t kSinkBuffer = 64 * 1024;

std::atomic<unsigned long> gTempCounter{0};

std::string Reason(int error) {
  if (error == ELOOP) return "is a symbolic link";
  return std::strerror(error);
}

// Splits "a/b/c.txt" into its components; false when one of them is empty,
// "." or "..", which a relative output name never holds.
bool SafeComponents(std::string_view relative, std::vector<std::string> *parts) {
  size_t start = 0;
  while (true) {
    const size_t end = relative.find('/', start);
    const std::string_view part = relative.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    parts->emplace_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsLink(int folder, const std::string &name) {
  struct stat info;
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

void FdSink::Write(std::string_view bytes) {
  if (error_ != 0) return;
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
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::string &path, std::string *error) {
  // Create the missing folders of the path, as mkdir -p does.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = Reason(errno);
      return nullptr;
    }
    if (end == std::string::npos) break;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = Reason(errno);
    return nullptr;
  }
  return std::unique_ptr<OutputFolder>(new OutputFolder(path, fd));
}

OutputFolder::~OutputFolder() { close(fd_); }

int OutputFolder::CreateTemp(size_t slot, std::string *name, std::string *error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = ".msgview-" + std::to_string(getpid()) + "-" + std::to_string(++gTempCounter) + ".tmp";
    temp_registry::Set(slot, fd_, name->c_str());
    const int fd =
        openat(fd_, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int failure = errno;
    temp_registry::Clear(slot);
    if (failure != EEXIST) {
      *error = Reason(failure);
      return -1;
    }
  }
  *error = "no free temporary name";
  return -1;
}

bool OutputFolder::Commit(const std::string &tempName, std::string_view relative,
                          std::string *error) {
  std::vector<std::string> parts;
  if (!SafeComponents(relative, &parts)) {
    *error = "unsafe output name";
    return false;
  }
  int folder = fd_;
  bool ok = true;
  for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
    if (mkdirat(folder, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      *error = Reason(errno);
      ok = false;
      break;
    }
    const int next =
        openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) *error = Reason(IsLink(folder, parts[i]) ? ELOOP : errno);
    if (folder != fd_) close(folder);
    folder = next;
    ok = next >= 0;
  }
  if (ok && renameat(fd_, tempName.c_str(), folder, parts.back().c_str()) != 0) {
    *error = Reason(errno);
    ok = false;
  }
  if (folder >= 0 && folder != fd_) close(folder);
  return ok;
}

void OutputFolder::WriteFile(std::string_view relative, size_t slot, const Render &render,
                             bool *rendered, std::string *writeError) {
  *rendered = false;
  std::string tempName;
  const int fd = CreateTemp(slot, &tempName, writeError);
  if (fd < 0) return;
  FdSink sink(fd);
  *rendered = render(sink);
  bool keep = *rendered;
  if (keep && !sink.Flush()) {
    *writeError = Reason(sink.error());
    keep = false;
  }
  if (close(fd) != 0 && keep) {
    *writeError = Reason(errno);
    keep = false;
  }
  if (keep) keep = Commit(tempName, relative, writeError);
  if (!keep) unlinkat(fd_, tempName.c_str(), 0);
  temp_registry::Clear(slot);
}

}  // namespace msgview::cli
