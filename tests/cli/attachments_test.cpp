// --attachments: each by-value attachment's bytes, exactly, under a safe name
// in a folder of its message; each embedded message as the .eml that -f eml
// holds as its message/rfc822 part; the others listed; damage named and the
// rest saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
constexpr uint32_t kAttachMimeTag = 0x370E001E;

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

MessageBuilder Embedded(const MessageBuilder &inner) {
  MessageBuilder b;
  b.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
  return b;
}

// The bodies of the message/rfc822 parts of an eml's top-level multipart, in
// their order.
std::vector<std::string> Rfc822Parts(const std::string &eml) {
  std::vector<std::string> parts;
  const size_t headersEnd = eml.find("\n\n");
  const size_t at = eml.find("boundary=\"");
  if (headersEnd == std::string::npos || at == std::string::npos || at > headersEnd) return parts;
  const size_t start = at + std::string("boundary=\"").size();
  const std::string delimiter = "\n--" + eml.substr(start, eml.find('"', start) - start);
  size_t part = eml.find(delimiter, headersEnd);
  while (part != std::string::npos) {
    const size_t begin = part + delimiter.size();
    if (eml.compare(begin, 2, "--") == 0) break;  // the closing delimiter
    const size_t next = eml.find(delimiter, begin);
    if (next == std::string::npos) break;
    const std::string whole = eml.substr(begin + 1, next - begin - 1);
    const size_t body = whole.find("\n\n");
    if (whole.starts_with("Content-Type: message/rfc822\n") && body != std::string::npos)
      parts.push_back(whole.substr(body + 2));
    part = next;
  }
  return parts;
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
  MessageBuilder report;
  report.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(kAttachMimeTag, "message/delivery-status")
      .AddBinary(msgfixture::kAttachData, "Reporting-MTA: dns; mx.example.org\r\n");
  message.AddAttachment(report);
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
                        "2024/files/delivery-status.txt", "2024/files/empty.dat",
                        "2024/files/hidden", "2024/files/report (2).pdf", "2024/files/report.pdf",
                        "2024/files/\xF0\x9F\x93\x8E clip \xC3\xA9t\xC3\xA9.txt"}));
  EXPECT_EQ(ReadFile(Path(folder + "report.pdf")), AllBytes());
  EXPECT_EQ(ReadFile(Path(folder + "report (2).pdf")), "second");
  EXPECT_EQ(ReadFile(Path(folder + "_.._evil.sh")), "#!/bin/sh\n");
  EXPECT_EQ(ReadFile(Path(folder + "attachment 5")), "nameless");
  EXPECT_EQ(ReadFile(Path(folder + "big.bin")), big);
  EXPECT_EQ(ReadFile(Path(folder + "empty.dat")), "");
  EXPECT_EQ(ReadFile(Path(folder + "SHORT.TXT")), "8.3");
  EXPECT_EQ(ReadFile(Path(folder + "delivery-status.txt")),
            "Reporting-MTA: dns; mx.example.org\r\n");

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
  MessageBuilder message = SmallNote("Mixed", "body");
  message.AddAttachment(WithMethod(6, "drawing.ole"))
      .AddAttachment(WithMethod(2, "share.doc"))
      .AddAttachment(ByValue("kept.txt", "kept"))
      .AddAttachment(Embedded(SmallNote("Inner", "inner body")));
  WriteMessage("m.msg", message);

  const RunResult quiet = Msgview({"-q", "-a", "att", "m.msg"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ListTree(Path("att")), (Tree{"m/", "m/Inner.eml", "m/kept.txt"}));
  const std::vector<std::string> parts = Rfc822Parts(Msgview({"-f", "eml", "m.msg"}).out);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(ReadFile(Path("att/m/Inner.eml")), parts[0]);
  EXPECT_NE(parts[0].find("Subject: Inner\n"), std::string::npos) << parts[0];

  const RunResult verbose = Msgview({"-q", "-v", "-a", "att", "m.msg"});
  EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("m.msg: attachment \"drawing.ole\": not written: an OLE object\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("m.msg: attachment \"share.doc\": not written: a reference to a file "
                             "outside the message\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_EQ(verbose.err.find("\"Inner\""), std::string::npos) << verbose.err;
}

