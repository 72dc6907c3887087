#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "inputs.h"
#include "options.h"
#include "ordered_output.h"
#include "output_dir.h"
#include "printable.h"
#include "progress.h"
#include "temp_registry.h"

#ifndef MSGVIEW_VERSION
#define MSGVIEW_VERSION "unknown"
#endif

namespace msgview::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What the messages waiting for their turn on standard output may hold in
// memory together; beyond it they spill into temporary files.
constexpr size_t kHeldMemory = 16 << 20;
constexpr size_t kSlotMemoryMin = 16 << 10;

void PrintError(const std::string &line) {
  const std::string text = Printable(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int UsageError(const std::string &message) {
  PrintError("msgview: " + message);
  PrintError("Try 'msgview --help' for more information.");
  return kExitUsage;
}

// A detail of the storage library, one line per line of its text, each
// naming the file.
void PrintDetail(Progress &progress, const std::string &path, std::string_view detail) {
  while (!detail.empty()) {
    const size_t end = detail.find('\n');
    const std::string_view line = detail.substr(0, end);
    if (!line.empty()) progress.PrintLine(path + ": " + std::string(line));
    if (end == std::string_view::npos) break;
    detail.remove_prefix(end + 1);
  }
}

// One message of the batch, from the moment a worker takes it up until it
// has been reported.
struct Slot {
  std::unique_ptr<OrderedSlot> out;  // standard output only
  bool done = false;
  bool rendered = false;
  std::string error;  // the whole line, when it failed
  std::vector<std::string> details;
};

// Workers take up messages in input order, within a window of messages that
// are taken up but not yet reported. Reporting (standard output, the error
// lines, the counts) follows input order, and is done by the worker that
// completes the message at the head of the order: it reports that message
// and every finished one after it, then goes back to rendering. No thread
// waits for another to hand a message over, and the main thread only draws
// the progress bar.
class Batch {
 public:
  Batch(const Options &options, const Filter &filter, OutputFolder *folder,
        std::vector<Input> inputs)
      : options_(options),
        filter_(filter),
        folder_(folder),
        inputs_(std::move(inputs)),
        slots_(inputs_.size()),
        stdout_(STDOUT_FILENO, inputs_.size() > 1 && options.format != Format::kJson) {}

  // Renders every input; returns the exit status.
  int Run();

 private:
  void Work(size_t worker);
  void Render(size_t worker, const Input &input, Slot &slot);
  // Reports the finished messages at the head of the order, in order.
  // Called and returns with `lock` (on mutex_) held, as the only reporter.
  void ReportReady(std::unique_lock<std::mutex> &lock);
  // Reports one message; `nextDone`: the message after it is finished too.
  // Returns false when standard output cannot be written.
  bool Report(size_t index, Slot &slot, bool nextDone);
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
  size_t rendered_ = 0;
  size_t unflushed_ = 0;  // rendered to standard output, not yet written out
  size_t failed_ = 0;

  std::vector<std::unique_ptr<Slot>> reported_;  // to be freed

  std::mutex progressMutex_;  // the reporter's lines and the main thread's bar
  Progress *progress_ = nullptr;

  OrderedStdout stdout_;
};

void Batch::Render(size_t worker, const Input &input, Slot &slot) {
  if (!input.error.empty()) {
    slot.error = input.error;
    return;
  }
  RenderOptions renderOptions;
  renderOptions.format = options_.format;
  renderOptions.displayName = input.path;
  renderOptions.storage = options_.storage;
  std::string reason;
  std::vector<std::string> *details = options_.verbose ? &slot.details : nullptr;

  if (folder_ == nullptr) {
    slot.rendered = RenderMessage(filter_, input.path, renderOptions, *slot.out, &reason, details);
    if (slot.rendered) reason = slot.out->holdError();
    if (!reason.empty()) {
      slot.rendered = false;
      slot.error = input.path + ": " + reason;
    }
    return;
  }

  const std::string relative = input.outputStem + "." + std::string(FileExtension(options_.format));
  std::string writeError;
  bool rendered = false;
  folder_->WriteFile(
      relative, worker,
      [&](OutputSink &sink) {
        return RenderMessage(filter_, input.path, renderOptions, sink, &reason, details);
      },
      &rendered, &writeError);
  if (!writeError.empty()) {
    slot.error =
        input.path + ": cannot write " + folder_->path() + "/" + relative + ": " + writeError;
  } else if (!rendered) {
    slot.error = input.path + ": " + reason;
  }
  slot.rendered = slot.error.empty();
}

void Batch::Work(size_t worker) {
  // One hold of the lock per message: the finish of one and the start of the
  // next go together.
  std::unique_lock lock(mutex_);
  while (true) {
    if (!(next_ >= inputs_.size() || next_ < head_ + window_)) {
      ++waiting_;
      workReady_.wait(lock, [&] { return next_ >= inputs_.size() || next_ < head_ + window_; });
      --waiting_;
    }
    if (next_ >= inputs_.size()) return;
    const size_t index = next_++;
    slots_[index] = std::make_unique<Slot>();
    Slot *slot = slots_[index].get();
    if (folder_ == nullptr) {
      slot->out = std::make_unique<OrderedSlot>(stdout_, inputs_[index].path, slotMemory_);
    }
    // The head of the order streams straight to standard output. A slot
    // made after the head reached its index is made the head here; one made
    // before, by the reporter that moves the head to it.
    const bool head = index == head_;
    lock.unlock();

    if (head && slot->out) slot->out->MakeHead();
    Render(worker, inputs_[index], *slot);

    lock.lock();
    slot->done = true;
    ++doneCount_;
    // A reporter at work reports this message too, if it is next: it looks
    // for finished messages under the lock before it stops.
    if (reporting_ || stopped_ || index != head_) continue;
    reporting_ = true;
    ReportReady(lock);
    reporting_ = false;
  }
}

void Batch::ReportReady(std::unique_lock<std::mutex> &lock) {
  const size_t total = inputs_.size();
  while (!stopped_ && head_ < total && slots_[head_] != nullptr && slots_[head_]->done) {
    // Every finished message from the head on, reported in one go.
    const size_t first = head_;
    size_t end = first;
    while (end < total && slots_[end] != nullptr && slots_[end]->done) ++end;
    lock.unlock();
    size_t reported = first;
    bool written = true;
    while (written && reported < end) {
      written = Report(reported, *slots_[reported], reported + 1 < end);
      ++reported;
    }
    lock.lock();

    // Freed after the lock is released, so that workers do not wait for it.
    for (size_t index = first; index < reported; ++index) {
      reported_.push_back(std::move(slots_[index]));
    }
    head_ = reported;
    if (!written) {
      // Take up no further messages.
      stopped_ = true;
      next_ = std::max(next_, total);
    }
    Slot *newHead = !stopped_ && head_ < total ? slots_[head_].get() : nullptr;
    // Waiting workers are woken together once the window has room for
    // several messages (or for all that are left), not once per message.
    const size_t room = head_ + window_ - next_;
    const bool wake = stopped_ || (waiting_ > 0 && (room >= refill_ || next_ + room >= total));
    const bool finished = Finished();
    lock.unlock();
    reported_.clear();
    if (wake) workReady_.notify_all();
    if (finished) finished_.notify_one();
    // The next slot exists, so its worker left the head to us (see Work).
    if (newHead != nullptr && newHead->out) newHead->out->MakeHead();
    lock.lock();
  }
}

bool Batch::Report(size_t index, Slot &slot, bool nextDone) {
  bool written = true;
  // Standard output is written out when nothing finished follows, and before
  // any line on standard error, so that both keep their order; not after
  // every message.
  const bool flush =
      !slot.rendered || !slot.details.empty() || index + 1 == inputs_.size() || !nextDone;
  if (slot.out) {
    // A message finished before it reached the head still holds its bytes.
    slot.out->MakeHead();
    slot.out->Finish(slot.rendered);
    // On standard output a message counts as rendered once its bytes are
    // written out.
    if (slot.rendered) ++unflushed_;
    if (flush && stdout_.Flush()) {
      rendered_ += unflushed_;
      unflushed_ = 0;
    } else if (flush) {
      written = false;
      // The messages since the last flush did not reach standard output:
      // they fail together, as this one.
      unflushed_ = 0;
      if (slot.rendered) {
        slot.rendered = false;
        slot.error = std::string("msgview: standard output: ") + std::strerror(stdout_.error());
      }
    }
  } else if (slot.rendered) {
    ++rendered_;
  }
  if (!slot.rendered || !slot.details.empty()) {
    std::lock_guard progressLock(progressMutex_);
    if (!slot.rendered) {
      ++failed_;
      progress_->PrintLine(slot.error);
    }
    for (const std::string &detail : slot.details)
      PrintDetail(*progress_, inputs_[index].path, detail);
  }
  return written;
}

int Batch::Run() {
  const size_t total = inputs_.size();
  size_t workers = options_.jobs;
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workers = std::min(workers, std::max<size_t>(total, 1));
  // The window is wide, so that a slow message at the head seldom leaves the
  // workers waiting: waking a sleeping thread costs more than rendering a
  // note. On standard output the messages ahead of their turn hold their
  // bytes (kHeldMemory together, at least kSlotMemoryMin each, beyond it in
  // temporary files), which bounds that window; with -o only their error
  // lines wait.
  window_ =
      folder_ == nullptr ? kHeldMemory / kSlotMemoryMin : std::max<size_t>(4096, 256 * workers);
  slotMemory_ = std::max<size_t>(kSlotMemoryMin, kHeldMemory / window_);
  refill_ = std::max<size_t>(1, std::min(workers, window_ / 4));

  const bool batch = total > 1;
  Progress progress(total, batch && !options_.quiet && isatty(STDERR_FILENO));
  progress_ = &progress;
  temp_registry::Reserve(workers);
  if (folder_ != nullptr) temp_registry::InstallSignalHandlers();

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t w = 0; w < workers; ++w) threads.emplace_back(&Batch::Work, this, w);

  {
    std::unique_lock lock(mutex_);
    {
      std::lock_guard progressLock(progressMutex_);
      progress.Update(doneCount_);
    }
    while (!Finished()) {
      finished_.wait_for(lock, std::chrono::milliseconds(100));
      const size_t done = doneCount_;
      lock.unlock();
      {
        std::lock_guard progressLock(progressMutex_);
        progress.Update(done);
      }
      lock.lock();
    }
  }
  for (std::thread &thread : threads) thread.join();

  progress.Clear();
  if (batch && !options_.quiet) PrintError(SummaryLine(rendered_, failed_, progress.Seconds()));
  return failed_ > 0 || stopped_ ? kExitFailed : kExitOk;
}

}  // namespace

