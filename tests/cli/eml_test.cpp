// -f eml: into a Maildir (tmp/, then new/ under unique names), into a plain
// folder as NAME.eml, and several messages on standard output as an mbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "workspace.h"

namespace clitest {
namespace {

using Tree = std::vector<std::string>;

class Eml : public Workspace {
 protected:
  void MakeMaildir(const std::string &relative) {
    for (const char *sub : {"cur", "new", "tmp"}) fs::create_directories(Path(relative) / sub);
  }
};

TEST_F(Eml, MaildirGetsEachMessageInNewUnderAUniqueName) {
  WriteMessage("mail/a.msg", SmallNote("Alpha", "one"));
  WriteMessage("mail/sub/b.msg", SmallNote("Beta", "two"));
  WriteBytes("mail/bad.msg", "not a message");
  MakeMaildir("box");

  const RunResult run = Msgview({"-q", "-f", "eml", "-o", "box", "mail"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("bad.msg: not a compound file"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ListTree(Path("box/tmp")), Tree{});
  EXPECT_EQ(ListTree(Path("box/cur")), Tree{});
  const Tree written = ListTree(Path("box/new"));
  ASSERT_EQ(written.size(), 2u);
  const std::regex unique(R"(\d+\.\d+_\d+\.[^/:]+)");
  std::vector<std::string> subjects;
  for (const std::string &name : written) {
    EXPECT_TRUE(std::regex_match(name, unique)) << name;
    const std::string text = ReadFile(Path("box/new") / name);
    const std::size_t at = text.find("\nSubject: ");
    ASSERT_NE(at, std::string::npos) << text;
    subjects.push_back(text.substr(at + 10, text.find('\n', at + 1) - at - 10));
    // The same bytes as on standard output.
    const std::string source = subjects.back() == "Alpha" ? "mail/a.msg" : "mail/sub/b.msg";
    EXPECT_EQ(text, Msgview({"-f", "eml", source}).out);
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(Eml, FolderThatIsNoMaildirGetsNamedFiles) {
  WriteMessage("mail/a.msg", SmallNote("Alpha", "one"));
  fs::create_directories(Path("out/new"));  // new/ alone is not a Maildir
  const RunResult run = Msgview({"-q", "-f", "eml", "-o", "out", "mail"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListTree(Path("out")), (Tree{"a.eml", "new/"}));
  EXPECT_EQ(ReadFile(Path("out/a.eml")), Msgview({"-f", "eml", "mail/a.msg"}).out);
}

TEST_F(Eml, SeveralMessagesOnStandardOutputAreAnMbox) {
  WriteMessage("a.msg", SmallNote("Alpha", "From the start\n"));
  WriteMessage("b.msg", SmallNote("Beta", "two"));
  const std::string one = Msgview({"-f", "eml", "a.msg"}).out;
  EXPECT_EQ(one.rfind("From ", 0), std::string::npos) << "a single message is no mbox";
  const std::string two = Msgview({"-f", "eml", "b.msg"}).out;
  const RunResult both = Msgview({"-f", "eml", "-j", "2", "a.msg", "b.msg"});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  const std::string from = "From msgview Thu Jan  1 00:00:00 1970\n";
  EXPECT_EQ(both.out, from + one + "\n" + from + two);
  // No line of a message starts with "From ": the body's is encoded.
  EXPECT_EQ(one.find("\nFrom "), std::string::npos) << one;
}

// Embedded messages nest to a depth of 8; a deeper one is left out with a
// notice on standard error, the rest of the message written.
TEST_F(Eml, EmbeddedMessagesNestEightDeepAndNoFurther) {
  msgfixture::MessageBuilder inner = SmallNote("Level 10", "deepest");
  for (int level = 9; level >= 0; --level) {
    msgfixture::MessageBuilder attachment;
    attachment.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
    msgfixture::MessageBuilder message = SmallNote("Level " + std::to_string(level), "body");
    message.AddAttachment(attachment);
    inner = message;
  }
  WriteMessage("nested.msg", inner);
  const RunResult run = Msgview({"-f", "eml", "nested.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::size_t parts = 0;
  for (std::size_t at = run.out.find("Content-Type: message/rfc822"); at != std::string::npos;
       at = run.out.find("Content-Type: message/rfc822", at + 1)) {
    ++parts;
  }
  EXPECT_EQ(parts, 8u);
  EXPECT_NE(run.out.find("Subject: Level 8\n"), std::string::npos);
  EXPECT_EQ(run.out.find("Subject: Level 9\n"), std::string::npos);
  EXPECT_NE(run.err.find("notice: left out the embedded message "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nested more than 8 deep"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace clitest
