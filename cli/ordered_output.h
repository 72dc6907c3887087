// Standard output for several messages rendered in parallel: each message
// writes into its own slot, and the slots reach standard output in input
// order. The slot at the head of the order streams straight through; the
// others hold their bytes in a small memory buffer that spills into an
// unlinked temporary file, so memory stays bounded whatever the sizes. A
// slot that holds its message whole (HoldWhole) writes it out only once it
// rendered: in memory within its share of the process's budget, beyond it
// spooled to the file.
#ifndef MSGVIEW_CLI_ORDERED_OUTPUT_H
#define MSGVIEW_CLI_ORDERED_OUTPUT_H

#include <mutex>
#include <string>
#include <string_view>

#include "fd_sink.h"
#include "memory_budget.h"
#include "msgview/viewer.h"

namespace msgview::cli {

// What goes between messages on standard output: the format's (the format
// table's separator).
using Separators = Separator;

// Standard output and the separators between messages, and how many
// messages have been written out. The bytes wait in the sink's buffer until
// it is full or a flush writes them out; a flush may come from the thread
// that reports the messages or from the one that keeps the time, so every
// call holds the lock.
class OrderedStdout {
 public:
  OrderedStdout(int fd, Separators separators) : sink_(fd), separators_(separators) {}
  // Only the slot at the head of the order calls these two.
  void BeginMessage(const std::string &path);
  void Write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    sink_.Write(bytes);
  }
  // A rendered message's bytes are all in: it counts as written once a
  // flush after this succeeds.
  void MessageEnded() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  // Writes out what the buffer holds; false once any write failed (the
  // messages ended since the last flush then never count as written).
  bool Flush();
  // How many messages reached standard output whole.
  size_t written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  int error() {
    std::lock_guard lock(mutex_);
    return sink_.error();
  }

 private:
  std::mutex mutex_;
  FdSink sink_;
  Separators separators_;
  bool anyMessage_ = false;
  size_t pending_ = 0;  // messages ended since the last flush
  size_t written_ = 0;
};

class OrderedSlot final : public OutputSink {
 public:
  // `memoryLimit`: bytes held in memory before they spill to a file.
  OrderedSlot(OrderedStdout &out, std::string path, size_t memoryLimit)
      : out_(out), path_(std::move(path)), memoryLimit_(memoryLimit) {}
  ~OrderedSlot() override;
  OrderedSlot(const OrderedSlot &) = delete;
  OrderedSlot &operator=(const OrderedSlot &) = delete;

  // Before the render: the message is held whole, also at the head, and
  // written out by Finish only when it rendered, so that a message damaged
  // part-way writes nothing. Up to `share` bytes stay in memory; beyond
  // them (and with an empty share, beyond the slot's memory limit) the
  // message goes on in the temporary file and the share is given back.
  void HoldWhole(MemoryBudget::Share share);

  // From the rendering worker.
  void Write(std::string_view bytes) override;
  // The reason when holding the bytes failed (the temporary file could not be
  // written), else no failure. Read after the render.
  Error holdError();
  // Whether the render wrote anything into the slot.
  bool wrote();

  // From the thread that owns the order: the slot is now at the head. What it
  // holds goes out, and from now on its writes go straight through.
  void MakeHead();
  // After the render, with its result: a rendered message that wrote nothing
  // still gets its separator. A message held whole is written out now, or
  // dropped when it did not render.
  void Finish(bool rendered);
  // After the render, instead of Finish: the message will never be
  // written (standard output is gone). What it holds goes, and its share.
  void Drop();

 private:
  void BeginOnce();     // with mutex_ held, only at the head
  void Spill();         // with mutex_ held
  void WriteOutHeld();  // with mutex_ held, only at the head

  std::mutex mutex_;
  OrderedStdout &out_;
  std::string path_;
  size_t memoryLimit_;
  bool head_ = false;
  bool begun_ = false;
  bool wrote_ = false;
  bool whole_ = false;
  MemoryBudget::Share share_;  // the memory a slot held whole may use
  std::string memory_;
  int spillFd_ = -1;
  int spillError_ = 0;
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ORDERED_OUTPUT_H
