/*
 * Delivers rendered messages into an already open folder that has the three Maildir subfolders.
 * Open keeps descriptors for tmp/ and new/, and WriteMessage works relative to them: it draws
 * names from UniqueName until one is free, lets the render callback fill the file, and moves it
 * only after flush and close have succeeded. The counter behind the names is shared by the whole
 * process, so parallel workers draw different ones.
 */
#include "maildir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "fd_sink.h"
#include "temp_registry.h"

namespace msgview::cli {
namespace {

std::atomic<unsigned long> gCounter{0};

int OpenSubfolder(int dirFd, const char *name) {
  return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string HostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // The last byte is kept out of the call and stays zero, so a name that fills the buffer still
  // ends.
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return "localhost";
  std::string out;
  for (const char *p = buffer; *p != '\0'; ++p) {
    // A '/' would split the file name into a path, and ':' starts the flags of a Maildir name: the
    // host "a:b" becomes "a\072b".
    if (*p == '/') {
      out += "\\057";
    } else if (*p == ':') {
      out += "\\072";
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<MaildirFolder> MaildirFolder::Open(int dirFd) {
  const int curFd = OpenSubfolder(dirFd, "cur");
  if (curFd < 0) return nullptr;
  close(curFd);
  const int tmpFd = OpenSubfolder(dirFd, "tmp");
  const int newFd = OpenSubfolder(dirFd, "new");
  if (tmpFd < 0 || newFd < 0) {
    if (tmpFd >= 0) close(tmpFd);
    if (newFd >= 0) close(newFd);
    return nullptr;
  }
  return std::unique_ptr<MaildirFolder>(new MaildirFolder(tmpFd, newFd));
}

MaildirFolder::~MaildirFolder() {
  close(tmpFd_);
  close(newFd_);
}

std::string MaildirFolder::UniqueName() {
  static const std::string host = HostName();
  return std::to_string(static_cast<long long>(std::time(nullptr))) + "." +
         std::to_string(getpid()) + "_" + std::to_string(++gCounter) + "." + host;
}

void MaildirFolder::WriteMessage(size_t slot, const Render &render, bool *rendered,
                                 std::string *name, std::string *writeError) {
  *rendered = false;
  std::string unique;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    unique = UniqueName();
    // The name may be longer than the registry holds: then it is not removed
    // on a signal, as a mail program's own leftovers in tmp/ are not.
    if (unique.size() < temp_registry::kNameSize) temp_registry::Set(slot, tmpFd_, unique.c_str());
    fd = openat(tmpFd_, unique.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int failure = errno;
      temp_registry::Clear(slot);
      if (failure != EEXIST) {
        *writeError = std::strerror(failure);
        return;
      }
    }
  }
  if (fd < 0) {
    *writeError = "no free unique name";
    return;
  }
  *name = "new/" + unique;
  FdSink sink(fd);
  *rendered = render(sink);
  bool keep = *rendered;
  if (keep && !sink.Flush()) {
    *writeError = std::strerror(sink.error());
    keep = false;
  }
  // close stands first in the test, so the descriptor is released even when the message is
  // dropped.
  if (close(fd) != 0 && keep) {
    *writeError = std::strerror(errno);
    keep = false;
  }
  if (keep && renameat(tmpFd_, unique.c_str(), newFd_, unique.c_str()) != 0) {
    *writeError = std::strerror(errno);
    keep = false;
  }
  // A failed rename leaves the file in tmp/ as well, so that case is removed here too.
  if (!keep) unlinkat(tmpFd_, unique.c_str(), 0);
  temp_registry::Clear(slot);
}

}  // namespace msgview::cli
