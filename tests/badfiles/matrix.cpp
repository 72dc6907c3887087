/*
 * Builds sample messages with the fixture writer and saves them, whole or damaged, alongside the
 * output expected for each. Written() turns a builder into a file and its bytes, and CfbImage
 * patches those bytes where the damage has to fit the compound file's structure. WriteMatrix()
 * fills its two lists in step with the files and has to run before WriteTreeLoop(), which reads
 * the scratch copy it leaves. The two functions for shared storages and streams take no workspace
 * and hand back bytes.
 */
#include "matrix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cfb_image.h"

namespace badfiles {

using cfbdamage::CfbImage;
using msgfixture::MessageBuilder;

namespace {

constexpr char kBodyStream[] = "__substg1.0_1000001E";

}  // namespace

// A name with spaces, both quotes, UTF-8 and a byte that is not UTF-8.
const std::string kOddStem = "it's a \"quoted\" n\xC3\xA4me \xE9";

// Importance 2 is rendered as "High" and the body's CRLF as a plain LF, as kNoteText shows. The
// builder is returned by value, so callers can add attachments or a longer body without affecting
// other users.
MessageBuilder Note() {
  MessageBuilder b;
  b.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann Smith")
      .AddString(msgfixture::kDisplayCc, "Bob")
      .AddString(msgfixture::kSubject, "Status")
      .AddInt32(msgfixture::kImportance, 2)
      .AddString(msgfixture::kBody, "Line one\r\nLine two");
  return b;
}
const char kNoteText[] =
    "To:\tAnn Smith\nCc:\tBob\nSubject:\tStatus\nImportance:\tHigh\n\nLine one\nLine two\n";

// The 0x80000003 integer adds no line of its own to kAppointmentText, while 0x8208001E supplies
// the Location line.
MessageBuilder Appointment() {
  MessageBuilder b;
  b.SetClass("IPM.Appointment")
      .AddString(msgfixture::kSubject, "Review")
      .AddInt32(0x80000003u, 0xFFFFFFFFu)
      .AddString(0x8208001Eu, "Room 4")
      .AddString(msgfixture::kBody, "Agenda");
  return b;
}
const char kAppointmentText[] = "Subject:\tReview\nLocation:\tRoom 4\n\nAgenda\n";

// The subject comes out as the full name here, and with no body the text ends without a blank
// line.
MessageBuilder Contact() {
  MessageBuilder b;
  b.SetClass("IPM.Contact")
      .AddString(msgfixture::kSubject, "Ann Smith")
      .AddString(msgfixture::kTitle, "Engineer")
      .AddString(msgfixture::kBusinessPhone, "555 0101");
  return b;
}
const char kContactText[] =
    "Full name:\tAnn Smith\nJob title:\tEngineer\nBusiness phone:\t555 0101\n";

std::string Written(const MessageBuilder &builder, const std::string &path) {
  std::string error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // A failed write is reported but does not stop the function, which still goes on to read the
  // path.
  EXPECT_TRUE(builder.Write(path, &error)) << error;
  return e2e::ReadFile(path);
}

void WriteMatrix(const e2e::ScratchDir &ws, std::vector<GoodFile> *goods,
                 std::vector<BadFile> *bads) {
  auto good = [&](const std::string &path, const MessageBuilder &b, const std::string &text) {
    Written(b, ws / path);
    goods->push_back({path, text});
  };
  good("good/note.msg", Note(), kNoteText);
  good("good/appointment.msg", Appointment(), kAppointmentText);
  good("good/contact.msg", Contact(), kContactText);
  good("good/" + kOddStem + ".msg", Note(), kNoteText);

  // Leaves partial and shownPath empty. The cases that need them set them through bads->back(), so
  // that must directly follow the push.
  auto bad = [&](const std::string &path, const std::string &bytes, const std::string &line) {
    e2e::WriteFile(ws / path, bytes);
    bads->push_back({path, line});
  };
  const std::string note = Written(Note(), ws / "scratch/note.msg");

  bad("bad/empty.msg", "", "empty file");
  // The fixed seed gives the same bytes on every run, and the byte order mark line below depends
  // on them: the mark sits at header offset 28, which is noise[20] and noise[21] after the 8
  // signature bytes.
  std::mt19937 random(5);
  std::string noise(4096, '\0');
  for (char &c : noise) c = static_cast<char>(random());
  // Keeps the noise from starting with the compound file signature by chance.
  noise[0] = 'x';
  bad("bad/random.msg", noise, "not a compound file");
  bad("bad/signature-then-noise.msg", note.substr(0, 8) + noise,
      "damaged compound file: byte order mark is 0x0000E7B5");

  // Cut at many offsets: inside the signature, inside the header, at the
  // end of the header, inside the directory, inside the streams. The note
  // is six 512-byte sectors after the header: FAT, mini FAT, directory (two
  // sectors), mini stream.
  EXPECT_EQ(note.size(), 3072u);
  const std::string noDirectory = "damaged compound file: no directory at sector 2";
  const std::string cutTree =
      "damaged compound file: no child \"__properties_version1.0\" in a directory tree that "
      "links to entry 5, outside the directory";
  // Sector n starts at (n + 1) * 512, so directory sector 2 starts at 1536 and the cuts at 512,
  // 1000 and 1536 hold none of it. The expected lines are tied to the layout of Note(), so
  // changing that message can change them.
  const std::pair<size_t, std::string> cuts[] = {
      {4, "not a compound file"},
      {8, "damaged compound file: file ends inside the header"},
      {100, "damaged compound file: file ends inside the header"},
      {511, "damaged compound file: file ends inside the header"},
      {512, noDirectory},
      {1000, noDirectory},
      {1536, noDirectory},
      {2048, cutTree},
      {2560, cutTree},
  };
  for (const auto &[cut, line] : cuts) {
    bad("bad/cut-" + std::to_string(cut) + ".msg", note.substr(0, cut), line);
  }

  {
    // The directory's sector chain leads back to its first sector.
    CfbImage image(note);
    const uint32_t start = image.firstDirectorySector();
    image.LoopChain(start);
    bad("bad/directory-chain-loop.msg", image.bytes(),
        "damaged compound file: directory chain loops at sector " + std::to_string(start));
  }
  {
    // A body big enough for ordinary sectors, whose chain loops back to its
    // start halfway through.
    MessageBuilder longBody = Note();
    // Streams of 4096 bytes or more live in ordinary sectors. 9000 bytes need 18 sectors of 512,
    // so the loop is placed at about the ninth.
    longBody.AddString(msgfixture::kBody, std::string(9000, 'x'));
    CfbImage image(Written(longBody, ws / "scratch/long.msg"));
    const uint32_t start = image.StartSector(image.FindEntry(kBodyStream));
    image.LoopChain(start, image.Chain(start).size() / 2);
    bad("bad/stream-chain-loop.msg", image.bytes(),
        "damaged compound file: stream \"" + std::string(kBodyStream) +
            "\": FAT chain loops at sector " + std::to_string(start));
    // The fields ahead of the body are already printed when the loop is met, so they remain on
    // standard output.
    bads->back().partial = "To:\tAnn Smith\nCc:\tBob\nSubject:\tStatus\nImportance:\tHigh\n";
  }
  {
    MessageBuilder b = Note();
    b.OmitPropertyStream();
    Written(b, ws / "bad/no-property-stream.msg");
    bads->push_back({"bad/no-property-stream.msg", "not an Outlook message (no property stream)"});
  }
  std::filesystem::create_directories(ws / "bad/empty-folder/sub");
  e2e::WriteFile(ws / "bad/empty-folder/sub/readme.txt", "not a message");
  bads->push_back({"bad/empty-folder", "is a directory with no .msg or .oft files"});

  // An unreadable file. Root reads through any permission bits, so for root
  // the file is a link to /proc/self/mem, whose first page no process can
  // read.
  if (geteuid() == 0) {
    // create_symlink throws if the link already exists, so the workspace has to be fresh.
    std::filesystem::create_symlink("/proc/self/mem", ws / "bad/unreadable.msg");
    bads->push_back({"bad/unreadable.msg", "Input/output error"});
  } else {
    e2e::WriteFile(ws / "bad/unreadable.msg", note);
    // Mode 0 denies reading even to the owner, yet the file can still be removed, since that
    // depends on the folder's permissions.
    chmod((ws / "bad/unreadable.msg").c_str(), 0);
    bads->push_back({"bad/unreadable.msg", "Permission denied"});
  }
  // Nothing is written for this entry; the absence of the file is the case.
  bads->push_back({"bad/missing.msg", "No such file or directory"});
  bad("bad/" + kOddStem + ".msg", "", "empty file");
  // The byte that is not UTF-8 is shown as \xHH.
  bads->back().shownPath = "bad/it's a \"quoted\" n\xC3\xA4me \\xe9.msg";
  // The newline and the escape character would split the error line or colour the terminal, so
  // both are expected in \xHH form.
  bad("bad/two\nlines\x1b[31m.msg", "", "empty file");
  bads->back().shownPath = "bad/two\\x0alines\\x1b[31m.msg";
}

namespace {

// A message written by the fixture writer, as bytes.
std::string Bytes(const MessageBuilder &builder) {
  const e2e::ScratchDir dir("badfiles-shared");
  return Written(builder, dir / "m.msg");
}

}  // namespace

// Each embedded message leads back to the root's children, so nesting has no natural end: with a
// count of 3 there are 3 messages one level down, 9 at the next and 27 after that.
std::string SharedStorageNote(int count) {
  MessageBuilder b = Note();
  for (int i = 0; i < count; ++i) {
    MessageBuilder inner;
    inner.SetClass("IPM.Note").AddString(msgfixture::kSubject, "Inner " + std::to_string(i));
    MessageBuilder attachment;
    attachment.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
    b.AddAttachment(attachment);
  }
  CfbImage image(Bytes(b));
  EXPECT_EQ(image.ShareRootTree(msgfixture::kEmbeddedMessageStorage), static_cast<size_t>(count));
  return image.bytes();
}

std::string SharedStreamNote(int count, size_t size) {
  MessageBuilder b = Note();
  for (int i = 0; i < count; ++i) {
    MessageBuilder attachment;
    attachment.AddInt32(msgfixture::kAttachMethod, 1)
        .AddString(msgfixture::kAttachLongFilename, "data" + std::to_string(i) + ".bin")
        .AddBinary(msgfixture::kAttachData, i == 0 ? std::string(size, 'd') : "x");
    b.AddAttachment(attachment);
  }
  CfbImage image(Bytes(b));
  // The first stream is included in the number returned. With a count of 3 and a size of 5000,
  // three attachments read as 15000 bytes from one stored copy.
  EXPECT_EQ(image.ShareFirstStream("__substg1.0_37010102"), static_cast<size_t>(count));
  return image.bytes();
}

std::string WriteTreeLoop(const e2e::ScratchDir &ws) {
  CfbImage image(e2e::ReadFile(ws / "scratch/note.msg"));
  // Entry 0 is the root storage, and its child is the top of the tree that lookups walk.
  const int top = static_cast<int>(image.Child(0));
  image.LoopDirectory(top);
  e2e::WriteFile(ws / "bad/directory-tree-loop.msg", image.bytes());
  return "bad/directory-tree-loop.msg";
}

}  // namespace badfiles
