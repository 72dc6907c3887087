#include "batch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "cli_error.h"
#include "memory_budget.h"
#include "printable.h"
#include "run.h"
#include "temp_registry.h"

namespace msgview::cli {
namespace {

// What the messages waiting for their turn on standard output may hold in
// memory together; beyond it they spill into temporary files.
constexpr size_t kHeldMemory = 16 << 20;
constexpr size_t kSlotMemoryMin = 16 << 10;

// A detail of the storage library, one line per line of its text, each
// naming the file.
void PrintDetail(Progress &progress, const std::string &path, std::string_view detail) {
  const std::string shown = ShownName(path);
  while (!detail.empty()) {
    const size_t end = detail.find('\n');
    const std::string_view line = detail.substr(0, end);
    if (!line.empty()) progress.PrintLine(shown + ": " + std::string(line));
    if (end == std::string_view::npos) break;
    detail.remove_prefix(end + 1);
  }
}

}  // namespace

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
    // A message of a whole-or-nothing format (eml) on standard output is
    // held whole until it rendered: its place in the budget's queue is taken
    // in input order, so that the head of the order is never left waiting
    // for memory that the messages behind it hold.
    const bool whole = slot->out && TraitsOf(options_.format).wholeOrNothing;
    const std::uint64_t place = whole ? ProcessMemoryBudget().Queue() : 0;
    lock.unlock();

    if (whole) {
      slot->out->HoldWhole(ProcessMemoryBudget().Acquire(place, HeldBytes(inputs_[index])));
    }
    if (head && slot->out) slot->out->MakeHead();
    RenderJob(options_, filter_, folder_, worker, inputs_[index], *slot);

    lock.lock();
    slot->done = true;
    ++doneCount_;
    // Standard output is gone: the message is never written, and its share
    // of the budget must not keep a waiting worker waiting.
    if (stopped_ && slot->out) slot->out->Drop();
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
      written = Report(reported, *slots_[reported]);
      ++reported;
    }
    lock.lock();

    // Freed after the lock is released, so that workers do not wait for it.
    for (size_t index = first; index < reported; ++index) {
      reported_.push_back(std::move(slots_[index]));
    }
    head_ = reported;
    std::vector<OrderedSlot *> dropped;
    if (!written) {
      // Take up no further messages; those finished already are dropped
      // here, the others by their workers.
      stopped_ = true;
      next_ = std::max(next_, total);
      for (size_t index = head_; index < total; ++index) {
        if (slots_[index] != nullptr && slots_[index]->done && slots_[index]->out)
          dropped.push_back(slots_[index]->out.get());
      }
    }
    Slot *newHead = !stopped_ && head_ < total ? slots_[head_].get() : nullptr;
    // Waiting workers are woken together once the window has room for
    // several messages (or for all that are left), not once per message.
    const size_t room = head_ + window_ - next_;
    const bool wake = stopped_ || (waiting_ > 0 && (room >= refill_ || next_ + room >= total));
    const bool finished = Finished();
    lock.unlock();
    reported_.clear();
    for (OrderedSlot *slot : dropped) slot->Drop();
    if (wake) workReady_.notify_all();
    if (finished) finished_.notify_one();
    // The next slot exists, so its worker left the head to us (see Work).
    if (newHead != nullptr && newHead->out) newHead->out->MakeHead();
    lock.lock();
  }
}

bool Batch::Report(size_t index, Slot &slot) {
  bool written = true;
  // Standard output is written out before any line on standard error, so
  // that both keep their order, and after the last message; otherwise when
  // the sink's buffer is full, and at the latest at the main thread's next
  // tick (Run), so that a slow message holds back what came before it for
  // a tick at most. Not after every message: a write of a buffer's worth
  // costs much less than a write for each message in it.
  const bool flush = !slot.rendered || !slot.details.empty() || index + 1 == inputs_.size();
  if (slot.out) {
    // A message finished before it reached the head still holds its bytes.
    slot.out->MakeHead();
    // In JSON Lines (a format with a failure line) every input has its
    // line: a message that failed before it wrote anything gets one naming
    // its error.
    if (!slot.rendered && TraitsOf(options_.format).failureLine && !slot.out->wrote()) {
      slot.out->Write(JsonErrorLine(ShownName(inputs_[index].path), slot.error));
    }
    slot.out->Finish(slot.rendered);
    // On standard output a message counts as rendered once its bytes are
    // written out (OrderedStdout counts it).
    if (slot.rendered) stdout_.MessageEnded();
    if (flush && !stdout_.Flush()) {
      written = false;
      // The messages since the last flush did not reach standard output:
      // they fail together, as this one.
      if (slot.rendered) {
        slot.rendered = false;
        slot.subject = "msgview: standard output";
        slot.error = Error{ErrorKind::kIo, std::strerror(stdout_.error())};
      }
    }
  } else if (slot.rendered) {
    ++rendered_;
  }
  if (!slot.rendered || !slot.details.empty()) {
    std::lock_guard progressLock(progressMutex_);
    if (!slot.rendered) {
      ++failed_;
      progress_->PrintLine(ErrorLine(
          slot.subject.empty() ? ShownName(inputs_[index].path) : slot.subject, slot.error));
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
      // What standard output holds goes out within a tick. A failed write
      // is kept by the sink: the reporter's next flush tells it.
      if (folder_ == nullptr) stdout_.Flush();
      lock.lock();
    }
  }
  for (std::thread &thread : threads) thread.join();

  progress.Clear();
  const size_t rendered = rendered_ + stdout_.written();
  if (batch && !options_.quiet) PrintError(SummaryLine(rendered, failed_, progress.Seconds()));
  return failed_ > 0 || stopped_ ? kExitFailed : kExitOk;
}

}  // namespace msgview::cli
