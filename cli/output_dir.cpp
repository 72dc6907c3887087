/*
 * Writes each output file so that its final name appears only once the content is complete.
 * WriteFile renders into an anonymous file where the folder supports that, else into a temporary
 * file at the top of the output folder, and Commit then links or renames it to its place. Open
 * decides between the two ways once, in anonymous_. Folders below the output folder are opened one
 * component at a time relative to the folder before, without following symbolic links. Named
 * temporary files are entered in temp_registry under the caller's slot for as long as they may
 * exist.
 */
#include "output_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli_error.h"
#include "fd_sink.h"
#include "temp_registry.h"

namespace msgview::cli {
namespace {

// Shared by all threads; the atomic increment gives each call of TempName its own number.
std::atomic<unsigned long> gTempCounter{0};

std::string Reason(int error) {
  // open with O_NOFOLLOW reports a link as ELOOP, whose usual text speaks of too many levels of
  // links.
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
    // Also refuses an absolute name, a doubled slash and a trailing slash, since each leaves an
    // empty component.
    if (part.empty() || part == "." || part == "..") return false;
    parts->emplace_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The process id keeps concurrent processes apart and the counter the calls within one. A file
// left by an earlier process may still bear the name, so callers retry on EEXIST.
std::string TempName() {
  return ".msgview-" + std::to_string(getpid()) + "-" + std::to_string(++gTempCounter) + ".tmp";
}

bool IsLink(int folder, const std::string &name) {
  struct stat info;
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::string &path, Error *error) {
  std::string reason;
  // Create the missing folders of the path, as mkdir -p does.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    // For "a/b" this makes "a" and then "a/b". EEXIST also covers a plain file of that name, which
    // the open with O_DIRECTORY below then refuses.
    if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = CliError(CliErrorKind::kOutputFolder, Reason(errno));
      return nullptr;
    }
    if (end == std::string::npos) break;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = CliError(CliErrorKind::kOutputFolder, Reason(errno));
    return nullptr;
  }
  auto folder = std::unique_ptr<OutputFolder>(new OutputFolder(path, fd));
  folder->anonymous_ = folder->CanLinkAnonymous();
  // A folder where no file can be made fails here, once, rather than once
  // for each message.
  if (!folder->anonymous_ && !folder->CanCreate(&reason)) {
    *error = CliError(CliErrorKind::kOutputFolder, reason);
    return nullptr;
  }
  folder->maildir_ = MaildirFolder::Open(fd);
  return folder;
}

// Tries it out by creating and removing an empty file, which checks permissions and a read-only
// file system together.
bool OutputFolder::CanCreate(std::string *reason) const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TempName();
    const int fd =
        openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      unlinkat(fd_, name.c_str(), 0);
      return true;
    }
    if (errno != EEXIST) {
      *reason = Reason(errno);
      return false;
    }
  }
  *reason = "no free temporary name";
  return false;
}

// An anonymous file (O_TMPFILE) is given its name through /proc/self/fd,
// which needs no privilege; both must work in this folder.
bool OutputFolder::CanLinkAnonymous() const {
#ifdef O_TMPFILE
  const int fd = OpenAnonymous();
  if (fd < 0) return false;
  // A missing /proc shows here, before any message has been rendered into a file that could not be
  // named.
  const bool linkable = access(ProcPath(fd).c_str(), F_OK) == 0;
  close(fd);
  return linkable;
#else
  return false;
#endif
}

