// The -o output folder. Every file is created relative to the folder's file
// descriptor: as an anonymous file (O_TMPFILE) that is linked to its name once
// complete, or where the system cannot do that, under a temporary name in the
// folder itself, then moved to its place once complete. Subfolders are created and opened one
// component at a time without following symbolic links, so no input name and no link placed inside
// the folder can lead a write outside it.
#ifndef MSGVIEW_CLI_OUTPUT_DIR_H
#define MSGVIEW_CLI_OUTPUT_DIR_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "maildir.h"
#include "msgview/viewer.h"

namespace msgview::cli {

class OutputFolder {
 public:
  // Creates the folder (and its parents) when missing, opens it and checks
  // that files can be made in it. On failure nullptr and *error set
  // (CliErrorKind::kOutputFolder and the reason).
  static std::unique_ptr<OutputFolder> Open(const std::string &path, Error *error);
  ~OutputFolder();
  OutputFolder(const OutputFolder &) = delete;
  OutputFolder &operator=(const OutputFolder &) = delete;

  using Render = std::function<bool(OutputSink &)>;

  // Writes the file at `relative` ("a/b/note.txt") with what `render` puts
  // into the sink. `render` returns false when the message failed: then
  // nothing is left behind and *written is false. A failure to write sets
  // *writeError (CliErrorKind::kWrite: the file and the reason) and leaves nothing behind
  // either. `slot` is the caller's own slot in the TempRegistry (one per
  // worker).
  void WriteFile(std::string_view relative, size_t slot, const Render &render, bool *rendered,
                 Error *writeError);

  const std::string &path() const { return path_; }
  // The folder as a Maildir (cur/, new/ and tmp/ in it), or null.
  MaildirFolder *maildir() const { return maildir_.get(); }

 private:
  OutputFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // WriteFile with the reason of a failure to write alone.
  void WriteFile(std::string_view relative, size_t slot, const Render &render, bool *rendered,
                 std::string *writeError);
  bool CanLinkAnonymous() const;
  // Whether a file can be made in the folder: a file made and removed at
  // once. False with *reason set when not.
  bool CanCreate(std::string *reason) const;
  // A file without a name in the folder (O_TMPFILE), or -1.
  int OpenAnonymous() const;
  static std::string ProcPath(int fd);
  int CreateTemp(size_t slot, std::string *name, std::string *error);
  // Gives the file `fd` (tempName empty: anonymous; else its temporary name)
  // its place at `relative`, creating its folders.
  bool Commit(int fd, const std::string &tempName, size_t slot, std::string_view relative,
              std::string *error);
  // Links the anonymous file `fd` as `name` in `folder`. Where that name
  // exists, links it under a temporary name in the output folder instead and
  // sets *linked to it (registered in `slot`), for the caller to rename.
  bool LinkAnonymous(int fd, int folder, const std::string &name, std::string *linked, size_t slot,
                     std::string *error);

  std::string path_;
  int fd_;
  bool anonymous_ = false;  // files are made with O_TMPFILE and linked
  std::unique_ptr<MaildirFolder> maildir_;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_OUTPUT_DIR_H
