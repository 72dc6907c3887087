// Size and memory limits of msgview, measured with the kernel's own count of
// the process's peak resident memory (wait4's ru_maxrss):
//   - a message whose body stream is a gibibyte renders to a file with a peak
//     under 64 MiB, through either compound-file reader;
//   - a batch of 10,000 small messages with several workers peaks no higher
//     than a batch of 1,000 (plus a little slack): nothing grows per file.
// Sanitizer builds skip these: their shadow memory is not the program's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <msgfixture/builder.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_message.h"
#include "e2e.h"

#ifndef MSGVIEW_EXE
#error "MSGVIEW_EXE must name the msgview binary"
#endif

namespace {

constexpr long kBoundKiB = 64 * 1024;
constexpr long kBatchSlackKiB = 4 * 1024;

bool Sanitized() {
#ifdef MSGFILTER_LIMITS_SANITIZED
  return true;
#else
  return false;
#endif
}

e2e::Result Msgview(std::vector<std::string> args, const std::string &dir) {
  args.insert(args.begin(), MSGVIEW_EXE);
  return e2e::Run(args, dir);
}

class BigBody : public ::testing::TestWithParam<const char *> {};

TEST_P(BigBody, GibibyteRendersInBoundedMemory) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-big");
  std::string error;
  ASSERT_TRUE(limits::WriteBigMessage(dir / "big.msg", {}, &error)) << error;
  ASSERT_GT(std::filesystem::file_size(dir / "big.msg"), uint64_t{1} << 30);

  const e2e::Result r =
      Msgview({"-q", "--storage", GetParam(), "-o", "out", "big.msg"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::ReadFile(dir / "out/big.txt"), "Subject:\tBig\n\nBegin\nEnd\n");
  EXPECT_LT(r.maxRssKiB, kBoundKiB) << "peak resident memory " << r.maxRssKiB << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Limits, BigBody, ::testing::Values("cfb", "gsf"));

// One small note, linked into a folder `count` times.
void MakeBatch(const std::string &dir, const std::string &note, int count) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/m%05d.msg", i);
    std::filesystem::create_hard_link(note, dir + name);
  }
}

TEST(Batch, TenThousandMessagesKeepMemoryFlat) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-batch");
  msgfixture::MessageBuilder note;
  note.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann")
      .AddString(msgfixture::kSubject, "Hi")
      .AddString(msgfixture::kBody, "Hello\r\nBye");
  std::string error;
  ASSERT_TRUE(note.Write(dir / "note.msg", &error)) << error;
  MakeBatch(dir / "small", dir / "note.msg", 1000);
  MakeBatch(dir / "large", dir / "note.msg", 10000);

  const e2e::Result small = Msgview({"-q", "-j", "4", "-o", "out-small", "small"}, dir.path());
  ASSERT_EQ(small.exitCode, 0) << small.err;
  const e2e::Result large = Msgview({"-q", "-j", "4", "-o", "out-large", "large"}, dir.path());
  ASSERT_EQ(large.exitCode, 0) << large.err;
  EXPECT_EQ(large.err, "");

  const std::vector<std::string> files = e2e::ListFiles(dir / "out-large");
  ASSERT_EQ(files.size(), 10000u);
  EXPECT_EQ(files.front(), "m00000.txt");
  EXPECT_EQ(files.back(), "m09999.txt");
  EXPECT_EQ(e2e::ReadFile(dir / "out-large/m09999.txt"), "To:\tAnn\nSubject:\tHi\n\nHello\nBye\n");
  EXPECT_LE(large.maxRssKiB, small.maxRssKiB + kBatchSlackKiB)
      << "1,000 messages peaked at " << small.maxRssKiB << " KiB, 10,000 at " << large.maxRssKiB
      << " KiB";
}

}  // namespace
