// The bad-file matrix through msgview -f eml: a bad input gives its one
// line and exit status 1 and leaves nothing behind, not in an -o folder, not
// in a Maildir's new/ or tmp/, not on standard output, where an mbox holds
// whole messages only. A message damaged part-way (a body, an attachment's
// data or an embedded message whose stream turns out unreadable once the
// render began) fails the same way. The good messages of a batch are written
// exactly as they are alone.
#include <gtest/gtest.h>

#include <msgfixture/builder.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
using cfbdamage::CfbImage;
using msgfixture::MessageBuilder;

constexpr char kBodyStream[] = "__substg1.0_1000001E";
constexpr char kAttachDataStream[] = "__substg1.0_37010102";
constexpr char kMboxFrom[] = "From msgview Thu Jan  1 00:00:00 1970\n";

MessageBuilder FileAttachment(const std::string &name, const std::string &bytes) {
  MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, name)
      .AddBinary(msgfixture::kAttachData, bytes);
  return attachment;
}

// A note without a body: its last field is its last attachment, read only
// while the render ends.
MessageBuilder Bodiless() {
  MessageBuilder b;
  b.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann Smith")
      .AddString(msgfixture::kSubject, "Status");
  return b;
}

// A note with two attachments and an embedded note, whose body is `innerBody`.
MessageBuilder Rich(const std::string &innerBody) {
  MessageBuilder inner;
  inner.SetClass("IPM.Note")
      .AddString(msgfixture::kSubject, "Inner")
      .AddString(msgfixture::kBody, innerBody);
  MessageBuilder embedded;
  embedded.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
  MessageBuilder b = badfiles::Note();
  b.AddAttachment(FileAttachment("a.txt", "first"))
      .AddAttachment(FileAttachment("big.bin", std::string(20000, 'g')))
      .AddAttachment(embedded);
  return b;
}

// The first stream named `name` of `size` bytes has its FAT chain loop back
// to its start after its first sector; returns that sector.
uint32_t LoopStream(CfbImage &image, const std::string &name, uint64_t size) {
  for (const int entry : image.FindEntries(name)) {
    if (image.StreamSize(entry) != size) continue;
    const uint32_t start = image.StartSector(entry);
    image.LoopChain(start, 1);
    return start;
  }
  ADD_FAILURE() << "no stream " << name << " of " << size << " bytes";
  return 0;
}

std::string ChainLoop(const std::string &stream, uint32_t sector) {
  return "damaged compound file: stream \"" + stream + "\": FAT chain loops at sector " +
         std::to_string(sector);
}

class EmlBadFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new e2e::ScratchDir("eml-badfiles");
    const e2e::ScratchDir &ws = *dir_;
    std::vector<badfiles::GoodFile> goods;
    badfiles::WriteMatrix(ws, &goods, &bads_);
    for (const badfiles::GoodFile &good : goods) goods_.push_back(good.path);
    badfiles::Written(Rich("Inner body"), ws / "good/rich.msg");
    goods_.push_back("good/rich.msg");

    // Damaged once the render began: the body of an embedded message, the
    // data of an attachment. Both are found only by reading them.
    const std::string longBody(9000, 'x');
    {
      CfbImage image(badfiles::Written(Rich(longBody), ws / "scratch/embedded.msg"));
      const uint32_t sector = LoopStream(image, kBodyStream, longBody.size() + 1);  // and its 0
      e2e::WriteFile(ws / "bad/embedded-body-loop.msg", image.bytes());
      bads_.push_back({"bad/embedded-body-loop.msg",
                       ChainLoop(kBodyStream, sector) +
                           " (in the embedded message __attach_version1.0_#00000002/"
                           "__substg1.0_3701000D)"});
    }
    {
      MessageBuilder b = badfiles::Note();
      b.AddAttachment(FileAttachment("ok.txt", "fine"))
          .AddAttachment(FileAttachment("broken.bin", longBody));
      CfbImage image(badfiles::Written(b, ws / "scratch/attachment.msg"));
      const uint32_t sector = LoopStream(image, kAttachDataStream, longBody.size());
      e2e::WriteFile(ws / "bad/attachment-data-loop.msg", image.bytes());
      bads_.push_back({"bad/attachment-data-loop.msg", ChainLoop(kAttachDataStream, sector)});
    }
    // The same in a message without a body: the damaged attachment is the
    // last field, read while the render ends.
    {
      MessageBuilder inner;
      inner.SetClass("IPM.Note").AddString(msgfixture::kBody, longBody);
      MessageBuilder embedded;
      embedded.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
      MessageBuilder b = Bodiless();
      b.AddAttachment(embedded);
      CfbImage image(badfiles::Written(b, ws / "scratch/last-embedded.msg"));
      const uint32_t sector = LoopStream(image, kBodyStream, longBody.size() + 1);
      e2e::WriteFile(ws / "bad/last-embedded-body-loop.msg", image.bytes());
      bads_.push_back({"bad/last-embedded-body-loop.msg",
                       ChainLoop(kBodyStream, sector) +
                           " (in the embedded message __attach_version1.0_#00000000/"
                           "__substg1.0_3701000D)"});
      lastField_.push_back("bad/last-embedded-body-loop.msg");
    }
    {
      MessageBuilder b = Bodiless();
      b.AddAttachment(FileAttachment("broken.bin", longBody));
      CfbImage image(badfiles::Written(b, ws / "scratch/last-attachment.msg"));
      const uint32_t sector = LoopStream(image, kAttachDataStream, longBody.size());
      e2e::WriteFile(ws / "bad/last-attachment-data-loop.msg", image.bytes());
      bads_.push_back({"bad/last-attachment-data-loop.msg", ChainLoop(kAttachDataStream, sector)});
      lastField_.push_back("bad/last-attachment-data-loop.msg");
    }

    for (const std::string &good : goods_) {
      const e2e::Result r = Msgview({good});
      EXPECT_EQ(r.exitCode, 0) << good;
      EXPECT_EQ(r.err, "") << good;
      alone_[good] = r.out;
    }
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string Path(const std::string &relative) { return *dir_ / relative; }

  static e2e::Result Msgview(std::vector<std::string> args) {
    args.insert(args.begin(), {MSGVIEW_EXE, "-f", "eml"});
    return e2e::Run(args, dir_->path());
  }

  static void MakeMaildir(const std::string &path) {
    for (const char *sub : {"cur", "new", "tmp"}) {
      std::filesystem::create_directories(path + "/" + sub);
    }
  }

  static e2e::ScratchDir *dir_;
  static std::vector<std::string> goods_;
  static std::vector<BadFile> bads_;
  static std::vector<std::string> lastField_;        // the bad ones damaged in their last field
  static std::map<std::string, std::string> alone_;  // each good message's eml, alone
};

e2e::ScratchDir *EmlBadFiles::dir_ = nullptr;
std::vector<std::string> EmlBadFiles::goods_;
std::vector<BadFile> EmlBadFiles::bads_;
std::vector<std::string> EmlBadFiles::lastField_;
std::map<std::string, std::string> EmlBadFiles::alone_;

// What the good messages are, so that "written in full" below means it: the
// rich one carries both files and the embedded message.
TEST_F(EmlBadFiles, GoodMessagesAreWhole) {
  for (const std::string &good : goods_) {
    SCOPED_TRACE(good);
    EXPECT_NE(alone_[good].find("MIME-Version: 1.0\n"), std::string::npos);
  }
  const std::string &rich = alone_["good/rich.msg"];
  EXPECT_NE(rich.find("filename=\"a.txt\""), std::string::npos);
  EXPECT_NE(rich.find("filename=\"big.bin\""), std::string::npos);
  EXPECT_NE(rich.find("Content-Type: message/rfc822"), std::string::npos);
  EXPECT_NE(rich.find("Subject: Inner\n"), std::string::npos);
  EXPECT_NE(rich.find("Inner body"), std::string::npos);
}

