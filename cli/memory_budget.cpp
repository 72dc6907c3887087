/*
 * Shares out a fixed number of bytes among threads in ticket order. Queue hands out a ticket,
 * Acquire blocks until that ticket is served and its bytes are free, and releasing the Share
 * brings them back through Give, which wakes the waiters.
 */
#include "memory_budget.h"

#include "msgview/viewer.h"

namespace msgview::cli {

MemoryBudget::Share &MemoryBudget::Share::operator=(Share &&other) noexcept {
  if (this != &other) {
    // The share held so far goes back first, or its bytes would stay missing from the budget.
    Release();
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    other.budget_ = nullptr;
    other.bytes_ = 0;
  }
  return *this;
}

void MemoryBudget::Share::Release() {
  if (budget_ != nullptr && bytes_ != 0) budget_->Give(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

std::uint64_t MemoryBudget::Queue() {
  std::lock_guard lock(mutex_);
  return nextPlace_++;
}

MemoryBudget::Share MemoryBudget::Acquire(std::uint64_t place, std::uint64_t bytes) {
  const bool held = bytes != 0 && bytes <= total_;
  const std::size_t wanted = held ? static_cast<std::size_t>(bytes) : 0;
  std::unique_lock lock(mutex_);
  // In the order of the places: a large share is not passed over for ever
  // by small ones.
  freed_.wait(lock, [&] { return serving_ == place && free_ >= wanted; });
  free_ -= wanted;
  ++serving_;
  lock.unlock();
  // Wakes every waiter, as only the one holding the next place can go on.
  freed_.notify_all();
  return held ? Share(this, wanted) : Share();
}

std::size_t MemoryBudget::free() {
  std::lock_guard lock(mutex_);
  return free_;
}

void MemoryBudget::Give(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
  }
  freed_.notify_all();
}

MemoryBudget &ProcessMemoryBudget() {
  static MemoryBudget budget(kMessageSizeLimit);
  return budget;
}

}  // namespace msgview::cli
