// The batch scheduler: runs the jobs (job.h) on worker threads and reports
// them in input order.
#ifndef MSGVIEW_CLI_BATCH_H
#define MSGVIEW_CLI_BATCH_H

#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "inputs.h"
#include "job.h"
#include "options.h"
#include "ordered_output.h"
#include "output_dir.h"
#include "progress.h"

namespace msgview::cli {

// Workers take up messages in input order, within a window of messages that
// are taken up but not yet reported. Reporting (standard output, the error
// lines, the counts) follows input order, and is done by the worker that
// completes the message at the head of the order: it reports that message
// and every finished one after it, then goes back to rendering. No thread
// waits for another to hand a message over, and the main thread only draws
// the progress bar and, at each tick, writes out what standard output holds.
class Batch {
 public:
  Batch(const Options &options, const Filter &filter, OutputFolder *folder,
        std::vector<Input> inputs)
      : options_(options),
        filter_(filter),
        folder_(folder),
        inputs_(std::move(inputs)),
        slots_(inputs_.size()),
        stdout_(STDOUT_FILENO, SeparatorsFor(options.format, inputs_.size())) {}

  static Separators SeparatorsFor(Format format, size_t inputs) {
    return inputs < 2 ? Separators::kNone : TraitsOf(format).separator;
  }

  // Renders every input; returns the exit status.
  int Run();

 private:
  void Work(size_t worker);
  // Reports the finished messages at the head of the order, in order.
  // Called and returns with `lock` (on mutex_) held, as the only reporter.
  void ReportReady(std::unique_lock<std::mutex> &lock);
  // Reports one message. Returns false when standard output cannot be
  // written.
  bool Report(size_t index, Slot &slot);
  bool Finished() const { return stopped_ || head_ >= inputs_.size(); }

  const Options &options_;
  const Filter &filter_;
  OutputFolder *folder_;  // null without -o
  const std::vector<Input> inputs_;

  std::mutex mutex_;
  std::condition_variable workReady_;  // workers wait for room in the window
  std::condition_variable finished_;   // the main thread waits for the end
  std::vector<std::unique_ptr<Slot>> slots_;
  size_t next_ = 0;        // next input a worker takes up
  size_t head_ = 0;        // next input to report
  size_t window_ = 1;      // inputs taken up but not yet reported, at most
  size_t slotMemory_ = 0;  // bytes a slot holds in memory before it spills
  size_t doneCount_ = 0;
  size_t waiting_ = 0;      // workers waiting for room in the window
  size_t refill_ = 1;       // room in the window that wakes them
  bool reporting_ = false;  // a worker is reporting
  bool stopped_ = false;    // standard output is gone: nothing more is reported

  // The reporter's own; one reporter at a time, handed on through mutex_.
  size_t rendered_ = 0;  // into the output folder (standard output counts its own)
  size_t failed_ = 0;

  std::vector<std::unique_ptr<Slot>> reported_;  // to be freed

  std::mutex progressMutex_;  // the reporter's lines and the main thread's bar
  Progress *progress_ = nullptr;

  OrderedStdout stdout_;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_BATCH_H
