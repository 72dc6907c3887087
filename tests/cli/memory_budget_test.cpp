// The process's memory budget, and standard output's slots that hold an eml
// message whole: in memory within their share, beyond it in a spool file,
// written out only once the message rendered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "memory_budget.h"
#include "ordered_output.h"

namespace clitest {
namespace {

using msgview::cli::MemoryBudget;
using msgview::cli::OrderedSlot;
using msgview::cli::OrderedStdout;
using msgview::cli::Separators;
using namespace std::chrono_literals;

// Shares come in the order of the places, each once the bytes are free; a
// share beyond the whole budget is empty and waits for nothing but its turn.
TEST(MemoryBudget, SharesInQueueOrderWhenFree) {
  MemoryBudget budget(100);
  const std::uint64_t first = budget.Queue();
  const std::uint64_t second = budget.Queue();
  const std::uint64_t third = budget.Queue();
  std::atomic<int> served{0};
  MemoryBudget::Share secondShare;
  std::thread later([&] {
    secondShare = budget.Acquire(second, 60);
    served = 2;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(served, 0) << "served before the place ahead of it";
  MemoryBudget::Share firstShare = budget.Acquire(first, 60);
  EXPECT_EQ(firstShare.bytes(), 60u);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(served, 0) << "served while the budget was spent";
  firstShare.Release();
  later.join();
  EXPECT_EQ(served, 2);
  EXPECT_EQ(secondShare.bytes(), 60u);
  EXPECT_EQ(budget.free(), 40u);

  const MemoryBudget::Share beyond = budget.Acquire(third, 101);
  EXPECT_EQ(beyond.bytes(), 0u);
  EXPECT_EQ(budget.free(), 40u);
  {
    // Moved, a share is given back once.
    MemoryBudget::Share moved = std::move(secondShare);
    EXPECT_EQ(moved.bytes(), 60u);
    EXPECT_EQ(budget.free(), 40u);
  }
  EXPECT_EQ(budget.free(), 100u);
}

class HeldSlot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    file_ = file;
  }
  void TearDown() override { std::fclose(file_); }
  int fd() const { return fileno(file_); }
  std::string Written() {
    std::string bytes;
    char block[4096];
    ssize_t n = 0;
    off_t at = 0;
    while ((n = pread(fd(), block, sizeof block, at)) > 0) {
      bytes.append(block, static_cast<std::size_t>(n));
      at += n;
    }
    return bytes;
  }

  std::FILE *file_ = nullptr;
};

// At the head of the order from the start, the message still waits for the
// end of its render; past its share it is spooled and the share goes back.
TEST_F(HeldSlot, WrittenOnlyOnceRendered) {
  std::string message;
  for (int i = 0; i < 5000; ++i) message += "line " + std::to_string(i) + "\n";
  for (const std::size_t share : {std::size_t{0}, std::size_t{1024}, std::size_t{1} << 20}) {
    for (const bool rendered : {true, false}) {
      ASSERT_EQ(ftruncate(fd(), 0), 0);
      ASSERT_EQ(lseek(fd(), 0, SEEK_SET), 0);
      MemoryBudget budget(std::size_t{1} << 20);
      OrderedStdout out(fd(), Separators::kMbox);
      {
        OrderedSlot slot(out, "m.msg", 16 << 10);
        slot.HoldWhole(budget.Acquire(share));
        slot.MakeHead();
        for (std::size_t at = 0; at < message.size(); at += 8192) {
          slot.Write(std::string_view(message).substr(at, 8192));
        }
        slot.Write(std::string(200000, 'x'));
        EXPECT_TRUE(out.Flush());
        EXPECT_EQ(Written(), "") << "written before the render ended";
        if (share != 0 && share < message.size()) {
          EXPECT_EQ(budget.free(), budget.total()) << "the spooled message kept its share";
        }
        EXPECT_FALSE(slot.holdError().failed());
        slot.Finish(rendered);
        EXPECT_EQ(budget.free(), budget.total());
      }
      EXPECT_TRUE(out.Flush());
      EXPECT_EQ(Written(), rendered ? "From msgview Thu Jan  1 00:00:00 1970\n" + message +
                                          std::string(200000, 'x')
                                    : "")
          << "share " << share << (rendered ? ", rendered" : ", failed");
    }
  }
}

}  // namespace
}  // namespace clitest