int Run(int argc, const char *const *argv) {
  std::string error;
  const std::optional<Options> parsed = ParseOptions(argc, argv, &error);
  if (!parsed) return UsageError(error);
  const Options &options = *parsed;
  if (options.help) {
    const std::string usage = UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }
  if (options.version) {
    std::printf("msgview %s\n", MSGVIEW_VERSION);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }

  std::vector<std::string> operands = options.paths;
  if (options.filesFrom && !ReadPathList(*options.filesFrom, &operands, &error)) {
    PrintError("msgview: " + error);
    return kExitUsage;
  }

  const std::string filterPath = options.filterPath.value_or(Filter::DefaultPath());
  const std::unique_ptr<Filter> filter = Filter::Load(filterPath, &error);
  if (!filter) {
    PrintError("msgview: " + error);
    return kExitFailed;
  }
  if (options.verbose) PrintError("msgview: filter " + filter->path());

  std::unique_ptr<OutputFolder> folder;
  if (options.outputDir) {
    folder = OutputFolder::Open(*options.outputDir, &error);
    if (!folder) {
      PrintError("msgview: " + *options.outputDir + ": cannot use as output folder: " + error);
      return kExitFailed;
    }
  }

  std::vector<Input> inputs;
  for (const std::string &operand : operands) ExpandOperand(operand, &inputs);
  if (folder) MarkOutputCollisions(FileExtension(options.format), &inputs);

  Batch batch(options, *filter, folder.get(), std::move(inputs));
  return batch.Run();
}

}  // namespace msgview::cli
