// -o: one file per message, written whole or not at all, and never outside
// the output folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "workspace.h"

namespace clitest {
namespace {

using Tree = std::vector<std::string>;

class Output : public Workspace {
 protected:
  // The text of a message as msgview prints it on standard output.
  std::string TextOf(const std::string &path) {
    const RunResult run = Msgview({path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }
};

TEST_F(Output, OneFilePerMessageKeepingFolders) {
  WriteMessage("mail/a.msg", SmallNote("A", "one"));
  WriteMessage("mail/2020/B.MSG", SmallNote("B", "two"));
  WriteMessage("mail/2020/deep/c.Msg", SmallNote("C", "three"));
  WriteBytes("mail/notes.txt", "not a message\n");
  WriteMessage("loose/d.msg", SmallNote("D", "four"));

  const RunResult run = Msgview({"-q", "-o", "out", "mail", "loose/d.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ListTree(Path("out")), (Tree{"2020/", "2020/B.txt", "2020/deep/", "2020/deep/c.txt",
                                         "a.txt", "loose/", "loose/d.txt"}));
  EXPECT_EQ(ReadFile(Path("out/2020/deep/c.txt")), TextOf("mail/2020/deep/c.Msg"));
  EXPECT_EQ(ReadFile(Path("out/loose/d.txt")), TextOf("loose/d.msg"));

  // Each format's extension; the output folder's parents are created.
  for (const auto &[format, extension] :
       {std::pair{"html", "html"}, {"json", "json"}, {"trace", "trace"}}) {
    const RunResult again = Msgview({"-q", "-f", format, "-o", "new/out", "loose/d.msg"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::string file = std::string("new/out/loose/d.") + extension;
    EXPECT_EQ(ReadFile(Path(file)), Msgview({"-f", format, "loose/d.msg"}).out) << file;
  }
}

// A failed message leaves nothing: no file, no temporary file, no folder.
TEST_F(Output, FailedMessageLeavesNothing) {
  WriteMessage("in/good.msg", SmallNote("Good", "fine"));
  WriteBytes("in/sub/bad.msg", "garbage");
  msgfixture::MessageBuilder noProperties = SmallNote("X", "Y");
  noProperties.OmitPropertyStream();
  WriteMessage("in/other/no-properties.msg", noProperties);

  const RunResult run = Msgview({"-q", "-o", "out", "in"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "in/other/no-properties.msg: not an Outlook message (no property stream)\n"
            "in/sub/bad.msg: not a compound file\n");
  EXPECT_EQ(ListTree(Path("out")), (Tree{"good.txt"}));
}

// Re-running replaces the earlier output, also where a symbolic link stands in
// its place: the link is replaced, its target is left alone.
TEST_F(Output, RerunReplacesFilesAndLinks) {
  WriteMessage("a.msg", SmallNote("A", "one"));
  WriteBytes("outside.txt", "keep me");
  std::filesystem::create_directories(Path("out"));
  std::filesystem::create_symlink(Path("outside.txt"), Path("out/a.txt"));
  ASSERT_EQ(Msgview({"-o", "out", "a.msg"}).exitCode, 0);
  ASSERT_EQ(Msgview({"-o", "out", "a.msg"}).exitCode, 0);
  EXPECT_EQ(ReadFile(Path("outside.txt")), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(Path("out/a.txt")));
  EXPECT_EQ(ReadFile(Path("out/a.txt")), TextOf("a.msg"));
  EXPECT_EQ(ListTree(Path("out")), (Tree{"a.txt"}));
}

// Input paths that point outside, upward or through links: every output lands
// inside the output folder, at the documented name.
TEST_F(Output, HostileInputPathsStayInside) {
  WriteMessage("work/up.msg", SmallNote("Up", "one"));
  WriteMessage("work/cwd/sub/here.msg", SmallNote("Here", "two"));
  WriteMessage("work/abs.msg", SmallNote("Abs", "three"));
  WriteMessage("work/cwd/dotdot/x.msg", SmallNote("Dots", "four"));
  std::filesystem::create_directories(Path("work/cwd/out"));

  RunSpec spec =
      Spec({"-q", "-o", "out", "../up.msg", "sub/../../abs.msg",
            Path("work/cwd/dotdot/x.msg").string(), "./sub//here.msg", "sub/../dotdot/x.msg"});
  spec.workingDir = Path("work/cwd").string();
  const RunResult run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 1);
  // The absolute path and the one with ".." both keep only the file name.
  EXPECT_EQ(run.err, "sub/../dotdot/x.msg: output file x.txt is already written for " +
                         Path("work/cwd/dotdot/x.msg").string() + "\n");
  EXPECT_EQ(ListTree(Path("work/cwd/out")),
            (Tree{"abs.txt", "sub/", "sub/here.txt", "up.txt", "x.txt"}));
  EXPECT_EQ(ListTree(Path("work")),
            (Tree{"abs.msg", "cwd/", "cwd/dotdot/", "cwd/dotdot/x.msg", "cwd/out/",
                  "cwd/out/abs.txt", "cwd/out/sub/", "cwd/out/sub/here.txt", "cwd/out/up.txt",
                  "cwd/out/x.txt", "cwd/sub/", "cwd/sub/here.msg", "up.msg"}));
}

// A folder inside the output folder that is a symbolic link to somewhere else
// is not entered: the message fails, nothing is written through the link.
TEST_F(Output, LinkedSubfolderIsNotFollowed) {
  WriteMessage("in/sub/a.msg", SmallNote("A", "one"));
  WriteMessage("in/b.msg", SmallNote("B", "two"));
  std::filesystem::create_directories(Path("elsewhere"));
  std::filesystem::create_directories(Path("out"));
  std::filesystem::create_directory_symlink(Path("elsewhere"), Path("out/sub"));

  const RunResult run = Msgview({"-q", "-o", "out", "in"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "in/sub/a.msg: cannot write out/sub/a.txt: is a symbolic link\n");
  EXPECT_EQ(ListTree(Path("elsewhere")), Tree{});
  EXPECT_EQ(ListTree(Path("out")), (Tree{"b.txt", "sub"}));
}

TEST_F(Output, SameOutputNameIsReportedNotOverwritten) {
  WriteMessage("one/x.msg", SmallNote("First", "1"));
  WriteMessage("two/x.MSG", SmallNote("Second", "2"));
  const RunResult run = Msgview({"-q", "-o", "out", "one", "two", "one/x.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "two/x.MSG: output file x.txt is already written for one/x.msg\n");
  EXPECT_EQ(ListTree(Path("out")), (Tree{"one/", "one/x.txt", "x.txt"}));
  EXPECT_EQ(ReadFile(Path("out/x.txt")), TextOf("one/x.msg"));
}

TEST_F(Output, OutputFolderThatCannotBeUsed) {
  WriteMessage("a.msg", SmallNote("A", "one"));
  WriteBytes("file", "a plain file");
  const RunResult run = Msgview({"-o", "file", "a.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "msgview: file: cannot use as output folder: Not a directory\n");
}

// A message interrupted while it is written leaves no temporary file.
TEST_F(Output, InterruptedRunLeavesNothing) {
  // A body large enough that the render is still running when the signal
  // arrives.
  std::string body;
  for (int i = 0; body.size() < (64u << 20); ++i) body += "line " + std::to_string(i) + "\r\n";
  WriteMessage("big.msg", SmallNote("Big", body));
  std::filesystem::create_directories(Path("out"));

  for (const int signal : {SIGTERM, SIGINT}) {
    Background run(Spec({"-o", "out", "big.msg"}));
    // Wait for the file being written to appear (a temporary name in the
    // folder, or an anonymous file in it that the process holds open), then
    // interrupt.
    const std::string out = std::filesystem::canonical(Path("out")).string() + "/";
    const std::string fds = "/proc/" + std::to_string(run.pid()) + "/fd";
    bool seen = false;
    for (int i = 0; i < 2000 && !seen; ++i) {
      for (const auto &entry : std::filesystem::directory_iterator(Path("out"))) {
        seen = seen || entry.path().filename().string().ends_with(".tmp");
      }
      std::error_code error;
      for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        seen = seen || (!error && target.starts_with(out));
      }
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(seen) << "no temporary file seen";
    ASSERT_EQ(kill(run.pid(), signal), 0);
    const RunResult result = run.Wait();
    if (result.exitCode == 0) GTEST_SKIP() << "the render finished before the signal";
    EXPECT_EQ(result.signal, signal);
    EXPECT_EQ(ListTree(Path("out")), Tree{});
  }
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// A folder where no file can be made is one error before the batch, exit
// status 1 (the output folder could not be used), and nothing is written:
// not one error per message.
TEST_F(Output, UnwritableOutputFolderIsOneErrorUpFront) {
  WriteMessage("a.msg", SmallNote("A", "one"));
  WriteMessage("b.msg", SmallNote("B", "two"));
  struct Case {
    std::string folder;
    std::string line;
  };
  std::vector<Case> cases;
  if (geteuid() != 0) {
    fs::create_directories(Path("ro"));
    ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
    cases.push_back({"ro", "msgview: ro: cannot use as output folder: Permission denied\n"});
    cases.push_back({"ro/new/sub",
                     "msgview: ro/new/sub: cannot use as output folder: "
                     "Permission denied\n"});
  }
  // A folder that refuses new files even to root (sysfs).
  const int probe = open("/sys/kernel/.msgview-probe", O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (probe < 0 && errno == EACCES) {
    cases.push_back(
        {"/sys/kernel", "msgview: /sys/kernel: cannot use as output folder: Permission denied\n"});
  } else if (probe >= 0) {
    close(probe);
    unlink("/sys/kernel/.msgview-probe");
  }
  if (cases.empty()) GTEST_SKIP() << "no folder here refuses new files";
  for (const Case &c : cases) {
    const RunResult run = Msgview({"-o", c.folder, "a.msg", "b.msg", "missing.msg"});
    EXPECT_EQ(run.exitCode, 1) << c.folder;
    EXPECT_EQ(run.err, c.line) << c.folder;
    EXPECT_EQ(run.out, "") << c.folder;
  }
  if (geteuid() != 0) {
    EXPECT_EQ(ListTree(Path("ro")), Tree{});
  }
}

}  // namespace
}  // namespace clitest
