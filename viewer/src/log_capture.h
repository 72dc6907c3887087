// Captures what GLib-based libraries (libgsf) log, so that a render reports
// warnings to its caller instead of printing them.
#ifndef MSGVIEW_LOG_CAPTURE_H
#define MSGVIEW_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace msgview {

// While an instance lives, every message that GLib logs on this thread (below
// the fatal levels) is appended to `sink` as one line, "domain: text", and
// not printed.
// Instances nest: the innermost one receives. Other threads are unaffected.
class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> *sink);
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

 private:
  std::vector<std::string> *previous_;
};

}  // namespace msgview

#endif  // MSGVIEW_LOG_CAPTURE_H
