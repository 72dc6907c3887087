// A Maildir as the -o folder of the eml format: a folder holding cur/, new/
// and tmp/. Each message is written under a unique name in tmp/ and renamed
// into new/ once complete, so a mail program sees it at once, and only
// whole.
#ifndef MSGVIEW_CLI_MAILDIR_H
#define MSGVIEW_CLI_MAILDIR_H

#include <functional>
#include <memory>
#include <string>

#include "msgview/viewer.h"

namespace msgview::cli {

class MaildirFolder {
 public:
  // The Maildir at the folder `dirFd`, or nullptr when it is not one (cur/,
  // new/ or tmp/ missing or not a folder).
  static std::unique_ptr<MaildirFolder> Open(int dirFd);
  ~MaildirFolder();
  MaildirFolder(const MaildirFolder &) = delete;
  MaildirFolder &operator=(const MaildirFolder &) = delete;

  using Render = std::function<bool(OutputSink &)>;

  // Writes one message with what `render` puts into the sink, as
  // OutputFolder::WriteFile does; *name gets its name relative to the
  // Maildir ("new/TIME.PID_COUNTER.HOST").
  void WriteMessage(size_t slot, const Render &render, bool *rendered, std::string *name,
                    std::string *writeError);

  // A unique name: seconds since the epoch, the process id, a counter of the
  // process, the host name (with '/' and ':' written as \057 and \072).
  static std::string UniqueName();

 private:
  MaildirFolder(int tmpFd, int newFd) : tmpFd_(tmpFd), newFd_(newFd) {}
  int tmpFd_;
  int newFd_;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_MAILDIR_H
