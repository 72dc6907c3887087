// --attachments: each by-value attachment's bytes, exactly, under a safe name
// in a folder of its message; the others listed; damage named and the rest
// saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfb_image.h"
#include "workspace.h"

namespace clitest {
namespace {

using msgfixture::MessageBuilder;
using Tree = std::vector<std::string>;

constexpr uint32_t kAttachUnicodeFilename = 0x3707001F;
constexpr uint32_t kAttachShortFilename = 0x3704001E;

// Every byte value, twice, and a zero at the end: nothing may be translated.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + '\0';
}

MessageBuilder ByValue(const std::string &name, const std::string &bytes) {
  MessageBuilder b;
  b.AddInt32(msgfixture::kAttachMethod, 1);
  if (!name.empty()) b.AddString(msgfixture::kAttachLongFilename, name);
  b.AddBinary(msgfixture::kAttachData, bytes);
  return b;
}

MessageBuilder WithMethod(uint32_t method, const std::string &name) {
  MessageBuilder b;
  b.AddInt32(msgfixture::kAttachMethod, method).AddString(msgfixture::kAttachLongFilename, name);
  return b;
}

// The message with the data stream of `size` bytes (in ordinary sectors)
// whose chain loops back to its start after its second sector.
std::string BreakData(const std::string &file, uint64_t size) {
  cfbdamage::CfbImage image(file);
  for (const int entry : image.FindEntries("__substg1.0_37010102")) {
    if (image.StreamSize(entry) != size) continue;
    image.LoopChain(image.StartSector(entry), 1);
    return image.bytes();
  }
  ADD_FAILURE() << "no data stream of " << size << " bytes";
  return file;
}

class Attachments : public Workspace {
 protected:
  // Temporary files of the output folder, anywhere below it.
  static bool HasTemporary(const Tree &tree) {
    for (const std::string &entry : tree)
      if (entry.find(".msgview-") != std::string::npos) return true;
    return false;
  }
};

TEST_F(Attachments, ByValueDataExactlyUnderSafeNames) {
  const std::string big(70000, 'z');  // more than one copy chunk, in ordinary sectors
  MessageBuilder message = SmallNote("Files", "see attached");
  message.AddAttachment(ByValue("report.pdf", AllBytes()))
      .AddAttachment(ByValue("report.pdf", "second"))
      .AddAttachment(ByValue("../../evil.sh", "#!/bin/sh\n"))
      .AddAttachment(ByValue("CON.txt", "device"))
      .AddAttachment(ByValue("", "nameless"))
      .AddAttachment(ByValue(".hidden. ", "dots"))
      .AddAttachment(ByValue("big.bin", big))
      .AddAttachment(ByValue("empty.dat", ""));
  MessageBuilder wide;
  wide.AddInt32(msgfixture::kAttachMethod, 1)
      .AddUnicodeString(kAttachUnicodeFilename, "\xF0\x9F\x93\x8E clip \xC3\xA9t\xC3\xA9.txt")
      .AddBinary(msgfixture::kAttachData, "wide name");
  message.AddAttachment(wide);
  MessageBuilder shortName;
  shortName.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(kAttachShortFilename, "SHORT.TXT")
      .AddBinary(msgfixture::kAttachData, "8.3");
  message.AddAttachment(shortName);
  WriteMessage("mail/2024/files.msg", message);

  const RunResult run = Msgview({"-q", "--attachments", "att", "mail"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string folder = "att/2024/files/";
  const Tree tree = ListTree(Path("att"));
  EXPECT_EQ(tree, (Tree{"2024/", "2024/files/", "2024/files/SHORT.TXT", "2024/files/_.._evil.sh",
                        "2024/files/_CON.txt", "2024/files/attachment 5", "2024/files/big.bin",
                        "2024/files/empty.dat", "2024/files/hidden", "2024/files/report (2).pdf",
                        "2024/files/report.pdf",
                        "2024/files/\xF0\x9F\x93\x8E clip \xC3\xA9t\xC3\xA9.txt"}));
  EXPECT_EQ(ReadFile(Path(folder + "report.pdf")), AllBytes());
  EXPECT_EQ(ReadFile(Path(folder + "report (2).pdf")), "second");
  EXPECT_EQ(ReadFile(Path(folder + "_.._evil.sh")), "#!/bin/sh\n");
  EXPECT_EQ(ReadFile(Path(folder + "attachment 5")), "nameless");
  EXPECT_EQ(ReadFile(Path(folder + "big.bin")), big);
  EXPECT_EQ(ReadFile(Path(folder + "empty.dat")), "");
  EXPECT_EQ(ReadFile(Path(folder + "SHORT.TXT")), "8.3");

  // The short form, and --files-from with -j, give the same files.
  const RunResult again =
      Msgview({"-q", "-j", "3", "-a", "att2", "--files-from", "-"}, "mail/2024/files.msg\n");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  Tree expected;
  for (const std::string &entry : tree) {
    if (entry.starts_with("2024/files")) expected.push_back(entry.substr(5));
  }
  // A file operand whose path is relative keeps its folders, as with -o.
  EXPECT_EQ(ListTree(Path("att2/mail/2024")), expected);
}

TEST_F(Attachments, OthersAreListedNotWritten) {
  MessageBuilder inner = SmallNote("Inner", "inner body");
  MessageBuilder embedded;
  embedded.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
  MessageBuilder message = SmallNote("Mixed", "body");
  message.AddAttachment(WithMethod(6, "drawing.ole"))
      .AddAttachment(WithMethod(2, "share.doc"))
      .AddAttachment(ByValue("kept.txt", "kept"))
      .AddAttachment(embedded);
  WriteMessage("m.msg", message);

  const RunResult quiet = Msgview({"-q", "-a", "att", "m.msg"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ListTree(Path("att")), (Tree{"m/", "m/kept.txt"}));

  const RunResult verbose = Msgview({"-q", "-v", "-a", "att", "m.msg"});
  EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("m.msg: attachment \"drawing.ole\": not written: an OLE object\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("m.msg: attachment \"share.doc\": not written: a reference to a file "
                             "outside the message\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find(
                "m.msg: attachment \"Inner\": not written: embedded messages are not saved yet\n"),
            std::string::npos)
      << verbose.err;
}

TEST_F(Attachments, MessageWithoutAttachmentsWritesNothing) {
  WriteMessage("plain.msg", SmallNote("Plain", "nothing attached"));
  const RunResult run = Msgview({"-q", "-a", "att", "plain.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListTree(Path("att")), Tree{});
}

// A damaged attachment is named on its own line; the others, and the other
// messages of the batch, are saved whole; nothing half-done is left.
TEST_F(Attachments, DamagedAttachmentIsNamedAndTheRestSaved) {
  const std::string big(9000, 'd');
  MessageBuilder message = SmallNote("Damaged", "body");
  message.AddAttachment(ByValue("first.txt", "first"))
      .AddAttachment(ByValue("broken.bin", big))
      .AddAttachment(ByValue("last.txt", "last"));
  MessageBuilder noData;
  noData.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, "gone.txt");
  message.AddAttachment(noData);
  WriteMessage("in/damaged.msg", message);
  WriteBytes("in/damaged.msg", BreakData(ReadFile(Path("in/damaged.msg")), big.size()));
  WriteMessage("in/good.msg", []() {
    MessageBuilder good = SmallNote("Good", "fine");
    good.AddAttachment(ByValue("fine.txt", "fine"));
    return good;
  }());

  const RunResult run = Msgview({"-q", "-a", "att", "in"});
  EXPECT_EQ(run.exitCode, 1);
  // The message's own damage, then one line for each attachment lost.
  const std::string prefix = "in/damaged.msg: ";
  const std::string loop = prefix +
                           "damaged compound file: stream \"__substg1.0_37010102\": FAT chain "
                           "loops at sector ";
  EXPECT_EQ(run.err.rfind(loop, 0), 0u) << run.err;
  EXPECT_NE(
      run.err.find("\n" + prefix + "attachment \"broken.bin\": damaged: its data is missing\n" +
                   prefix + "attachment \"gone.txt\": damaged: its data is missing\n"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
  const Tree tree = ListTree(Path("att"));
  EXPECT_FALSE(HasTemporary(tree));
  EXPECT_EQ(ReadFile(Path("att/good/fine.txt")), "fine");
  EXPECT_EQ(ReadFile(Path("att/damaged/first.txt")), "first");
  EXPECT_EQ(ReadFile(Path("att/damaged/last.txt")), "last");
  EXPECT_EQ(tree,
            (Tree{"damaged/", "damaged/first.txt", "damaged/last.txt", "good/", "good/fine.txt"}));

  // Through libgsf, which reads the stream up to where its chain breaks.
  const RunResult gsf = Msgview({"-q", "--storage", "gsf", "-a", "gsf", "in/damaged.msg"});
  EXPECT_EQ(gsf.exitCode, 1);
  // Its data reads short; libgsf's warnings stay out of sight without -v.
  EXPECT_EQ(gsf.err,
            "in/damaged.msg: attachment \"broken.bin\": damaged (0 of 9000 bytes readable)\n"
            "in/damaged.msg: attachment \"gone.txt\": damaged: its data is missing\n");
  EXPECT_EQ(ListTree(Path("gsf")),
            (Tree{"in/", "in/damaged/", "in/damaged/first.txt", "in/damaged/last.txt"}));
}

TEST_F(Attachments, UsageErrors) {
  WriteMessage("m.msg", SmallNote("M", "m"));
  const RunResult both = Msgview({"-o", "out", "-a", "att", "m.msg"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("choose either -o"), std::string::npos) << both.err;
  const RunResult empty = Msgview({"--attachments=", "m.msg"});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_NE(empty.err.find("option '--attachments' needs a folder name"), std::string::npos);
}

}  // namespace
}  // namespace clitest
