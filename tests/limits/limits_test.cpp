// Size and memory limits of msgview, measured with the kernel's own count of
// the process's peak resident memory (wait4's ru_maxrss):
//   - a message whose body stream is a gibibyte renders to a file with a peak
//     under 64 MiB, through either compound-file reader; with our own its
//     first 72 MiB are text, so neither input nor output may be held whole;
//   - a batch of 10,000 small messages with several workers peaks no higher
//     than a batch of 1,000 (plus a little slack): nothing grows per file.
// Sanitizer builds skip these: their shadow memory is not the program's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <msgfixture/builder.h>

#include <filesystem>
#include <fstream>
#include <ostream>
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

struct BigCase {
  const char *storage;
  uint64_t textLines;  // lines of text at the start of the body
};

void PrintTo(const BigCase &c, std::ostream *os) { *os << c.storage << ", " << c.textLines; }

class BigBody : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigBody, GibibyteRendersInBoundedMemory) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-big");
  // With text, about 72 MiB of it: more than the bound, so neither the input
  // nor the output can have been held whole. The test itself holds none of
  // it (a child starts with its parent's resident memory counted).
  limits::BigMessage big;
  big.textLines = GetParam().textLines;
  if (big.textLines != 0) big.head.clear();
  std::string error;
  ASSERT_TRUE(limits::WriteBigMessage(dir / "big.msg", big, &error)) << error;
  ASSERT_GT(std::filesystem::file_size(dir / "big.msg"), uint64_t{1} << 30);

  const e2e::Result r =
      Msgview({"-q", "--storage", GetParam().storage, "-o", "out", "big.msg"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::ifstream out(dir / "out/big.txt");
  std::string line;
  ASSERT_TRUE(std::getline(out, line));
  EXPECT_EQ(line, "Subject:\tBig");
  ASSERT_TRUE(std::getline(out, line));
  EXPECT_EQ(line, "");
  if (big.textLines == 0) {
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, "Begin");
  }
  for (uint64_t i = 0; i < big.textLines; ++i) {
    ASSERT_TRUE(std::getline(out, line)) << "the text ends at line " << i;
    ASSERT_EQ(line, limits::BodyLine(i));
  }
  ASSERT_TRUE(std::getline(out, line));
  EXPECT_EQ(line, "End");
  EXPECT_FALSE(std::getline(out, line)) << "more after the end: " << line;
  RecordProperty("peak_rss_kib", std::to_string(r.maxRssKiB));
  EXPECT_LT(r.maxRssKiB, kBoundKiB) << "peak resident memory " << r.maxRssKiB << " KiB";
}

// Our reader with the text; libgsf's reads the same gibibyte, mostly holes.
INSTANTIATE_TEST_SUITE_P(Limits, BigBody,
                         ::testing::Values(BigCase{"cfb", 2'400'000}, BigCase{"gsf", 0}),
                         [](const auto &info) { return std::string(info.param.storage); });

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

  // To standard output, where messages wait for their turn.
  const e2e::Result smallOut = Msgview({"-q", "-j", "4", "small"}, dir.path());
  const e2e::Result largeOut = Msgview({"-q", "-j", "4", "large"}, dir.path());
  ASSERT_EQ(largeOut.exitCode, 0) << largeOut.err;
  const std::string one = "To:\tAnn\nSubject:\tHi\n\nHello\nBye\n";
  EXPECT_EQ(largeOut.out.size(),
            10000 * one.size() + 9999 + 10000 * std::string("==> large/m00000.msg <==\n").size());
  EXPECT_LE(largeOut.maxRssKiB, smallOut.maxRssKiB + kBatchSlackKiB)
      << "1,000 messages peaked at " << smallOut.maxRssKiB << " KiB, 10,000 at "
      << largeOut.maxRssKiB << " KiB";
  RecordProperty("peak_rss_kib_1000", std::to_string(small.maxRssKiB));
  RecordProperty("peak_rss_kib_10000", std::to_string(large.maxRssKiB));
}

}  // namespace
