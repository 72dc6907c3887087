// What a person sees when a message cannot be rendered, and the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "workspace.h"

namespace clitest {
namespace {

// Runs msgview on damaged, missing or oddly named inputs and on bad command lines, and checks the
// exit status and the text on both output streams. SetUp lays down a small set of inputs that the
// tests name by relative path, adding their own where needed. Most tests go through Msgview; the
// one that redirects standard output builds a RunSpec and calls RunProgram. The expected statuses
// follow one scheme: 1 when an input, the filter or the output fails, 2 when the command line or
// the path list cannot be used, 0 otherwise.
class Errors : public Workspace {
 protected:
  // The bad inputs fail at different depths: no bytes at all, bytes without a compound file
  // signature, a message built without its property stream, and a folder whose only file is not a
  // .msg. good.msg is the control that must still render beside them.
  void SetUp() override {
    Workspace::SetUp();
    WriteBytes("empty.msg", "");
    // The explicit length 32 covers the whole literal: 2 bytes, 28 characters of text, 2 bytes.
    WriteBytes("random.msg", std::string("\x13\x37 not a compound file at all \xff\xfe", 32));
    msgfixture::MessageBuilder noProperties = SmallNote("Hi", "Body");
    noProperties.OmitPropertyStream();
    WriteMessage("no-properties.msg", noProperties);
    WriteBytes("no-messages/readme.txt", "nothing here\n");
    WriteMessage("good.msg", SmallNote("Hi", "Hello"));
  }
};

TEST_F(Errors, EachBadInputNamedWithItsReason) {
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {"missing.msg", "missing.msg: No such file or directory"},
      {"empty.msg", "empty.msg: empty file"},
      {"random.msg", "random.msg: not a compound file"},
      {"no-properties.msg", "no-properties.msg: not an Outlook message (no property stream)"},
      {"no-messages", "no-messages: is a directory with no .msg or .oft files"},
      {"no-messages/", "no-messages/: is a directory with no .msg or .oft files"},
      {"good.msg/inner.msg", "good.msg/inner.msg: Not a directory"},
  };
  for (const Case &c : cases) {
    const RunResult run = Msgview({c.path});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    EXPECT_EQ(run.out, "") << c.path;
    EXPECT_EQ(run.err, c.line + "\n") << c.path;
  }
}

// Names with spaces, quotes, non-ASCII bytes and control bytes: shown as they
// are, except that control bytes cannot reach the terminal raw.
TEST_F(Errors, StrangeNamesAreShownSafely) {
  const std::string bad = "bad \"quoted\" \xc3\xa9\x1b[2J\nfake line.msg";
  // A lone \xe9 is not valid UTF-8, yet it must come through unchanged; only the tab is escaped,
  // as \x09.
  const std::string good = "good 'one' \xe9\t.msg";
  WriteBytes(bad, "garbage");
  WriteMessage(good, SmallNote("Hi", "Hello"));
  const RunResult run = Msgview({"-q", bad, good});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "bad \"quoted\" \xc3\xa9\\x1b[2J\\x0afake line.msg: not a compound file\n");
  // rfind with position 0 can match only at the start, so a result of 0 means "starts with".
  EXPECT_EQ(run.out.rfind("==> good 'one' \xe9\\x09.msg <==\nTo:\tAnn\n", 0), 0u) << run.out;

  const RunResult toFolder = Msgview({"-q", "-o", "out", bad, good});
  EXPECT_EQ(toFolder.exitCode, 1);
  // Escaping is for display only: the file written keeps the raw tab and the raw \xe9 in its name,
  // with .msg replaced by .txt.
  EXPECT_EQ(ListTree(Path("out")), std::vector<std::string>{"good 'one' \xe9\t.txt"});
}

