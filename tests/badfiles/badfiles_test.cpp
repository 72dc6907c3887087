// The bad-file matrix, end to end through the real msgview binary: every kind
// of bad input gives its one exact line on standard error and exit status 1,
// writes nothing under -o, and leaves the good files of the same batch
// rendered in full.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <msgfixture/builder.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cfb_image.h"
#include "e2e.h"
#include "matrix.h"

#ifndef MSGVIEW_EXE
#error "MSGVIEW_EXE must name the msgview binary"
#endif

namespace {

using badfiles::BadFile;
using badfiles::GoodFile;
using badfiles::kNoteText;
using badfiles::Note;
using badfiles::Written;
using cfbdamage::CfbImage;
using msgfixture::MessageBuilder;

// The workspace: good files, bad files, and what each must give.
class BadFileMatrix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new e2e::ScratchDir("badfiles");
    badfiles::WriteMatrix(*dir_, &goods_, &bads_);
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string Path(const std::string &relative) { return *dir_ / relative; }

  // The note, with the entry where every lookup starts naming itself as its
  // right sibling: the tree loops on the way to the property stream.
  static std::string TreeLoop() { return badfiles::WriteTreeLoop(*dir_); }

  // The matrix holds the classic rendering's output.
  static e2e::Result Msgview(std::vector<std::string> args) {
    args.insert(args.begin(), {MSGVIEW_EXE, "--classic"});
    return e2e::Run(args, dir_->path());
  }

  static e2e::ScratchDir *dir_;
  static std::vector<GoodFile> goods_;
  static std::vector<BadFile> bads_;
};

e2e::ScratchDir *BadFileMatrix::dir_ = nullptr;
std::vector<GoodFile> BadFileMatrix::goods_;
std::vector<BadFile> BadFileMatrix::bads_;