int OutputFolder::OpenAnonymous() const {
#ifdef O_TMPFILE
  return openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

std::string OutputFolder::ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

OutputFolder::~OutputFolder() { close(fd_); }

int OutputFolder::CreateTemp(size_t slot, std::string *name, std::string *error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = TempName();
    // Registered before the file is created, so that it never exists without an entry.
    temp_registry::Set(slot, fd_, name->c_str());
    const int fd =
        openat(fd_, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Saved first, because the call to Clear may change errno.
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

// Takes either an anonymous file, with an empty tempName and an open fd that is closed here on
// every path, or a named temporary file that the caller has closed, with fd -1.
bool OutputFolder::Commit(int fd, const std::string &tempName, size_t slot,
                          std::string_view relative, std::string *error) {
  std::vector<std::string> parts;
  if (!SafeComponents(relative, &parts)) {
    *error = "unsafe output name";
    if (fd >= 0) close(fd);
    return false;
  }
  int folder = fd_;
  bool ok = true;
  // Walks all components but the last: for "a/b/c.txt" it opens "a", then "b" inside it, and
  // leaves "c.txt" as the name to create.
  for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
    if (mkdirat(folder, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      *error = Reason(errno);
      ok = false;
      break;
    }
    const int next =
        openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) *error = Reason(IsLink(folder, parts[i]) ? ELOOP : errno);
    // Closes the folder just left, but not fd_, which belongs to the object and is used by later
    // messages.
    if (folder != fd_) close(folder);
    folder = next;
    ok = next >= 0;
  }
  if (tempName.empty()) {
    // An anonymous file: complete, it appears under its name in one step. A
    // name already there is replaced through a temporary name, as below.
    std::string linked;
    ok = ok && LinkAnonymous(fd, folder, parts.back(), &linked, slot, error);
    // `linked` is empty when the final name was free and the link is already in place; otherwise
    // the rename replaces the older file in one step.
    if (ok && !linked.empty()) {
      if (renameat(fd_, linked.c_str(), folder, parts.back().c_str()) != 0) {
        *error = Reason(errno);
        ok = false;
        unlinkat(fd_, linked.c_str(), 0);
      }
      temp_registry::Clear(slot);
    }
    // A failed close may mean lost data: the file does not stay.
    if (close(fd) != 0 && ok) {
      *error = Reason(errno);
      ok = false;
      unlinkat(folder, parts.back().c_str(), 0);
    }
  } else if (ok && renameat(fd_, tempName.c_str(), folder, parts.back().c_str()) != 0) {
    *error = Reason(errno);
    ok = false;
  }
  if (folder >= 0 && folder != fd_) close(folder);
  return ok;
}

bool OutputFolder::LinkAnonymous(int fd, int folder, const std::string &name, std::string *linked,
                                 size_t slot, std::string *error) {
  const std::string source = ProcPath(fd);
  // The /proc entry is itself a symbolic link, so it must be followed to reach the open file.
  // linkat never replaces an existing name, hence the detour on EEXIST.
  if (linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) {
    *error = Reason(errno);
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    *linked = TempName();
    temp_registry::Set(slot, fd_, linked->c_str());
    if (linkat(AT_FDCWD, source.c_str(), fd_, linked->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int failure = errno;
    temp_registry::Clear(slot);
    if (failure != EEXIST) {
      *error = Reason(failure);
      return false;
    }
  }
  *error = "no free temporary name";
  return false;
}

void OutputFolder::WriteFile(std::string_view relative, size_t slot, const Render &render,
                             bool *rendered, Error *writeError) {
  std::string reason;
  WriteFile(relative, slot, render, rendered, &reason);
  // An empty reason means that no write failed; a message that merely did not render leaves
  // *writeError as it was.
  if (!reason.empty()) {
    *writeError =
        CliError(CliErrorKind::kWrite, path_ + "/" + std::string(relative) + ": " + reason);
  }
}

void OutputFolder::WriteFile(std::string_view relative, size_t slot, const Render &render,
                             bool *rendered, std::string *writeError) {
  *rendered = false;
  std::string tempName;  // stays empty for an anonymous file
  int fd = -1;
  if (anonymous_) {
    fd = OpenAnonymous();
    if (fd < 0) {
      *writeError = Reason(errno);
      return;
    }
  } else {
    fd = CreateTemp(slot, &tempName, writeError);
    if (fd < 0) return;
  }
  FdSink sink(fd);
  *rendered = render(sink);
  bool keep = *rendered;
  // Flushes what the sink still buffers, so that a late write error shows before the file gets its
  // name.
  if (keep && !sink.Flush()) {
    *writeError = Reason(sink.error());
    keep = false;
  }
  if (tempName.empty()) {
    // Commit closes an anonymous file once it has its name; a failure is
    // in writeError, and an anonymous file leaves nothing behind.
    if (keep) {
      Commit(fd, tempName, slot, relative, writeError);
    } else {
      // The file has no name, so closing it discards the content.
      close(fd);
    }
  } else {
    if (close(fd) != 0 && keep) {
      *writeError = Reason(errno);
      keep = false;
    }
    if (keep) keep = Commit(-1, tempName, slot, relative, writeError);
    // Removes the temporary file after a failed render, write or commit; after a successful commit
    // the name has already moved.
    if (!keep) unlinkat(fd_, tempName.c_str(), 0);
  }
  // Comes after the rename or the removal, so the entry lasts as long as the temporary name.
  temp_registry::Clear(slot);
}

}  // namespace msgview::cli
