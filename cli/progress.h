// Standard error of a batch: the progress bar (when standard error is a
// terminal), the error lines of the messages, and the summary line.
#ifndef MSGVIEW_CLI_PROGRESS_H
#define MSGVIEW_CLI_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace msgview::cli {

// Formats the bar for `done` of `total` messages after `seconds`, at most
// `width` columns: " 37/120 [=====>      ] 14.2 msg/s  0:06 left".
std::string ProgressLine(size_t done, size_t total, double seconds, size_t width);

// "msgview: 118 rendered, 2 failed, 3.4 s".
std::string SummaryLine(size_t rendered, size_t failed, double seconds);

class Progress {
 public:
  // `bar`: draw the bar (standard error is a terminal and the run is a batch).
  Progress(size_t total, bool bar);
  // Prints a whole line (an error), keeping the bar below it.
  void PrintLine(const std::string &line);
  // Redraws the bar, at most ten times a second unless `force`.
  void Update(size_t done, bool force = false);
  // Removes the bar.
  void Clear();
  double Seconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  size_t total_;
  bool bar_;
  bool shown_ = false;
  size_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_PROGRESS_H