TEST_F(BadFileMatrix, GoodFilesRenderExactly) {
  for (const GoodFile &good : goods_) {
    SCOPED_TRACE(good.path);
    const e2e::Result r = Msgview({good.path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, good.text);
    EXPECT_EQ(r.err, "");
  }
}

// Each bad file alone: its line, exit status 1, nothing on standard output,
// nothing written under -o.
TEST_F(BadFileMatrix, EachBadFileAlone) {
  for (const BadFile &bad : bads_) {
    SCOPED_TRACE(bad.path);
    const e2e::Result r = Msgview({bad.path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, bad.Shown() + ": " + bad.line + "\n");
    EXPECT_EQ(r.out, bad.partial);

    e2e::ScratchDir out("badfiles-out");
    const e2e::Result written = Msgview({"-q", "-o", out.path(), bad.path});
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_EQ(written.err, bad.Shown() + ": " + bad.line + "\n");
    EXPECT_EQ(e2e::ListFiles(out.path()), std::vector<std::string>{});
  }
}

// Through libgsf's reader (--storage gsf) the details are libgsf's own, but
// the kind of failure is the same, and so is its one line: libgsf's
// warnings stay out of sight without -v.
TEST_F(BadFileMatrix, EachBadFileAloneThroughLibgsf) {
  for (const BadFile &bad : bads_) {
    SCOPED_TRACE(bad.path);
    // libgsf follows the looping directory chain as far as the directory
    // goes and renders the note; see LibgsfReportsTheTreeLoopAndReadsUpToTheChainLoop.
    if (bad.path == "bad/directory-chain-loop.msg") continue;
    const std::string kind = bad.line.substr(0, bad.line.find(':'));
    e2e::ScratchDir out("badfiles-out");
    const e2e::Result r = Msgview({"--storage", "gsf", "-o", out.path(), bad.path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(bad.Shown() + ": " + kind, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(e2e::ListFiles(out.path()), std::vector<std::string>{});
  }
}

// With -v the same line comes first; anything after it is a detail line about
// the same file (or the note of which filter was loaded).
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST_F(BadFileMatrix, DetailsOnlyWhenVerbose) {
  size_t gsfDetails = 0;
  for (const BadFile &bad : bads_) {
    SCOPED_TRACE(bad.path);
    const e2e::Result r = Msgview({"-v", bad.path});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = Lines(r.err);
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind("msgview: filter ", 0) == 0) ++i;
    ASSERT_LT(i, lines.size());
    EXPECT_EQ(lines[i], bad.Shown() + ": " + bad.line);
    for (++i; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(bad.Shown() + ": ", 0), 0u) << lines[i];
    }

    // libgsf's warnings: after the line, each naming the file.
    if (bad.path == "bad/directory-chain-loop.msg") continue;  // see EachBadFileAloneThroughLibgsf
    const e2e::Result g = Msgview({"-v", "--storage", "gsf", bad.path});
    const std::vector<std::string> gsf = Lines(g.err);
    i = 0;
    while (i < gsf.size() && gsf[i].rfind("msgview: filter ", 0) == 0) ++i;
    ASSERT_LT(i, gsf.size());
    EXPECT_EQ(gsf[i].rfind(bad.Shown() + ": " + bad.line.substr(0, bad.line.find(':')), 0), 0u);
    for (++i; i < gsf.size(); ++i, ++gsfDetails) {
      EXPECT_EQ(gsf[i].rfind(bad.Shown() + ": ", 0), 0u) << gsf[i];
    }
  }
  // The cut files and the noise behind a signature make libgsf warn.
  EXPECT_GT(gsfDetails, 0u);
}

// A loop in the directory tree ends the file's render cleanly: one line,
// exit status 1, nothing written.
TEST_F(BadFileMatrix, DirectoryTreeLoopFailsCleanly) {
  const std::string path = TreeLoop();
  e2e::ScratchDir out("badfiles-out");
  const e2e::Result r = Msgview({"-o", out.path(), path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind(path + ": ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(e2e::ListFiles(out.path()), std::vector<std::string>{});
}

// What a person should see for a directory tree that loops on the way to the
// property stream: the file is damaged, not "no property stream".
TEST_F(BadFileMatrix, TreeLoopIsReportedAsDamage) {
  const std::string tree = TreeLoop();
  const e2e::Result r = Msgview({tree});
  EXPECT_EQ(r.exitCode, 1);
  const std::string line = tree +
                           ": damaged compound file: no child \"__properties_version1.0\" in a "
                           "directory tree that loops back to entry ";
  EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Through libgsf's reader the tree loop is damage too. The looping directory
// chain is a difference between the readers: libgsf stops at the loop with a
// warning that the file is invalid, having read every entry the directory
// holds, and renders the note whole (exit status 0; the warning, naming the
// file, shows with -v). Our
// reader, the default, refuses the file (EachBadFileAlone).
TEST_F(BadFileMatrix, LibgsfReportsTheTreeLoopAndReadsUpToTheChainLoop) {
  const std::string tree = TreeLoop();
  const e2e::Result treeRun = Msgview({"--storage", "gsf", tree});
  EXPECT_EQ(treeRun.exitCode, 1);
  EXPECT_EQ(treeRun.err.rfind(tree + ": damaged compound file: ", 0), 0u) << treeRun.err;
  EXPECT_EQ(treeRun.out, "");

  const std::string chain = "bad/directory-chain-loop.msg";
  const e2e::Result r = Msgview({"--storage", "gsf", chain});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Msgview({"good/note.msg"}).out);
  const e2e::Result v = Msgview({"-v", "--storage", "gsf", chain});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_NE(v.err.find("\n" + chain + ": libgsf:msole: This OLE2 file is invalid."),
            std::string::npos)
      << v.err;
}

// A folder walk takes regular files only: a FIFO named like a message has no
// data until someone writes to it, and opening it for reading would wait for
// that writer forever. It is named as a failure and the rest renders.
// Sharing in a damaged directory: 200 embedded messages whose storages all
// hold the root's children (a graph: each embedded message is the whole
// note again, and every one of its attachments too), and 200 by-value
// attachments whose data streams all hold one stream's sectors. Each is
// damage, named by its one line in every form and through either reader; it
// costs no more than the note does, and writes no copy of shared data.
TEST_F(BadFileMatrix, SharingInTheDirectoryIsDamage) {
  const std::string storageNote = badfiles::SharedStorageNote(200);
  const std::string streamNote = badfiles::SharedStreamNote(200, 100000);
  e2e::WriteFile(Path("shared/storage.msg"), storageNote);
  e2e::WriteFile(Path("shared/stream.msg"), streamNote);
  const std::string rootTop = std::to_string(CfbImage(storageNote).Child(0));
  CfbImage streamImage(streamNote);
  const std::string dataStart =
      std::to_string(streamImage.StartSector(streamImage.FindEntry("__substg1.0_37010102")));
  struct Shape {
    std::string path;
    std::string line;
    size_t fileSize;
  } shapes[] = {
      {"shared/storage.msg",
       "damaged compound file: storage \"__substg1.0_3701000D\": directory tree reaches entry " +
           rootTop + ", which lies in the root's tree",
       storageNote.size()},
      {"shared/stream.msg",
       "damaged compound file: stream \"__substg1.0_37010102\": FAT chain reaches sector " +
           dataStart + ", which another stream holds",
       streamNote.size()},
  };
  for (const Shape &shape : shapes) {
    for (const char *storage : {"cfb", "gsf"}) {
      for (const std::vector<std::string> &form : std::vector<std::vector<std::string>>{
               {"-f", "text"}, {"-f", "json"}, {"-f", "eml"}, {"-a", "shared-out"}}) {
        SCOPED_TRACE(shape.path + " " + storage + " " + form[1]);
        std::vector<std::string> args = {MSGVIEW_EXE, "--storage", storage};
        args.insert(args.end(), form.begin(), form.end());
        args.push_back(shape.path);
        const e2e::Result r = e2e::Run(args, dir_->path(), 60);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), shape.path + ": " + shape.line);
        EXPECT_LE(r.out.size(), shape.fileSize);
        if (form[1] == "eml") {
          EXPECT_EQ(r.out, "");
        }
      }
      // What --attachments wrote: through our reader the first data stream
      // (its one copy) and nothing else; libgsf's guard refuses the file.
      const std::vector<std::string> written = e2e::ListFiles(Path("shared-out"));
      uint64_t bytes = 0;
      for (const std::string &file : written)
        bytes += e2e::ReadFile(Path("shared-out/" + file)).size();
      EXPECT_LE(bytes, shape.fileSize);
      if (shape.path == "shared/stream.msg" && std::string(storage) == "cfb") {
        EXPECT_EQ(written, std::vector<std::string>{"shared/stream/data0.bin"});
        EXPECT_EQ(bytes, 100000u);
      } else {
        EXPECT_EQ(written, std::vector<std::string>{});
      }
      std::filesystem::remove_all(Path("shared-out"));
    }
  }
}

TEST_F(BadFileMatrix, FifoInAFolderDoesNotHang) {
  std::filesystem::create_directories(Path("fifo"));
  ASSERT_EQ(mkfifo(Path("fifo/waits.msg").c_str(), 0644), 0);
  std::filesystem::copy_file(Path("good/note.msg"), Path("fifo/note.msg"));
  const e2e::Result r = e2e::Run({MSGVIEW_EXE, "-q", "fifo"}, dir_->path(), 20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fifo/waits.msg: not a regular file\n");
  EXPECT_NE(r.out.find(kNoteText), std::string::npos) << r.out;
  std::filesystem::remove_all(Path("fifo"));
}

// A named pipe given by name, as an operand or in a --files-from list, is
// opened without waiting for a writer: with none it fails at once and the
// rest of the batch renders (through either reader).
TEST_F(BadFileMatrix, FifoWithoutAWriterFailsAtOnce) {
  std::filesystem::create_directories(Path("pipes"));
  ASSERT_EQ(mkfifo(Path("pipes/operand.msg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(Path("pipes/listed.msg").c_str(), 0644), 0);
  e2e::WriteFile(Path("pipes/list"), "good/note.msg\npipes/listed.msg\ngood/note.msg\n");
  for (const char *storage : {"cfb", "gsf"}) {
    SCOPED_TRACE(storage);
    const auto start = std::chrono::steady_clock::now();
    const e2e::Result r = e2e::Run({MSGVIEW_EXE, "-q", "-j", "1", "--storage", storage,
                                    "pipes/operand.msg", "--files-from", "pipes/list"},
                                   dir_->path(), 20);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(took.count(), 10.0);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "pipes/operand.msg: no writer on the pipe\n"
              "pipes/listed.msg: no writer on the pipe\n");
    const std::string note = Msgview({"good/note.msg"}).out;
    EXPECT_EQ(r.out, "==> good/note.msg <==\n" + note + "\n==> good/note.msg <==\n" + note);
  }
  std::filesystem::remove_all(Path("pipes"));
}

// A pipe with a writer is read as before: a shell's <(...), and a named
// pipe whose writer starts in the background just before msgview.
TEST_F(BadFileMatrix, PipeWithAWriterIsRead) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs /bin/bash";
  const std::string note = Msgview({"good/note.msg"}).out;
  std::filesystem::create_directories(Path("pipes"));
  ASSERT_EQ(mkfifo(Path("pipes/named.msg").c_str(), 0644), 0);
  for (const char *storage : {"cfb", "gsf"}) {
    SCOPED_TRACE(storage);
    const e2e::Result substituted =
        e2e::Run({"/bin/bash", "-c", "exec \"$0\" --classic --storage $1 <(cat good/note.msg)",
                  MSGVIEW_EXE, storage},
                 dir_->path(), 20);
    EXPECT_FALSE(substituted.timedOut);
    EXPECT_EQ(substituted.exitCode, 0) << substituted.err;
    EXPECT_EQ(substituted.out, note);
    const e2e::Result named = e2e::Run(
        {"/bin/bash", "-c",
         "cat good/note.msg > pipes/named.msg & \"$0\" --classic --storage $1 pipes/named.msg",
         MSGVIEW_EXE, storage},
        dir_->path(), 20);
    EXPECT_FALSE(named.timedOut);
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, note);
  }
  std::filesystem::remove_all(Path("pipes"));
}

// A link named like a message in a walked folder that leads nowhere (its
// target missing, or links in a loop) is named with its reason; a link to a
// message is followed, and a link to a folder is not.
TEST_F(BadFileMatrix, LinksThatLeadNowhereAreNamed) {
  std::filesystem::create_directories(Path("links/folder"));
  std::filesystem::copy_file(Path("good/note.msg"), Path("links/folder/inside.msg"));
  std::filesystem::create_symlink("gone.msg", Path("links/dangling.msg"));
  std::filesystem::create_symlink("loop-b.msg", Path("links/loop-a.msg"));
  std::filesystem::create_symlink("loop-a.msg", Path("links/loop-b.msg"));
  std::filesystem::create_symlink("../good/note.msg", Path("links/note.msg"));
  std::filesystem::create_symlink("folder", Path("links/linked-folder"));
  std::filesystem::create_symlink("gone", Path("links/dangling-other"));
  const e2e::Result r = Msgview({"-q", "links"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "links/dangling.msg: broken symbolic link\n"
            "links/loop-a.msg: Too many levels of symbolic links\n"
            "links/loop-b.msg: Too many levels of symbolic links\n");
  const std::string note = Msgview({"good/note.msg"}).out;
  EXPECT_EQ(r.out,
            "==> links/folder/inside.msg <==\n" + note + "\n==> links/note.msg <==\n" + note);
  std::filesystem::remove_all(Path("links"));
}

// A link to an endless device, named like a message, in a folder: it is
// named as a failure without being read, and the batch goes on. Run with a
// capped address space where the build allows it, so that reading it whole
// would show.
TEST_F(BadFileMatrix, EndlessDeviceEndsWithAnError) {
  std::filesystem::create_directories(Path("device"));
  std::filesystem::create_symlink("/dev/zero", Path("device/endless.msg"));
  std::filesystem::copy_file(Path("good/note.msg"), Path("device/note.msg"));
#if defined(__SANITIZE_ADDRESS__)
  const long capMiB = 0;  // the sanitizer's shadow memory needs the room
#else
  const long capMiB = 2048;
#endif
  const e2e::Result r = e2e::Run({MSGVIEW_EXE, "-q", "device"}, dir_->path(), 60, capMiB);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("device/endless.msg: ", 0), 0u) << r.err;
  EXPECT_NE(r.out.find(kNoteText), std::string::npos) << r.out;
  std::filesystem::remove_all(Path("device"));
}

// Everything in one batch, good and bad interleaved, four workers: the bad
// lines in input order, exit status 1, and under -o exactly the good files,
// each in full.
TEST_F(BadFileMatrix, OneBatchWithGoodFiles) {
  std::vector<std::string> args = {"-q", "-j", "4", "-o", "out"};
  std::string expectedErr;
  for (size_t i = 0; i < bads_.size() || i < goods_.size(); ++i) {
    if (i < goods_.size()) args.push_back(goods_[i].path);
    if (i < bads_.size()) {
      args.push_back(bads_[i].path);
      expectedErr += bads_[i].Shown() + ": " + bads_[i].line + "\n";
    }
  }
  const e2e::Result r = Msgview(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, expectedErr);
  EXPECT_EQ(r.out, "");

  std::vector<std::string> expectedFiles;
  for (const GoodFile &good : goods_) {
    const std::string txt = good.path.substr(0, good.path.size() - 4) + ".txt";
    expectedFiles.push_back(txt);
    EXPECT_EQ(e2e::ReadFile(Path("out/" + txt)), good.text) << txt;
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(e2e::ListFiles(Path("out")), expectedFiles);
  std::filesystem::remove_all(Path("out"));

  // The same batch to standard output: every good message in full, in order.
  args.erase(args.begin() + 3, args.begin() + 5);
  const e2e::Result toStdout = Msgview(args);
  EXPECT_EQ(toStdout.exitCode, 1);
  EXPECT_EQ(toStdout.err, expectedErr);
  for (const GoodFile &good : goods_) {
    EXPECT_NE(toStdout.out.find("==> " + good.path + " <==\n" + good.text), std::string::npos)
        << good.path;
  }
}

// --attachments over the matrix. Messages with attachments: two good ones
// (the second with an embedded message, saved as its .eml), and one whose
// second attachment's data stream is damaged and whose embedded message's
// body is.
struct AttachmentMessage {
  std::string path;
  std::vector<std::pair<std::string, std::string>> saved;  // file below its folder, bytes
  std::vector<std::string> lines;                          // its error lines, without the path
};

// Bytes of a saved .eml that are not known before the run: the file must be
// the body of a message/rfc822 part of the message's -f eml.
constexpr char kRenderedEml[] = "(the rfc822 part)";

MessageBuilder EmbeddedNote(const std::string &subject, const std::string &body) {
  MessageBuilder inner;
  inner.SetClass("IPM.Note")
      .AddString(msgfixture::kSubject, subject)
      .AddString(msgfixture::kBody, body);
  MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
  return attachment;
}

MessageBuilder WithFiles(const std::vector<std::pair<std::string, std::string>> &files) {
  MessageBuilder b = Note();
  for (const auto &[name, bytes] : files) {
    MessageBuilder attachment;
    attachment.AddInt32(msgfixture::kAttachMethod, 1)
        .AddString(msgfixture::kAttachLongFilename, name)
        .AddBinary(msgfixture::kAttachData, bytes);
    b.AddAttachment(attachment);
  }
  return b;
}

// Writes them below `root`.
std::vector<AttachmentMessage> WriteAttachmentMessages(const std::string &root) {
  std::vector<AttachmentMessage> messages;
  const std::string big(20000, 'g');
  Written(WithFiles({{"a.txt", "first"}, {"big.bin", big}}), root + "/att/one.msg");
  messages.push_back({"att/one.msg", {{"a.txt", "first"}, {"big.bin", big}}, {}});
  MessageBuilder two = WithFiles({{"x/../y.txt", "why"}});
  two.AddAttachment(EmbeddedNote("Re: y", "inner"));
  Written(two, root + "/att/two.msg");
  messages.push_back({"att/two.msg", {{"Re_ y.eml", kRenderedEml}, {"x_.._y.txt", "why"}}, {}});

  // The damaged one's broken.bin: its chain loops back to its start after its
  // second sector: our reader refuses it, libgsf reads up to the loop.
  // Its embedded message's body the same way.
  const std::string broken(9000, 'x');
  const std::string cutBody(7000, 'c');
  MessageBuilder damaged =
      WithFiles({{"ok.txt", "fine"}, {"broken.bin", broken}, {"z.txt", "zed"}});
  damaged.AddAttachment(EmbeddedNote("Cut", cutBody));
  CfbImage image(Written(damaged, root + "/att/damaged.msg"));
  uint32_t start = 0;
  for (const int entry : image.FindEntries("__substg1.0_37010102")) {
    if (image.StreamSize(entry) != broken.size()) continue;
    start = image.StartSector(entry);
    image.LoopChain(start, 1);
  }
  uint32_t bodyStart = 0;
  for (const int entry : image.FindEntries("__substg1.0_1000001E")) {
    if (image.StreamSize(entry) != cutBody.size() + 1) continue;
    bodyStart = image.StartSector(entry);
    image.LoopChain(bodyStart, 1);
  }
  e2e::WriteFile(root + "/att/damaged.msg", image.bytes());
  messages.push_back({"att/damaged.msg",
                      {{"ok.txt", "fine"}, {"z.txt", "zed"}},
                      {"damaged compound file: stream \"__substg1.0_37010102\": FAT chain loops "
                       "at sector " +
                           std::to_string(start),
                       "attachment \"broken.bin\": damaged: its data is missing",
                       "attachment \"Cut\": damaged (stream \"__substg1.0_1000001E\": FAT chain "
                       "loops at sector " +
                           std::to_string(bodyStart) + ")"}});
  return messages;
}

// Each bad file alone with --attachments: its one line, exit status 1, and
// nothing in the folder.
TEST_F(BadFileMatrix, EachBadFileAloneWritesNoAttachments) {
  for (const BadFile &bad : bads_) {
    SCOPED_TRACE(bad.path);
    e2e::ScratchDir out("badfiles-att");
    const e2e::Result r = Msgview({"-q", "--attachments", out.path(), bad.path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, bad.Shown() + ": " + bad.line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(e2e::ListFiles(out.path()), std::vector<std::string>{});
  }
}

// Everything in one batch with --attachments, four workers: the lines of the
// bad files and of the damaged attachment in input order, exit status 1, and
// exactly the good attachments, each in full: nothing half-done is left.
TEST_F(BadFileMatrix, OneBatchWithAttachments) {
  const std::vector<AttachmentMessage> messages = WriteAttachmentMessages(dir_->path());
  for (const char *storage : {"cfb", "gsf"}) {
    SCOPED_TRACE(storage);
    std::vector<std::string> args = {"-q", "-j", "4", "--storage", storage, "-a", "att-out"};
    std::string expectedErr;
    std::vector<std::string> expectedFiles;
    for (size_t i = 0; i < bads_.size() || i < messages.size() || i < goods_.size(); ++i) {
      if (i < goods_.size()) args.push_back(goods_[i].path);
      if (i < messages.size()) {
        const AttachmentMessage &m = messages[i];
        args.push_back(m.path);
        for (const auto &[name, bytes] : m.saved)
          expectedFiles.push_back(m.path.substr(0, m.path.size() - 4) + "/" + name);
        if (std::string(storage) == "cfb") {
          for (const std::string &line : m.lines) expectedErr += m.path + ": " + line + "\n";
        }
      }
      // libgsf's lines for the bad files are its own; the cfb run checks them.
      if (i < bads_.size() && std::string(storage) == "cfb") {
        args.push_back(bads_[i].path);
        expectedErr += bads_[i].Shown() + ": " + bads_[i].line + "\n";
      }
    }
    const e2e::Result r = Msgview(args);
    EXPECT_EQ(r.exitCode, 1);
    if (std::string(storage) == "cfb") {
      EXPECT_EQ(r.err, expectedErr);
    } else {
      EXPECT_NE(r.err.find("att/damaged.msg: attachment \"broken.bin\": damaged"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("att/damaged.msg: attachment \"Cut\": damaged"), std::string::npos)
          << r.err;
    }
    EXPECT_EQ(r.out, "");
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(e2e::ListFiles(Path("att-out")), expectedFiles);
    for (const AttachmentMessage &m : messages) {
      for (const auto &[name, bytes] : m.saved) {
        const std::string file = "att-out/" + m.path.substr(0, m.path.size() - 4) + "/" + name;
        if (bytes != kRenderedEml) {
          EXPECT_EQ(e2e::ReadFile(Path(file)), bytes) << file;
          continue;
        }
        // As the message's -f eml holds it (the matrix's runs are --classic).
        const std::string eml = e2e::ReadFile(Path(file));
        const std::string parent = e2e::Run({MSGVIEW_EXE, "-f", "eml", m.path}, dir_->path()).out;
        EXPECT_NE(parent.find("\n\n" + eml + "\n--"), std::string::npos) << file << "\n" << parent;
        EXPECT_TRUE(eml.starts_with("Subject: Re: y\n")) << eml;
      }
    }
    std::filesystem::remove_all(Path("att-out"));
  }
}

}  // namespace
