// Fault injection for --attachments (faulty_storage.h): the storage under the saver (and each
// storage opened below it, as an embedded message's render opens its own)
// fails its k-th open, fails its k-th read, ends a stream early at its k-th
// read, or delivers half of what its k-th read asked for, for every k of a
// clean run. Whatever strikes, each attachment (an embedded message's .eml
// among them) is either saved with exactly the bytes of the clean run or
// named as damaged and absent; no temporary or partial file is left; and an
// attachment whose bytes all arrived (a short read delivers the rest later)
// is saved.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attachments/embedded_writer.h"
#include "attachments/saver.h"
#include "faulty_storage.h"
#include "msgfixture/builder.h"
#include "msgview/attachments.h"
#include "temp_registry.h"

namespace {

namespace fs = std::filesystem;
using faults::Counter;
using faults::FaultyStorage;
using faults::Strike;
using msgview::Error;

struct Attached {
  std::string name;
  std::string bytes;
};

// Small ones in the mini stream, a large one read in several pieces, an
// empty one.
const std::vector<Attached> &Fixture() {
  static const std::vector<Attached> attached = {
      {"a.txt", "alpha"},
      {"big.bin", std::string(150000, 'b')},
      {"empty.dat", ""},
      {"c.txt", std::string(3000, 'c')},
  };
  return attached;
}

// The embedded message after them, with a body read in several pieces and an
// attachment of its own: saved as "Forwarded.eml".
constexpr char kEmbeddedSubject[] = "Forwarded";
constexpr char kEmbeddedFile[] = "Forwarded.eml";

class AttachmentFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    filter_ = faults::LoadFilter();
    ASSERT_NE(filter_, nullptr);
    msgview::cli::temp_registry::Reserve(1);
  }
  static void TearDownTestSuite() {
    delete filter_;
    filter_ = nullptr;
  }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "attachment-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    msgfixture::MessageBuilder message;
    message.SetClass("IPM.Note").AddString(msgfixture::kSubject, "Faults");
    for (const Attached &a : Fixture()) {
      msgfixture::MessageBuilder attachment;
      attachment.AddInt32(msgfixture::kAttachMethod, 1)
          .AddString(msgfixture::kAttachLongFilename, a.name)
          .AddBinary(msgfixture::kAttachData, a.bytes);
      message.AddAttachment(attachment);
    }
    msgfixture::MessageBuilder inner;
    inner.SetClass("IPM.Note")
        .AddString(msgfixture::kSubject, kEmbeddedSubject)
        .AddString(msgfixture::kBody, std::string(9000, 'f'));
    msgfixture::MessageBuilder innerFile;
    innerFile.AddInt32(msgfixture::kAttachMethod, 1)
        .AddString(msgfixture::kAttachLongFilename, "inner.txt")
        .AddBinary(msgfixture::kAttachData, "inside");
    inner.AddAttachment(innerFile);
    msgfixture::MessageBuilder embedded;
    embedded.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
    message.AddAttachment(embedded);
    std::string writeError;
    ASSERT_TRUE(message.Write((root_ / "m.msg").string(), &writeError)) << writeError;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Saves the message's attachments into a fresh folder `out` with
  // `counter` under the storage; the embedded message's notices go to
  // *notices.
  msgview::cli::SaveResult Save(const std::string &out, Counter &counter,
                                msgview::Diagnostics *notices) {
    msgview::MessageAttachments message;
    Error error;
    Error damage;
    EXPECT_TRUE(msgview::ReadAttachments(*filter_, (root_ / "m.msg").string(),
                                         msgview::StorageKind::kCfb, &message, &error, &damage))
        << error;
    EXPECT_FALSE(damage.failed()) << damage;
    message.storage = std::make_unique<FaultyStorage>(std::move(message.storage), counter);
    std::unique_ptr<msgview::cli::OutputFolder> folder =
        msgview::cli::OutputFolder::Open((root_ / out).string(), &error);
    EXPECT_NE(folder, nullptr) << error;
    msgview::cli::SaveResult result;
    msgview::cli::SaveAttachments(message, "m", *folder, 0,
                                  msgview::cli::MakeEmlWriter(*filter_, {}, notices), &result);
    return result;
  }

  // Every file below `out`, by its path below it.
  std::map<std::string, std::string> Files(const std::string &out) const {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root_ / out)) {
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), root_ / out).string()] = Read(entry.path());
    }
    return files;
  }

  static std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static msgview::Filter *filter_;
  fs::path root_;
};

msgview::Filter *AttachmentFaults::filter_ = nullptr;

TEST_F(AttachmentFaults, EveryOpenAndReadStruckInTurn) {
  Counter clean;
  msgview::Diagnostics cleanDiagnostics;
  const msgview::cli::SaveResult baseline = Save("clean", clean, &cleanDiagnostics);
  ASSERT_TRUE(baseline.failures.empty()) << baseline.failures.front();
  const std::vector<std::string> cleanNotices = cleanDiagnostics.Notices();
  ASSERT_TRUE(cleanNotices.empty()) << cleanNotices.front();
  // The attachments as their lines name them, and their files.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const Attached &a : Fixture()) saved.emplace_back(a.name, "m/" + a.name);
  saved.emplace_back(kEmbeddedSubject, std::string("m/") + kEmbeddedFile);
  ASSERT_EQ(baseline.saved, saved.size());
  const std::map<std::string, std::string> expected = Files("clean");
  ASSERT_EQ(expected.size(), saved.size());
  EXPECT_EQ(expected.at("m/a.txt"), "alpha");
  // Four data streams, then the embedded message's own.
  ASSERT_GT(clean.opens, 8);
  ASSERT_GT(clean.reads, 16);  // the large ones take several

  int run = 0;
  faults::StrikeInTurn(clean, [&](Counter &counter) {
    const Strike strike = counter.strike;
    const std::string out = "out" + std::to_string(++run);
    msgview::Diagnostics diagnostics;
    const msgview::cli::SaveResult result = Save(out, counter, &diagnostics);
    const std::vector<std::string> notices = diagnostics.Notices();
    EXPECT_TRUE(counter.struck);
    std::map<std::string, std::string> files = Files(out);
    size_t failed = 0;
    for (const auto &[name, path] : saved) {
      const auto file = files.find(path);
      bool named = false;
      for (const Error &failure : result.failures)
        named = named || Describe(failure).starts_with("attachment \"" + name + "\": damaged");
      if (file != files.end()) {
        // The embedded message's own attachment may be left out of it, as
        // -f eml leaves it out: a notice says so.
        if (file->second != expected.at(path)) {
          EXPECT_EQ(path, std::string("m/") + kEmbeddedFile) << "differs";
          ASSERT_EQ(notices.size(), 1u) << path << " differs without a notice";
          EXPECT_TRUE(notices[0].starts_with("left out attachment ")) << notices[0];
        }
        EXPECT_FALSE(named) << name;
        files.erase(file);
      } else {
        EXPECT_TRUE(named) << name << " is neither saved nor named";
        ++failed;
      }
    }
    // Nothing else: no temporary file, no partial one.
    EXPECT_EQ(files.size(), 0u) << files.begin()->first;
    EXPECT_EQ(result.failures.size(), failed);
    EXPECT_EQ(result.saved, saved.size() - failed);
    // A failed open loses its attachment at most; half a read loses nothing.
    if (strike == Strike::kFailOpen) {
      EXPECT_LE(failed, 1u);
    }
    if (strike == Strike::kShortHalf) {
      EXPECT_EQ(failed, 0u);
    }
  });
}

}  // namespace
