#include "run.h"

#include <unistd.h>

#include <algorithm>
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

// One message of the batch, from the moment a worker takes it up until the
// main thread has reported it.
struct Slot {
  std::unique_ptr<OrderedSlot> out;  // standard output only
  bool done = false;
  bool rendered = false;
  std::string error;  // the whole line, when it failed
  std::vector<std::string> details;
};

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
  // Waits (drawing the progress bar) until `ready` holds; `lock` is on mutex_.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex> &lock, Progress &progress, Ready ready);

  const Options &options_;
  const Filter &filter_;
  OutputFolder *folder_;  // null without -o
  const std::vector<Input> inputs_;

  std::mutex mutex_;
  std::condition_variable workReady_;  // workers wait for room in the window
  std::condition_variable slotDone_;   // the main thread waits for slots
  std::vector<std::unique_ptr<Slot>> slots_;
  size_t next_ = 0;        // next input a worker takes up
  size_t head_ = 0;        // next input the main thread reports
  size_t window_ = 1;      // inputs taken up but not yet reported, at most
  size_t slotMemory_ = 0;  // bytes a slot holds in memory before it spills
  size_t doneCount_ = 0;
  size_t waiting_ = 0;  // workers waiting for room in the window
  size_t refill_ = 1;   // room in the window that wakes them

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
  while (true) {
    Slot *slot = nullptr;
    size_t index = 0;
    bool wake = false;
    {
      std::unique_lock lock(mutex_);
      if (!(next_ >= inputs_.size() || next_ < head_ + window_)) {
        ++waiting_;
        workReady_.wait(lock, [&] { return next_ >= inputs_.size() || next_ < head_ + window_; });
        --waiting_;
      }
      if (next_ >= inputs_.size()) return;
      index = next_++;
      slots_[index] = std::make_unique<Slot>();
      slot = slots_[index].get();
      if (folder_ == nullptr) {
        slot->out = std::make_unique<OrderedSlot>(stdout_, inputs_[index].path, slotMemory_);
      }
      // The main thread waits only for the slot at the head.
      wake = index == head_;
    }
    if (wake) slotDone_.notify_one();
    Render(worker, inputs_[index], *slot);
    {
      std::lock_guard lock(mutex_);
      slot->done = true;
      ++doneCount_;
      wake = index == head_;
    }
    if (wake) slotDone_.notify_one();
  }
}

template <typename Ready>
void Batch::WaitFor(std::unique_lock<std::mutex> &lock, Progress &progress, Ready ready) {
  while (!ready()) {
    slotDone_.wait_for(lock, std::chrono::milliseconds(100));
    const size_t done = doneCount_;
    lock.unlock();
    progress.Update(done);
    lock.lock();
  }
}

int Batch::Run() {
  const size_t total = inputs_.size();
  size_t workers = options_.jobs;
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workers = std::min(workers, std::max<size_t>(total, 1));
  // Standard output holds the messages that are ahead of their turn (within
  // kHeldMemory together, beyond it in temporary files), so that window is
  // smaller; with -o only the error lines wait for their turn.
  window_ =
      folder_ == nullptr ? std::max<size_t>(16, 4 * workers) : std::max<size_t>(64, 16 * workers);
  slotMemory_ = std::max<size_t>(kSlotMemoryMin, kHeldMemory / window_);
  refill_ = std::max<size_t>(1, std::min(workers, window_ / 4));

  const bool batch = total > 1;
  Progress progress(total, batch && !options_.quiet && isatty(STDERR_FILENO));
  temp_registry::Reserve(workers);
  if (folder_ != nullptr) temp_registry::InstallSignalHandlers();

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t w = 0; w < workers; ++w) threads.emplace_back(&Batch::Work, this, w);

  size_t rendered = 0;
  size_t unflushed = 0;  // rendered to standard output, not yet written out
  size_t failed = 0;
  bool outputBroken = false;
  for (size_t index = 0; index < total; ++index) {
    std::unique_lock lock(mutex_);
    WaitFor(lock, progress, [&] { return slots_[index] != nullptr; });
    Slot *slot = slots_[index].get();
    lock.unlock();
    if (slot->out) slot->out->MakeHead();
    lock.lock();
    WaitFor(lock, progress, [&] { return slot->done; });
    lock.unlock();

    // Standard output is written out when the main thread would wait for the
    // next message, and before any line on standard error, so that both keep
    // their order; not after every message.
    bool flush = !slot->rendered || !slot->details.empty() || index + 1 == total;
    if (slot->out && !flush) {
      lock.lock();
      flush = slots_[index + 1] == nullptr || !slots_[index + 1]->done;
      lock.unlock();
    }
    if (slot->out) {
      slot->out->Finish(slot->rendered);
      // On standard output a message counts as rendered once its bytes are
      // written out.
      if (slot->rendered) ++unflushed;
      if (flush && stdout_.Flush()) {
        rendered += unflushed;
        unflushed = 0;
      } else if (flush) {
        outputBroken = true;
        // The messages since the last flush did not reach standard output:
        // they fail together, as this one.
        unflushed = 0;
        if (slot->rendered) {
          slot->rendered = false;
          slot->error = std::string("msgview: standard output: ") + std::strerror(stdout_.error());
        }
      }
    } else if (slot->rendered) {
      ++rendered;
    }
    if (!slot->rendered) {
      ++failed;
      progress.PrintLine(slot->error);
    }
    for (const std::string &detail : slot->details)
      PrintDetail(progress, inputs_[index].path, detail);

    lock.lock();
    // Freed after the lock is released, so that workers do not wait for it.
    const std::unique_ptr<Slot> reported = std::move(slots_[index]);
    head_ = index + 1;
    // Standard output is gone: take up no further messages.
    if (outputBroken) next_ = std::max(next_, total);
    const size_t done = doneCount_;
    // Waiting workers are woken together once the window has room for
    // several messages (or for all that are left), not once per message.
    const size_t room = head_ + window_ - next_;
    const bool wake = outputBroken || (waiting_ > 0 && (room >= refill_ || next_ + room >= total));
    lock.unlock();
    if (wake) workReady_.notify_all();
    if (outputBroken) break;
    progress.Update(done);
  }
  for (std::thread &thread : threads) thread.join();

  progress.Clear();
  if (batch && !options_.quiet) PrintError(SummaryLine(rendered, failed, progress.Seconds()));
  return failed > 0 || outputBroken ? kExitFailed : kExitOk;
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
