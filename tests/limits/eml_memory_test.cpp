// Memory of -f eml over large attachments, measured as limits_test.cpp
// measures it (the kernel's peak for the process):
//   - into a folder, one message with a 96 MiB attachment is encoded as it
//     is read: the peak is a small constant, not the attachment;
//   - to standard output the message is held whole until it rendered (a
//     damaged one writes nothing), in memory within the process's budget:
//     the peak is its base64 (4/3 of the attachment) and a constant;
//   - four workers over five such messages of 48 MiB share that one budget
//     (256 MiB) instead of each holding their own, and write the same bytes
//     as one worker;
//   - when standard output cannot be written, the messages that will never
//     be written give their shares back: a worker waiting for one ends.
#include <gtest/gtest.h>

#include <msgfixture/builder.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e.h"

#ifndef MSGVIEW_EXE
#error "MSGVIEW_EXE must name the msgview binary"
#endif
#ifndef RSS_PROBE
#error "RSS_PROBE must name tests/support's rss_probe"
#endif

namespace {

constexpr long kMiB = 1024;  // in KiB
// The program itself, its buffers and the mapped pages of its input.
constexpr long kConstantKiB = 32 * kMiB;
constexpr long kBudgetKiB = 256 * kMiB;

bool Sanitized() {
#ifdef MSGFILTER_LIMITS_SANITIZED
  return true;
#else
  return false;
#endif
}

// Bytes that look random: their base64 has no repeated lines to hide in.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 12345;
  for (char &c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

void WriteAttachmentMessage(const std::string &path, const std::string &bytes) {
  msgfixture::MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, "big.bin")
      .AddBinary(msgfixture::kAttachData, bytes);
  msgfixture::MessageBuilder note;
  note.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann")
      .AddString(msgfixture::kSubject, "Big")
      .AddString(msgfixture::kBody, "See the file.\r\n")
      .AddAttachment(attachment);
  std::string error;
  ASSERT_TRUE(note.Write(path, &error)) << error;
}

// msgview with its standard output into `out` (the test does not hold it),
// its peak measured by rss_probe: a child forked from this large test
// process would count the test's own memory as its peak.
e2e::Result MsgviewInto(const std::string &out, std::vector<std::string> args,
                        const std::string &dir, int timeoutSeconds = 300) {
  const std::string peak = dir + "/peak.txt";
  args.insert(args.begin(), {RSS_PROBE, peak, "/usr/bin/env", "OUT=" + out, "/bin/sh", "-c",
                             "exec \"$0\" \"$@\" > \"$OUT\"", MSGVIEW_EXE});
  e2e::Result result = e2e::Run(args, dir, timeoutSeconds);
  std::ifstream in(peak);
  in >> result.maxRssKiB;
  return result;
}

std::string DecodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// The attachment's bytes back from the eml: the base64 between the part's
// blank line and the next delimiter.
std::string AttachmentOf(const std::string &eml) {
  const std::size_t part = eml.find("Content-Disposition: attachment");
  if (part == std::string::npos) return {};
  const std::size_t start = eml.find("\n\n", part);
  const std::size_t end = eml.find("\n--", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return DecodeBase64(std::string_view(eml).substr(start + 2, end - start - 2));
}

TEST(EmlMemory, LargeAttachmentIsEncodedAsItIsRead) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-eml");
  constexpr std::size_t kSize = std::size_t{96} << 20;
  {
    const std::string bytes = Noise(kSize);
    WriteAttachmentMessage(dir / "big.msg", bytes);
  }
  const e2e::Result folder =
      MsgviewInto("/dev/null", {"-q", "-f", "eml", "-o", "out", "big.msg"}, dir.path());
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_EQ(folder.err, "");
  const e2e::Result held = MsgviewInto("big.eml", {"-f", "eml", "big.msg"}, dir.path());
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_EQ(held.err, "");

  const std::string eml = e2e::ReadFile(dir / "big.eml");
  EXPECT_EQ(eml, e2e::ReadFile(dir / "out/big.eml"));
  EXPECT_TRUE(eml.starts_with("To: Ann:;\nSubject: Big\nMIME-Version: 1.0\n"))
      << eml.substr(0, 200);
  EXPECT_TRUE(AttachmentOf(eml) == Noise(kSize)) << "the attachment does not decode to its bytes";

  RecordProperty("peak_rss_kib_folder", std::to_string(folder.maxRssKiB));
  RecordProperty("peak_rss_kib_stdout", std::to_string(held.maxRssKiB));
  EXPECT_LT(folder.maxRssKiB, kConstantKiB) << "peak resident memory in KiB, -o";
  const long attachmentKiB = static_cast<long>(kSize >> 10);
  EXPECT_LT(held.maxRssKiB, attachmentKiB * 3 / 2 + kConstantKiB)
      << "peak resident memory in KiB, standard output";
}

TEST(EmlMemory, ParallelMessagesShareOneBudget) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-eml-batch");
  WriteAttachmentMessage(dir / "one.msg", Noise(std::size_t{48} << 20));
  std::filesystem::create_directory(dir / "mail");
  for (int i = 0; i < 5; ++i) {
    std::filesystem::create_hard_link(dir / "one.msg",
                                      dir / ("mail/m" + std::to_string(i) + ".msg"));
  }
  const e2e::Result parallel =
      MsgviewInto("parallel.mbox", {"-q", "-f", "eml", "-j", "4", "mail"}, dir.path());
  ASSERT_EQ(parallel.exitCode, 0) << parallel.err;
  const e2e::Result serial =
      MsgviewInto("serial.mbox", {"-q", "-f", "eml", "-j", "1", "mail"}, dir.path());
  ASSERT_EQ(serial.exitCode, 0) << serial.err;

  const std::string mbox = e2e::ReadFile(dir / "parallel.mbox");
  EXPECT_TRUE(mbox == e2e::ReadFile(dir / "serial.mbox")) << "-j 4 and -j 1 differ";
  std::size_t messages = 0;
  for (std::size_t at = mbox.find("From msgview "); at != std::string::npos;
       at = mbox.find("\nFrom msgview ", at + 1)) {
    ++messages;
  }
  EXPECT_EQ(messages, 5u);
  RecordProperty("peak_rss_kib_j4", std::to_string(parallel.maxRssKiB));
  EXPECT_LT(parallel.maxRssKiB, kBudgetKiB + kConstantKiB) << "peak resident memory in KiB, -j 4";
}

// The head fails to be written (standard output is /dev/full) while the
// second message holds its share and the third waits for room beside it:
// the second, never to be written, gives its share back when it finishes,
// and the run ends instead of waiting for ever.
TEST(EmlMemory, StandardOutputGoneReleasesTheBudget) {
  if (Sanitized()) GTEST_SKIP() << "memory is not measured in sanitizer builds";
  e2e::ScratchDir dir("limits-eml-gone");
  std::filesystem::create_directory(dir / "mail");
  WriteAttachmentMessage(dir / "mail/a.msg", Noise(std::size_t{16} << 20));
  WriteAttachmentMessage(dir / "mail/b.msg", Noise(std::size_t{120} << 20));
  WriteAttachmentMessage(dir / "mail/c.msg", Noise(std::size_t{70} << 20));
  const e2e::Result run =
      MsgviewInto("/dev/full", {"-q", "-f", "eml", "-j", "3", "mail"}, dir.path(), 60);
  EXPECT_FALSE(run.timedOut) << "a worker waited for a share that was never given back";
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("msgview: standard output: No space left on device"), std::string::npos)
      << run.err;
}

}  // namespace
