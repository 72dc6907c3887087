// The bytes of messages that msgview holds in memory, counted against one
// budget for the whole process: a job takes its share before it holds them
// and gives it back when they are gone. When the budget is spent a job waits
// for its share; it never fails for want of it. A share larger than the
// whole budget is never given: such a message is held in a temporary file.
#ifndef MSGVIEW_CLI_MEMORY_BUDGET_H
#define MSGVIEW_CLI_MEMORY_BUDGET_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace msgview::cli {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t total) : total_(total), free_(total) {}
  MemoryBudget(const MemoryBudget &) = delete;
  MemoryBudget &operator=(const MemoryBudget &) = delete;

  // A share of the budget, given back when it is released or destroyed.
  class Share {
   public:
    Share() = default;
    Share(Share &&other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
      other.budget_ = nullptr;
      other.bytes_ = 0;
    }
    Share &operator=(Share &&other) noexcept;
    ~Share() { Release(); }
    std::size_t bytes() const { return bytes_; }
    void Release();

   private:
    friend class MemoryBudget;
    Share(MemoryBudget *budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget *budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  // A place in the queue: shares are given in the order of the places, so
  // that a caller can queue in an order of its own (the batch queues its
  // messages in input order) and wait for its share later. Every place must
  // be called for with Acquire, or the queue stops there.
  std::uint64_t Queue();
  // Waits until the place's turn has come and `bytes` of the budget are
  // free, and takes them. No bytes, or more than the whole budget: an empty
  // share once the turn has come, and the caller holds its bytes elsewhere.
  Share Acquire(std::uint64_t place, std::uint64_t bytes);
  Share Acquire(std::uint64_t bytes) { return Acquire(Queue(), bytes); }
  std::size_t total() const { return total_; }
  std::size_t free();

 private:
  void Give(std::size_t bytes);

  const std::size_t total_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t free_;
  std::uint64_t nextPlace_ = 0;  // the place of the next caller to queue
  std::uint64_t serving_ = 0;    // the place served next
};

// The budget of the whole process: kMessageSizeLimit, the most one message
// gathers in a render.
MemoryBudget &ProcessMemoryBudget();

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_MEMORY_BUDGET_H