// Each bad file alone, to standard output, into -o and into a Maildir: its
// one line, exit status 1, and nothing written anywhere.
TEST_F(EmlBadFiles, EachBadFileAloneLeavesNothing) {
  for (const BadFile &bad : bads_) {
    SCOPED_TRACE(bad.path);
    const std::string line = bad.Shown() + ": " + bad.line + "\n";
    const e2e::Result toStdout = Msgview({bad.path});
    EXPECT_EQ(toStdout.exitCode, 1);
    EXPECT_EQ(toStdout.err, line);
    EXPECT_EQ(toStdout.out, "");

    e2e::ScratchDir out("eml-badfiles-out");
    const e2e::Result written = Msgview({"-o", out.path(), bad.path});
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_EQ(written.err, line);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(e2e::ListFiles(out.path()), std::vector<std::string>{});

    e2e::ScratchDir maildir("eml-badfiles-maildir");
    MakeMaildir(maildir.path());
    const e2e::Result delivered = Msgview({"-o", maildir.path(), bad.path});
    EXPECT_EQ(delivered.exitCode, 1);
    EXPECT_EQ(delivered.err, line);
    EXPECT_EQ(e2e::ListFiles(maildir.path()), std::vector<std::string>{});
  }
}

// Everything in one batch, good and bad interleaved, four workers: the bad
// lines in input order, exit status 1, and every good message exactly as it
// is alone: as <name>.eml under -o, under a unique name in a Maildir's new/,
// and as the mbox on standard output, which holds nothing else.
TEST_F(EmlBadFiles, OneBatchWithGoodFiles) {
  std::vector<std::string> inputs;
  std::string expectedErr;
  std::string expectedMbox;
  for (size_t i = 0; i < bads_.size() || i < goods_.size(); ++i) {
    if (i < goods_.size()) {
      inputs.push_back(goods_[i]);
      expectedMbox += std::string(expectedMbox.empty() ? "" : "\n") + kMboxFrom + alone_[goods_[i]];
    }
    if (i < bads_.size()) {
      inputs.push_back(bads_[i].path);
      expectedErr += bads_[i].Shown() + ": " + bads_[i].line + "\n";
    }
  }
  const auto run = [&](std::vector<std::string> options) {
    options.insert(options.begin(), {"-q", "-j", "4"});
    options.insert(options.end(), inputs.begin(), inputs.end());
    return Msgview(options);
  };

  const e2e::Result toStdout = run({});
  EXPECT_EQ(toStdout.exitCode, 1);
  EXPECT_EQ(toStdout.err, expectedErr);
  EXPECT_EQ(toStdout.out, expectedMbox);

  e2e::ScratchDir out("eml-badfiles-out");
  const e2e::Result written = run({"-o", out.path()});
  EXPECT_EQ(written.exitCode, 1);
  EXPECT_EQ(written.err, expectedErr);
  std::vector<std::string> expectedFiles;
  for (const std::string &good : goods_) {
    const std::string eml = good.substr(0, good.size() - 4) + ".eml";
    expectedFiles.push_back(eml);
    EXPECT_EQ(e2e::ReadFile(out / eml), alone_[good]) << eml;
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(e2e::ListFiles(out.path()), expectedFiles);

  e2e::ScratchDir maildir("eml-badfiles-maildir");
  MakeMaildir(maildir.path());
  const e2e::Result delivered = run({"-o", maildir.path()});
  EXPECT_EQ(delivered.exitCode, 1);
  EXPECT_EQ(delivered.err, expectedErr);
  std::vector<std::string> got;
  for (const std::string &file : e2e::ListFiles(maildir.path())) {
    EXPECT_EQ(file.rfind("new/", 0), 0u) << file;
    got.push_back(e2e::ReadFile(maildir / file));
  }
  std::vector<std::string> expected;
  expected.reserve(goods_.size());
  for (const std::string &good : goods_) expected.push_back(alone_[good]);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// Through libgsf the damage of a last field fails the message too, in one
// line naming the file, even with -q: libgsf's own warnings stay out of sight.
TEST_F(EmlBadFiles, DamageInTheLastFieldFailsThroughLibgsf) {
  ASSERT_EQ(lastField_.size(), 2u);
  for (const std::string &bad : lastField_) {
    SCOPED_TRACE(bad);
    const e2e::Result r = Msgview({"-q", "--storage", "gsf", bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(bad + ": damaged compound file: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
