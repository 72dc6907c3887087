// Batches: folder walks, path lists, parallel jobs with ordered output, the
// progress bar and bounded memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "workspace.h"

namespace clitest {
namespace {

class Batch : public Workspace {};

// A folder's messages in sorted order at each level, any case of ".msg" and
// of ".oft" (templates), other files left out.
TEST_F(Batch, FolderWalkOrder) {
  WriteMessage("box/b.msg", SmallNote("B", "b"));
  WriteMessage("box/A.MSG", SmallNote("A", "a"));
  WriteMessage("box/a/z.Msg", SmallNote("Z", "z"));
  WriteMessage("box/c.msg.bak", SmallNote("C", "c"));
  WriteMessage("box/form.OFT", SmallNote("Form", "f"));
  WriteMessage("box/t.oftx", SmallNote("T", "t"));
  WriteBytes("box/readme", "x");
  const RunResult run = Msgview({"-q", "box"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> headers;
  const std::regex header("==> (.*) <==\n");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), header);
       it != std::sregex_iterator(); ++it) {
    headers.push_back((*it)[1]);
  }
  EXPECT_EQ(headers,
            (std::vector<std::string>{"box/A.MSG", "box/a/z.Msg", "box/b.msg", "box/form.OFT"}));
  // A template's output name drops its extension as a message's does.
  EXPECT_EQ(Msgview({"-q", "-o", "out", "box"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(Path("out/form.txt")));
}

TEST_F(Batch, PathsFromAListOrStandardInput) {
  WriteMessage("a.msg", SmallNote("A", "a"));
  WriteMessage("dir/b.msg", SmallNote("B", "b"));
  WriteBytes("list.txt", "a.msg\n\ndir\nmissing.msg\n");
  const RunResult direct = Msgview({"-q", "a.msg", "dir", "missing.msg"});
  EXPECT_EQ(direct.exitCode, 1);

  const RunResult fromFile = Msgview({"-q", "--files-from", "list.txt"});
  EXPECT_EQ(fromFile.exitCode, 1);
  EXPECT_EQ(fromFile.out, direct.out);
  EXPECT_EQ(fromFile.err, "missing.msg: No such file or directory\n");

  const RunResult fromStdin = Msgview({"-q", "--files-from=-"}, "a.msg\ndir\nmissing.msg\n");
  EXPECT_EQ(fromStdin.out, direct.out);
  EXPECT_EQ(fromStdin.err, fromFile.err);

  // Operands first, then the list.
  const RunResult both = Msgview({"-q", "--files-from", "-", "a.msg"}, "dir\nmissing.msg");
  EXPECT_EQ(both.out, direct.out);
}

// Messages of very different sizes, so that parallel workers finish out of
// order: standard output and the -o files are the same bytes as with one job.
TEST_F(Batch, ParallelJobsGiveTheSameBytes) {
  std::vector<std::string> args = {"-q"};
  for (int i = 0; i < 24; ++i) {
    std::string body;
    const int lines = (i % 5 == 0) ? 40000 : 3 + i;  // some of about 500 KiB
    for (int k = 0; k < lines; ++k)
      body += "message " + std::to_string(i) + " line " + std::to_string(k) + "\r\n";
    const std::string name = "set/m" + std::to_string(100 + i) + ".msg";
    WriteMessage(name, SmallNote("Subject " + std::to_string(i), body));
    // Failures first, in the middle and last in the order.
    if (i == 0 || i == 7 || i == 23) WriteBytes("set/m" + std::to_string(100 + i) + "b.msg", "no");
  }
  args.push_back("set");
  const std::string errors =
      "set/m100b.msg: not a compound file\n"
      "set/m107b.msg: not a compound file\n"
      "set/m123b.msg: not a compound file\n";
  for (const char *format : {"text", "json", "trace"}) {
    std::vector<std::string> one = args;
    one.insert(one.end(), {"-f", format, "-j", "1"});
    const RunResult serial = Msgview(one);
    EXPECT_EQ(serial.exitCode, 1);
    EXPECT_EQ(serial.err, errors);
    EXPECT_GT(serial.out.size(), 4u << 20);
    for (const char *jobs : {"4", "8"}) {
      std::vector<std::string> parallelArgs = args;
      parallelArgs.insert(parallelArgs.end(), {"-f", format, "-j", jobs});
      const RunResult parallel = Msgview(parallelArgs);
      EXPECT_EQ(parallel.exitCode, 1);
      EXPECT_EQ(parallel.err, errors) << format << " -j " << jobs;
      EXPECT_TRUE(parallel.out == serial.out) << format << " -j " << jobs << ": outputs differ";
    }
  }
  std::vector<std::string> toFolder1 = args, toFolder4 = args;
  toFolder1.insert(toFolder1.end(), {"-j1", "-o", "out1"});
  toFolder4.insert(toFolder4.end(), {"-j4", "-o", "out4"});
  EXPECT_EQ(Msgview(toFolder1).exitCode, 1);
  EXPECT_EQ(Msgview(toFolder4).exitCode, 1);
  const std::vector<std::string> files = ListTree(Path("out1"));
  EXPECT_EQ(files.size(), 24u);
  EXPECT_EQ(ListTree(Path("out4")), files);
  for (const std::string &file : files) {
    EXPECT_TRUE(ReadFile(Path("out1/" + file)) == ReadFile(Path("out4/" + file))) << file;
  }
}

// Standard output is written out a buffer at a time, not after every
// message, yet what rendered waits at most a tick of the main thread behind
// a message that is slow to come: here the second input is a named pipe
// whose writer sends nothing until the first message's line is seen.
TEST_F(Batch, OutputDoesNotWaitForASlowMessage) {
  WriteMessage("a.msg", SmallNote("A", "first"));
  ASSERT_EQ(mkfifo(Path("slow.msg").c_str(), 0644), 0);
  RunSpec spec = Spec({"-q", "-j", "1", "-f", "json", "a.msg", "slow.msg"});
  spec.stdoutFile = Path("out.jsonl").string();
  Background run(spec);
  // The pipe opens for writing once msgview opens it to read.
  int writer = -1;
  for (int i = 0; i < 5000 && writer < 0; ++i) {
    writer = open(Path("slow.msg").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(writer, 0);
  bool seen = false;
  for (int i = 0; i < 600 && !seen; ++i) {
    seen = ReadFile(Path("out.jsonl")).find("\"file\": \"a.msg\"") != std::string::npos;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(writer);
  const RunResult result = run.Wait();
  EXPECT_TRUE(seen) << "the first message's line waited for the second message";
  EXPECT_EQ(result.exitCode, 1);
  const std::string out = ReadFile(Path("out.jsonl"));
  EXPECT_EQ(out.rfind("{\"file\": \"a.msg\"", 0), 0u) << out;
  EXPECT_NE(out.find("\n{\"file\": \"slow.msg\""), std::string::npos) << out;
}

// libgsf sets up its types on first use without a lock: workers that open
// their first messages at the same moment must not race there.
TEST_F(Batch, ParallelStartWithLibgsf) {
  for (int i = 0; i < 16; ++i) {
    WriteMessage("few/m" + std::to_string(10 + i) + ".msg", SmallNote("S", "body"));
  }
  const RunResult serial = Msgview({"-q", "--storage", "gsf", "-j1", "few"});
  ASSERT_EQ(serial.exitCode, 0) << serial.err;
  for (int run = 0; run < 8; ++run) {
    const RunResult parallel = Msgview({"-q", "--storage", "gsf", "-j8", "few"});
    ASSERT_EQ(parallel.signal, 0) << "run " << run;
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err;
    EXPECT_TRUE(parallel.out == serial.out) << "run " << run;
  }
}

// A large message behind a slow head of the order is held on disk, not in
// memory: the peak stays far below the message's size.
TEST_F(Batch, LargeMessageInParallelBatchKeepsMemoryBounded) {
#ifdef MSGVIEW_TEST_SANITIZED
  GTEST_SKIP() << "sanitizers keep freed memory in quarantine: measured in the normal build";
#endif
  std::string body;
  while (body.size() < (96u << 20)) body += "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ\r\n";
  WriteMessage("big/b.msg", SmallNote("Big", body));
  body.clear();
  body.shrink_to_fit();
  WriteMessage("big/a.msg", SmallNote("Small", "first"));
  WriteMessage("big/c.msg", SmallNote("Small", "last"));
  RunSpec spec = Spec({"-q", "-j", "3", "big"});
  spec.measureMemory = true;
  RunResult run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(run.out.size(), 90u << 20);
  EXPECT_GT(run.maxRssKiB, 0);
  EXPECT_LT(run.maxRssKiB, 48 * 1024) << "peak resident memory in KiB";
  run = RunResult();
  spec.argv = Spec({"-q", "-o", "out", "big/b.msg"}).argv;
  run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GT(run.maxRssKiB, 0);
  EXPECT_LT(run.maxRssKiB, 48 * 1024) << "peak resident memory in KiB";
}

// On a terminal a batch draws a progress bar (done/total, rate, time left),
// removes it, and ends with the summary.
TEST_F(Batch, ProgressBarOnATerminal) {
  for (int i = 0; i < 3; ++i) WriteMessage("p/m" + std::to_string(i) + ".msg", SmallNote("S", "b"));
  WriteBytes("p/x.msg", "bad");
  RunSpec spec = Spec({"-o", "out", "p"});
  spec.stderrTerminal = true;
  RunResult run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(std::regex_search(run.err, std::regex(" [0-4]/4 \\[[=> ]+\\] "))) << run.err;
  EXPECT_NE(run.err.find("p/x.msg: not a compound file"), std::string::npos) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("\r\x1b\\[Kmsgview: 3 rendered, 1 failed, [0-9.]+ s\r?\n$")))
      << run.err;

  // Not for a single message, and not with -q.
  spec.argv = Spec({"p/m0.msg"}).argv;
  run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  spec.argv = Spec({"-q", "-o", "out", "p"}).argv;
  run = RunProgram(spec);
  EXPECT_EQ(run.err, "p/x.msg: not a compound file\r\n");
}

}  // namespace
}  // namespace clitest