// Each embedded message is the .eml of -f eml's message/rfc822 part: its own
// attachments and the messages inside it are parts of it, not files. Its
// name is its subject, else its file name without .msg, else "message", made
// safe as any attachment's name, with ".eml".
TEST_F(Attachments, EmbeddedMessagesAsEmlFiles) {
  MessageBuilder deepest = SmallNote("Deepest", "three");
  MessageBuilder middle = SmallNote("Middle", "two");
  middle.AddAttachment(ByValue("inside.bin", AllBytes())).AddAttachment(Embedded(deepest));
  MessageBuilder noSubject;
  noSubject.SetClass("IPM.Note").AddString(msgfixture::kBody, "no subject");
  MessageBuilder named = Embedded(noSubject);
  named.AddString(msgfixture::kAttachLongFilename, "Forwarded.MSG");
  MessageBuilder spaces = SmallNote("   ", "only spaces");
  const std::string longSubject(300, 's');

  MessageBuilder message = SmallNote("Outer", "one");
  message.AddAttachment(Embedded(middle))
      .AddAttachment(Embedded(SmallNote("Middle", "again")))
      .AddAttachment(named)
      .AddAttachment(Embedded(noSubject))
      .AddAttachment(Embedded(spaces))
      .AddAttachment(Embedded(SmallNote("../a/b: c?", "hostile")))
      .AddAttachment(Embedded(SmallNote("nul", "device")))
      .AddAttachment(Embedded(SmallNote(longSubject, "long")))
      .AddAttachment(ByValue("Middle.eml", "a file of that name"));
  WriteMessage("outer.msg", message);

  const RunResult run = Msgview({"-q", "-a", "att", "outer.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string cut = std::string(251, 's') + ".eml";
  const std::vector<std::string> names = {
      "Middle.eml",      "Middle (2).eml", "Forwarded.eml", "message.eml",
      "message (2).eml", "_a_b_ c_.eml",   "_nul.eml",      cut,
      "Middle (3).eml"};
  Tree expected = {"outer/"};
  for (const std::string &name : names) expected.push_back("outer/" + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(Path("att")), expected);

  const std::vector<std::string> parts = Rfc822Parts(Msgview({"-f", "eml", "outer.msg"}).out);
  ASSERT_EQ(parts.size(), names.size() - 1);
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(ReadFile(Path("att/outer/" + names[i])), parts[i]);
  }
  EXPECT_EQ(ReadFile(Path("att/outer/Middle (3).eml")), "a file of that name");
  // The middle message holds its attachment and the deepest message as parts.
  const std::string middleEml = ReadFile(Path("att/outer/Middle.eml"));
  EXPECT_NE(middleEml.find("filename=\"inside.bin\""), std::string::npos) << middleEml;
  ASSERT_EQ(Rfc822Parts(middleEml).size(), 1u);
  EXPECT_NE(Rfc822Parts(middleEml)[0].find("Subject: Deepest\n"), std::string::npos);

  // --bcc and --keep-headers reach them as -f eml takes them.
  MessageBuilder withBcc = SmallNote("Blind", "bcc");
  withBcc.AddRecipient({"Hidden Reader", "hidden@example.com", 3});
  MessageBuilder carrier = SmallNote("Carrier", "c");
  carrier.AddAttachment(Embedded(withBcc));
  WriteMessage("bcc.msg", carrier);
  ASSERT_EQ(Msgview({"-q", "--bcc", "-a", "bcc", "bcc.msg"}).exitCode, 0);
  const std::vector<std::string> bccParts =
      Rfc822Parts(Msgview({"--bcc", "-f", "eml", "bcc.msg"}).out);
  ASSERT_EQ(bccParts.size(), 1u);
  EXPECT_NE(bccParts[0].find("Bcc: "), std::string::npos) << bccParts[0];
  EXPECT_EQ(ReadFile(Path("bcc/bcc/Blind.eml")), bccParts[0]);
}

// Embedded messages nest 8 deep from the top message, in a saved one as in
// -f eml: the level-1 file holds levels 2 to 8, and a notice (with -v) says
// what was left out.
TEST_F(Attachments, EmbeddedMessagesKeepTheDepthBound) {
  MessageBuilder inner = SmallNote("Level 10", "deepest");
  for (int level = 9; level >= 0; --level) {
    MessageBuilder message = SmallNote("Level " + std::to_string(level), "body");
    message.AddAttachment(Embedded(inner));
    inner = message;
  }
  WriteMessage("nested.msg", inner);
  const RunResult run = Msgview({"-q", "-v", "-a", "att", "nested.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("notice: left out the embedded message "), std::string::npos) << run.err;
  EXPECT_EQ(ListTree(Path("att")), (Tree{"nested/", "nested/Level 1.eml"}));
  const std::string saved = ReadFile(Path("att/nested/Level 1.eml"));
  EXPECT_EQ(saved, Rfc822Parts(Msgview({"-f", "eml", "nested.msg"}).out).at(0));
  EXPECT_NE(saved.find("Subject: Level 8\n"), std::string::npos);
  EXPECT_EQ(saved.find("Subject: Level 9\n"), std::string::npos);
}

// The embedded renders of one message come out of one budget of 256,
// whichever attachment they are saved under, as in -f eml: the first
// attachment's file holds 255 messages of its 300, and the second is
// written without the one embedded in it. Each left out has its notice.
TEST_F(Attachments, EmbeddedMessagesShareOneBudgetPerMessage) {
  MessageBuilder first = SmallNote("First", "many");
  for (int i = 0; i < 300; ++i)
    first.AddAttachment(Embedded(SmallNote("n" + std::to_string(i), "")));
  MessageBuilder second = SmallNote("Second", "one");
  second.AddAttachment(Embedded(SmallNote("Last", "")));
  MessageBuilder message = SmallNote("Top", "two");
  message.AddAttachment(Embedded(first)).AddAttachment(Embedded(second));
  WriteMessage("budget.msg", message);

  const RunResult run = Msgview({"-q", "-v", "-a", "att", "budget.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListTree(Path("att")), (Tree{"budget/", "budget/First.eml", "budget/Second.eml"}));
  const std::string firstEml = ReadFile(Path("att/budget/First.eml"));
  EXPECT_EQ(Rfc822Parts(firstEml).size(), 255u);
  const std::string secondEml = ReadFile(Path("att/budget/Second.eml"));
  EXPECT_NE(secondEml.find("\nSubject: Second\n"), std::string::npos) << secondEml;
  EXPECT_EQ(Rfc822Parts(secondEml).size(), 0u);
  size_t leftOut = 0;
  for (size_t at = 0;
       (at = run.err.find(": more than 256 embedded messages", at)) != std::string::npos; ++at) {
    ++leftOut;
  }
  EXPECT_EQ(leftOut, 45u + 1u) << run.err;
  // -f eml spends the same budget the same way: its one part is the file.
  const std::vector<std::string> parts = Rfc822Parts(Msgview({"-f", "eml", "budget.msg"}).out);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], firstEml);
}

// The notices of one message are held to 1000 lines; one more line counts
// those past them.
TEST_F(Attachments, NoticesAreBoundedAndCounted) {
  MessageBuilder many = SmallNote("Many", "");
  for (int i = 0; i < 1300; ++i)
    many.AddAttachment(Embedded(SmallNote("n" + std::to_string(i), "")));
  MessageBuilder message = SmallNote("Top", "");
  message.AddAttachment(Embedded(many));
  WriteMessage("notices.msg", message);
  const RunResult run = Msgview({"-q", "-v", "-a", "att", "notices.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  size_t notices = 0;
  std::string last;
  for (size_t at = 0, end; at < run.err.size(); at = end + 1) {
    end = run.err.find('\n', at);
    if (end == std::string::npos) end = run.err.size();
    const std::string line = run.err.substr(at, end - at);
    if (line.starts_with("notices.msg: notice: ")) {
      ++notices;
      last = line;
    }
  }
  // 1 + 255 rendered of 1301; 1045 left out, 1000 of them shown.
  EXPECT_EQ(notices, 1001u) << run.err.substr(0, 2000);
  EXPECT_EQ(last, "notices.msg: notice: 45 more notices left out");
}

// What one message writes is bounded by what its file holds: each
// attachment is a part of the file of its own, written once. The cases that
// grow most: UTF-16 text of three-byte characters (quoted-printable, encoded
// words) inside an embedded message, at most 4.5 bytes for each stored; and
// file names, which its parts give twice, percent-encoded (RFC 2231), at
// most about 5.7 for each stored, twice. By-value data is written as stored.
TEST_F(Attachments, WhatOneMessageWritesIsBoundedByItsFile) {
  const std::string wide = "\xE4\xB8\x80";  // U+4E00
  struct Case {
    int nameCharacters;
    int attachments;
    uint64_t times;
  } cases[] = {{80, 20, 5}, {20000, 3, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nameCharacters);
    std::string name, body;
    for (int i = 0; i < c.nameCharacters; ++i) name += wide;
    for (int i = 0; i < 2000; ++i) body += wide;
    MessageBuilder inner;
    inner.SetClass("IPM.Note")
        .AddUnicodeString(0x0037001F, body.substr(0, 600))
        .AddUnicodeString(0x1000001F, body);
    for (int i = 0; i < c.attachments; ++i) {
      MessageBuilder file;
      file.AddInt32(msgfixture::kAttachMethod, 1)
          .AddUnicodeString(kAttachUnicodeFilename, name + std::to_string(i) + ".txt")
          .AddBinary(msgfixture::kAttachData, std::string(100, 'b'));
      inner.AddAttachment(file);
    }
    MessageBuilder message = SmallNote("Outer", "one");
    message.AddAttachment(Embedded(inner))
        .AddAttachment(ByValue("data.bin", std::string(5000, 'd')));
    WriteMessage("bound.msg", message);
    std::filesystem::remove_all(Path("att"));
    const RunResult run = Msgview({"-q", "-a", "att", "bound.msg"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    uint64_t written = 0;
    for (const std::string &entry : ListTree(Path("att"))) {
      if (!entry.ends_with("/")) written += ReadFile(Path("att/" + entry)).size();
    }
    const uint64_t file = ReadFile(Path("bound.msg")).size();
    EXPECT_GT(written, file) << "the case grows";
    EXPECT_LE(written, c.times * file) << written << " bytes from a file of " << file;
  }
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

// An embedded message that does not render (one of its streams is damaged)
// or has no property stream is named on its own line, its .eml not left
// behind; the other attachments are saved.
TEST_F(Attachments, DamagedEmbeddedMessageIsNamedAndTheRestSaved) {
  const std::string longBody(9000, 'b');  // in ordinary sectors, so its chain can loop
  MessageBuilder hollow = SmallNote("Hollow", "gone");
  hollow.OmitPropertyStream();
  MessageBuilder message = SmallNote("Outer", "short");
  message.AddAttachment(ByValue("first.txt", "first"))
      .AddAttachment(Embedded(SmallNote("Broken", longBody)))
      .AddAttachment(Embedded(hollow))
      .AddAttachment(Embedded(SmallNote("Whole", "fine")));
  WriteMessage("in/m.msg", message);
  cfbdamage::CfbImage image(ReadFile(Path("in/m.msg")));
  int looped = 0;
  for (const int entry : image.FindEntries("__substg1.0_1000001E")) {
    if (image.StreamSize(entry) != longBody.size() + 1) continue;
    image.LoopChain(image.StartSector(entry), 1);
    ++looped;
  }
  ASSERT_EQ(looped, 1);
  WriteBytes("in/m.msg", image.bytes());

  for (const char *storage : {"cfb", "gsf"}) {
    SCOPED_TRACE(storage);
    const std::string out = std::string("att-") + storage;
    const RunResult run = Msgview({"-q", "--storage", storage, "-a", out, "in/m.msg"});
    EXPECT_EQ(run.exitCode, 1);
    // Our reader refuses the looped chain when the stream opens; libgsf reads
    // up to the loop.
    const std::string broken = std::string(storage) == "cfb"
                                   ? "stream \"__substg1.0_1000001E\": FAT chain loops at sector "
                                   : "cannot read stream __substg1.0_1000001E)\n";
    EXPECT_NE(run.err.find("in/m.msg: attachment \"Broken\": damaged (" + broken),
              std::string::npos)
        << run.err;
    // The filter gives no storage for a message without its property stream.
    EXPECT_NE(run.err.find("in/m.msg: attachment \"Hollow\": damaged: its data is missing\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(ListTree(Path(out)), (Tree{"in/", "in/m/", "in/m/Whole.eml", "in/m/first.txt"}));
  }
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
