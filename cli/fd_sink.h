// A buffered writer to a file descriptor: standard output for the ordered
// output, and each file written into the -o folder.
#ifndef MSGVIEW_CLI_FD_SINK_H
#define MSGVIEW_CLI_FD_SINK_H

#include <string>
#include <string_view>

#include "msgview/viewer.h"

namespace msgview::cli {

// A buffered writer to a file descriptor (not owned) that remembers its first
// error; once a write failed, later writes are dropped.
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  // Writes out the buffer; false once any write failed (the errno in error()).
  bool Flush();
  int error() const { return error_; }

 private:
  void WriteOut(std::string_view bytes);
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_FD_SINK_H