TEST_F(Errors, UnreadableFile) {
  // Permission bits do not stop root from reading, so the expected failure would not occur.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteMessage("locked.msg", SmallNote("Hi", "Hello"));
  ASSERT_EQ(chmod(Path("locked.msg").c_str(), 0), 0);
  const RunResult run = Msgview({"locked.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "locked.msg: Permission denied\n");
}

// Every good message is rendered, every bad one named in input order, and
// the summary counts both.
TEST_F(Errors, BatchGoesOnPastBadFiles) {
  const RunResult good = Msgview({"good.msg"});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  for (const char *jobs : {"1", "4"}) {
    const RunResult run = Msgview({"-j", jobs, "random.msg", "good.msg", "missing.msg",
                                   "no-properties.msg", "no-messages", "./good.msg"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "==> good.msg <==\n" + good.out + "\n==> ./good.msg <==\n" + good.out);
    const std::regex expected(
        "random.msg: not a compound file\n"
        "missing.msg: No such file or directory\n"
        "no-properties.msg: not an Outlook message \\(no property stream\\)\n"
        "no-messages: is a directory with no .msg or .oft files\n"
        "msgview: 2 rendered, 4 failed, [0-9]+\\.[0-9] s\n");
    EXPECT_TRUE(std::regex_match(run.err, expected)) << run.err;
  }
}

TEST_F(Errors, QuietDropsOnlyTheSummary) {
  const RunResult run = Msgview({"-q", "good.msg", "random.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "random.msg: not a compound file\n");
  // Naming the same file twice makes a batch, which would end with a summary without --quiet.
  const RunResult allGood = Msgview({"--quiet", "good.msg", "good.msg"});
  EXPECT_EQ(allGood.exitCode, 0);
  EXPECT_EQ(allGood.err, "");
}

// A full disk under standard output: said once, the batch stops, exit 1.
TEST_F(Errors, StandardOutputThatCannotBeWritten) {
  RunSpec spec = Spec({"good.msg", "good.msg", "good.msg"});
  // On Linux every write to /dev/full fails with ENOSPC, which stands in for a full disk.
  spec.stdoutFile = "/dev/full";
  const RunResult run = RunProgram(spec);
  EXPECT_EQ(run.exitCode, 1);
  // Three inputs but only "1 failed": the batch ends at the first write error, and the inputs
  // after it are not counted.
  const std::regex expected(
      "msgview: standard output: No space left on device\n"
      "msgview: 0 rendered, 1 failed, [0-9.]+ s\n");
  EXPECT_TRUE(std::regex_match(run.err, expected)) << run.err;
}

TEST_F(Errors, FilterThatCannotBeUsed) {
  RunResult run = Msgview({"--filter", "/nonexistent/libmsgfilter.so", "good.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // Only the start is compared, because the rest of the line is the reason for the load failure,
  // whose wording can vary.
  EXPECT_EQ(run.err.rfind("msgview: library not found: /nonexistent/libmsgfilter.so: ", 0), 0u)
      << run.err;

  // This file exists, unlike the one above, so the message differs: it is refused for not being a
  // filter, not for being absent.
  run = Msgview({"--filter=" + std::string(NOT_A_FILTER), "good.msg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "msgview: " + std::string(NOT_A_FILTER) + ": not a message filter\n");

  run = Msgview({"-v", "--filter", MSGFILTER_LIBRARY, "good.msg"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "msgview: filter " + std::string(MSGFILTER_LIBRARY) + "\n");
}

// A sample note whose property stream's directory entry claims a child: the
// storage library warns about it, and reads the message all the same.
std::string NoteWithStreamChild() {
  std::string bytes = ReadFile(std::string(EXAMPLES_DIR) + "/note.msg");
  // Reads a little-endian 32-bit value by starting at the highest byte: 09 02 00 00 becomes 0x209.
  // Offsets past the end make at() throw instead of reading stray memory.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
  };
  // The header stores the sector size as a power of two in 16 bits at 0x1E; the mask drops the two
  // bytes read beyond it. A shift of 9 gives 512.
  const size_t sectorSize = size_t{1} << (u32(0x1E) & 0xFFFF);
  // Offset 0x30 holds the number of the first directory sector, and sector 0 follows the 512-byte
  // header. With 512-byte sectors, sector 1 starts at 512 + 1 * 512 = 1024.
  const size_t directory = 512 + u32(0x30) * sectorSize;
  const std::string name = "__properties_version1.0";
  // Directory entries are 128 bytes long, so a 512-byte sector has four. Only the first directory
  // sector is searched; the sample's entry has to be there.
  for (size_t entry = directory; entry + 128 <= directory + sectorSize; entry += 128) {
    std::string entryName;
    // Entry names are UTF-16LE, so taking every second byte gives the ASCII characters.
    for (size_t i = 0; i < name.size(); ++i) entryName += bytes.at(entry + 2 * i);
    // Type 2 at offset 0x42 marks a stream; storages have other type numbers.
    if (entryName == name && bytes.at(entry + 0x42) == 2) {
      // The child field at 0x4C gets the entry's own index, so the stream claims itself as its
      // child. An entry 256 bytes into the directory has index 256 / 128 = 2. The index fits the
      // low byte, and the loop below clears the other three.
      bytes[entry + 0x4C] = static_cast<char>((entry - directory) / 128);
      for (int i = 1; i < 4; ++i) bytes[entry + 0x4C + i] = 0;
      return bytes;
    }
  }
  // ADD_FAILURE records the failure without returning, which a function with a return value needs;
  // the ASSERT macros work only in void functions.
  ADD_FAILURE() << "no property stream entry in the sample note";
  return bytes;
}

// The storage library's own complaints appear only with -v, each line naming
// the file. libgsf warns about this file; our own reader has nothing to say.
TEST_F(Errors, StorageDetailsOnlyWhenVerbose) {
  WriteBytes("odd.msg", NoteWithStreamChild());
  const RunResult ours = Msgview({"-v", "odd.msg"});
  EXPECT_EQ(ours.exitCode, 0);
  EXPECT_EQ(ours.err, "msgview: filter " + std::string(MSGFILTER_LIBRARY) + "\n");
  const RunResult plain = Msgview({"--storage", "gsf", "odd.msg"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.err, "");
  const RunResult verbose = Msgview({"-v", "--storage", "gsf", "odd.msg"});
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_EQ(verbose.out, plain.out);
  EXPECT_EQ(ours.out, plain.out);
  // The + demands at least one libgsf line, and the full match demands that each line after the
  // filter's starts with the file name.
  EXPECT_TRUE(std::regex_match(
      verbose.err, std::regex("msgview: filter [^\\n]+\\n(odd\\.msg: libgsf[^\\n]+\\n)+")))
      << verbose.err;
  EXPECT_NE(verbose.err.find("children"), std::string::npos) << verbose.err;
}

TEST_F(Errors, UsageErrorsExitTwoWithAHint) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no input: give a PATH or --files-from FILE"},
      {{"-q"}, "no input: give a PATH or --files-from FILE"},
      {{"--frobnicate", "good.msg"}, "unknown option '--frobnicate'"},
      {{"-x", "good.msg"}, "unknown option '-x'"},
      {{"-f", "pdf", "good.msg"},
       "unknown format 'pdf' (choose text, html, json, trace, eml or props)"},
      {{"-f", "eml", "--classic", "good.msg"}, "--classic does not go with -f eml"},
      {{"--storage", "ole", "good.msg"}, "unknown storage 'ole' (choose cfb or gsf)"},
      {{"good.msg", "--format"}, "option '--format' needs a value"},
      {{"good.msg", "-o"}, "option '-o' needs a value"},
      {{"-j", "0", "good.msg"}, "invalid number of jobs '0' (give 1 to 1024)"},
      {{"-j4x", "good.msg"}, "invalid number of jobs '4x' (give 1 to 1024)"},
      {{"--jobs=", "good.msg"}, "invalid number of jobs '' (give 1 to 1024)"},
      {{"--quiet=yes", "good.msg"}, "option '--quiet' takes no value"},
      {{"--output=", "good.msg"}, "option '--output' needs a folder name"},
      {{"--f", "text", "good.msg"}, "ambiguous option '--f'"},
  };
  for (const Case &c : cases) {
    const RunResult run = Msgview(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "msgview: " + c.message + "\nTry 'msgview --help' for more information.\n");
  }
  const RunResult run = Msgview({"--files-from", "missing-list.txt"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "msgview: missing-list.txt: No such file or directory\n");
  // A list on a named pipe that nothing writes to is not waited for.
  ASSERT_EQ(mkfifo(Path("list-pipe").c_str(), 0644), 0);
  const RunResult pipe = Msgview({"--files-from", "list-pipe"});
  EXPECT_EQ(pipe.exitCode, 2);
  EXPECT_EQ(pipe.err, "msgview: list-pipe: no writer on the pipe\n");
}

TEST_F(Errors, HelpAndVersion) {
  const RunResult help = Msgview({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: msgview [OPTIONS] PATH...\n", 0), 0u);
  for (const char *option :
       {"-f, --format", "-o, --output", "-a, --attachments", "-j, --jobs", "--files-from",
        "--filter", "-q, --quiet", "-v, --verbose", "-h, --help", "--version", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // An unknown option after -h still wins, so help is not printed as soon as -h is seen.
  EXPECT_EQ(Msgview({"-h", "--bogus-but-after-help"}).exitCode, 2);
  EXPECT_EQ(Msgview({"good.msg", "-h"}).out, help.out);

  const RunResult version = Msgview({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("msgview [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// An empty file is named as empty by both storages, and a file with a few
// bytes that are no signature stays "not a compound file".
TEST_F(Errors, EmptyFileIsNamedAsEmpty) {
  // These are the first three bytes of the eight-byte compound file signature: a correct start
  // that is too short must be reported as neither empty nor valid.
  WriteBytes("short.msg", std::string("\xD0\xCF\x11", 3));
  const std::string good = Msgview({"good.msg"}).out;
  for (const char *storage : {"cfb", "gsf"}) {
    const RunResult run =
        Msgview({"-q", "--storage", storage, "empty.msg", "short.msg", "good.msg"});
    EXPECT_EQ(run.exitCode, 1) << storage;
    EXPECT_EQ(run.err, "empty.msg: empty file\nshort.msg: not a compound file\n") << storage;
    // The header depends on how many inputs were given, not on how many succeeded: one rendered
    // message out of three still gets it.
    EXPECT_EQ(run.out, "==> good.msg <==\n" + good) << storage;
  }
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// In JSON Lines every input has its line, in input order: a message that
// failed gets {"file", "error"}, the error as on standard error without the
// path. With -o a failed message leaves no file and standard output stays
// empty.
TEST_F(Errors, JsonHasALineForEveryInput) {
  const std::string good = Msgview({"-f", "json", "good.msg"}).out;
  ASSERT_EQ(good.rfind("{\"file\": \"good.msg\", ", 0), 0u) << good;
  WriteBytes("odd \"name\"\x01.msg", "");
  for (const char *jobs : {"1", "4"}) {
    const RunResult run = Msgview({"-q", "-f", "json", "-j", jobs, "good.msg", "empty.msg",
                                   "random.msg", "no-properties.msg", "missing.msg", "no-messages",
                                   "odd \"name\"\x01.msg", "good.msg"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              good +
                  "{\"file\": \"empty.msg\", \"error\": \"empty file\"}\n"
                  "{\"file\": \"random.msg\", \"error\": \"not a compound file\"}\n"
                  "{\"file\": \"no-properties.msg\", \"error\": \"not an Outlook message (no "
                  "property stream)\"}\n"
                  "{\"file\": \"missing.msg\", \"error\": \"No such file or directory\"}\n"
                  "{\"file\": \"no-messages\", \"error\": \"is a directory with no .msg or .oft "
                  "files\"}\n"
                  "{\"file\": \"odd \\\"name\\\"\\\\x01.msg\", \"error\": \"empty file\"}\n" +
                  good)
        << jobs;
    EXPECT_EQ(run.err,
              "empty.msg: empty file\n"
              "random.msg: not a compound file\n"
              "no-properties.msg: not an Outlook message (no property stream)\n"
              "missing.msg: No such file or directory\n"
              "no-messages: is a directory with no .msg or .oft files\n"
              "odd \"name\"\\x01.msg: empty file\n")
        << jobs;
  }
  // The other formats write nothing for a failed message.
  EXPECT_EQ(Msgview({"-q", "-f", "html", "empty.msg"}).out, "");

  const RunResult folder = Msgview({"-q", "-f", "json", "-o", "out", "good.msg", "empty.msg"});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err, "empty.msg: empty file\n");
  EXPECT_EQ(ListTree(Path("out")), std::vector<std::string>{"good.json"});
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// A name has one shown form, the same on standard error and, once JSON's own
// escaping is undone, in the JSON "file" string: a byte that is not UTF-8
// as \xHH, a backslash as \\, control characters as \xHH, all else as it
// is. So a stray byte 0xFF is not a real 'ÿ', nor the four characters
// "\xff". Python's json reads the lines back, and reverses the form.
TEST_F(Errors, NamesAreShownLosslessly) {
  const char *python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) GTEST_SKIP() << "needs " << python;
  struct Name {
    std::string file;
    std::string shown;
  };
  const std::vector<Name> names = {
      {"latin\xFF.msg", "latin\\xff.msg"},
      {"latin\xC3\xBF.msg", "latin\xC3\xBF.msg"},
      {"latin\\xff.msg", "latin\\\\xff.msg"},
      {"back\\slash.msg", "back\\\\slash.msg"},
      {"ctl\x01\x7F\xC2\x9B\xC3.msg", "ctl\\x01\\x7f\\xc2\\x9b\\xc3.msg"},
  };
  std::vector<std::string> args = {"-q", "-f", "json", "-j", "1"};
  std::string err;
  for (const Name &name : names) {
    WriteBytes(name.file, "");
    args.push_back(name.file);
    err += name.shown + ": empty file\n";
  }
  // A message that renders: its "file" comes from the host's json format.
  WriteMessage("good\xFF\\.msg", SmallNote("Hi", "Hello"));
  args.push_back("good\xFF\\.msg");
  const RunResult run = Msgview(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, err);
  ASSERT_EQ(run.out.rfind("{\"file\": \"latin\\\\xff.msg\", \"error\": \"empty file\"}\n"
                          "{\"file\": \"latin\\u00ff.msg\", \"error\": \"empty file\"}\n"
                          "{\"file\": \"latin\\\\\\\\xff.msg\", \"error\": \"empty file\"}\n",
                          0),
            0u)
      << run.out;

  // Each line's "file" as Python reads it, then that text read back into
  // the name's bytes, each on a line of its own.
  RunSpec spec;
  spec.argv = {python, "-c",
               "import json, re, sys\n"
               "for line in sys.stdin.buffer:\n"
               "    shown = json.loads(line)['file'].encode('utf-8')\n"
               "    name = re.sub(rb'\\\\(\\\\|x([0-9a-f]{2}))', lambda m: bytes([int(m[2], 16)])"
               " if m[2] else b'\\\\', shown)\n"
               "    sys.stdout.buffer.write(shown + b'\\n' + name + b'\\n')\n"};
  spec.input = run.out;
  const RunResult parsed = RunProgram(spec);
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
  std::string expected;
  for (const Name &name : names) expected += name.shown + "\n" + name.file + "\n";
  expected += "good\\xff\\\\.msg\ngood\xFF\\.msg\n";
  EXPECT_EQ(parsed.out, expected);
}

}  // namespace
}  // namespace clitest
