// Fault injection for --attachments: the storage under the saver fails its
// k-th open, fails its k-th read, ends a stream early at its k-th read, or
// delivers half of what its k-th read asked for, for every k of a clean run.
// Whatever strikes, each attachment is either saved with exactly its bytes or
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

#include "attachments/saver.h"
#include "msgfixture/builder.h"
#include "msgview/attachments.h"
#include "temp_registry.h"

#ifndef MSGFILTER_LIBRARY
#error "MSGFILTER_LIBRARY must name the built filter"
#endif

namespace {

namespace fs = std::filesystem;
using msgview::Error;
using msgview::Storage;
using msgview::Stream;

enum class Strike { kFailOpen, kFailRead, kEndEarly, kShortHalf };

const char *StrikeName(Strike strike) {
  switch (strike) {
    case Strike::kFailOpen:
      return "fail_open";
    case Strike::kFailRead:
      return "fail_read";
    case Strike::kEndEarly:
      return "end_early";
    case Strike::kShortHalf:
      return "short_half";
  }
  return "?";
}

// What the saver's calls met: opens and reads counted from 1.
struct Counter {
  Strike strike = Strike::kFailOpen;
  int k = 0;  // 0: nothing strikes
  int opens = 0;
  int reads = 0;
  bool struck = false;
};

class FaultyStream final : public Stream {
 public:
  FaultyStream(std::unique_ptr<Stream> inner, Counter &counter)
      : inner_(std::move(inner)), counter_(counter) {}
  bool Read(void *buffer, size_t size, size_t *count) override {
    const bool strike = ++counter_.reads == counter_.k && counter_.strike != Strike::kFailOpen;
    if (!strike) return inner_->Read(buffer, size, count);
    counter_.struck = true;
    switch (counter_.strike) {
      case Strike::kFailRead:
        *count = 0;
        return false;
      case Strike::kEndEarly:
        *count = 0;
        return true;
      default:
        return inner_->Read(buffer, size > 1 ? size / 2 : size, count);
    }
  }
  bool Seek(uint64_t offset) override { return inner_->Seek(offset); }
  uint64_t Tell() const override { return inner_->Tell(); }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<Stream> inner_;
  Counter &counter_;
};

class FaultyStorage final : public Storage {
 public:
  FaultyStorage(std::unique_ptr<Storage> inner, Counter &counter)
      : inner_(std::move(inner)), counter_(counter) {}
  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    return inner_->OpenStream(name, error);
  }
  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    return inner_->OpenStorage(name, error);
  }
  bool ListChildren(std::vector<msgview::StorageEntry> *children, Error *error) override {
    return inner_->ListChildren(children, error);
  }
  std::unique_ptr<Stream> OpenStreamAtPath(std::string_view path, Error *error) override {
    if (++counter_.opens == counter_.k && counter_.strike == Strike::kFailOpen) {
      counter_.struck = true;
      if (error != nullptr) *error = {msgview::ErrorKind::kDamaged, "injected"};
      return nullptr;
    }
    std::unique_ptr<Stream> stream = inner_->OpenStreamAtPath(path, error);
    if (stream == nullptr) return nullptr;
    return std::make_unique<FaultyStream>(std::move(stream), counter_);
  }

 private:
  std::unique_ptr<Storage> inner_;
  Counter &counter_;
};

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

class AttachmentFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Error error;
    filter_ = msgview::Filter::Load(MSGFILTER_LIBRARY, &error).release();
    ASSERT_NE(filter_, nullptr) << error;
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
    std::string writeError;
    ASSERT_TRUE(message.Write((root_ / "m.msg").string(), &writeError)) << writeError;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Saves the message's attachments into a fresh folder `out` with
  // `counter` under the storage.
  msgview::cli::SaveResult Save(const std::string &out, Counter &counter) {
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
    msgview::cli::SaveAttachments(message, "m", *folder, 0, msgview::cli::EmbeddedWriter(),
                                  &result);
    return result;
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
  const msgview::cli::SaveResult baseline = Save("clean", clean);
  ASSERT_TRUE(baseline.failures.empty()) << baseline.failures.front();
  ASSERT_EQ(baseline.saved, Fixture().size());
  ASSERT_EQ(clean.opens, 4);
  ASSERT_GT(clean.reads, 8);  // the large one takes several

  int run = 0;
  for (Strike strike :
       {Strike::kFailOpen, Strike::kFailRead, Strike::kEndEarly, Strike::kShortHalf}) {
    const int calls = strike == Strike::kFailOpen ? clean.opens : clean.reads;
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(StrikeName(strike)) + " at call " + std::to_string(k));
      Counter counter{strike, k};
      const std::string out = "out" + std::to_string(++run);
      const msgview::cli::SaveResult result = Save(out, counter);
      EXPECT_TRUE(counter.struck);
      std::map<std::string, std::string> files;
      for (const auto &entry : fs::recursive_directory_iterator(root_ / out)) {
        if (entry.is_regular_file())
          files[fs::relative(entry.path(), root_ / out).string()] = Read(entry.path());
      }
      size_t failed = 0;
      for (const Attached &a : Fixture()) {
        const auto file = files.find("m/" + a.name);
        bool named = false;
        for (const Error &failure : result.failures)
          named = named || Describe(failure).starts_with("attachment \"" + a.name + "\": damaged");
        if (file != files.end()) {
          EXPECT_EQ(file->second, a.bytes) << a.name;
          EXPECT_FALSE(named) << a.name;
          files.erase(file);
        } else {
          EXPECT_TRUE(named) << a.name << " is neither saved nor named";
          ++failed;
        }
      }
      // Nothing else: no temporary file, no partial one.
      EXPECT_EQ(files.size(), 0u) << files.begin()->first;
      EXPECT_EQ(result.failures.size(), failed);
      EXPECT_EQ(result.saved, Fixture().size() - failed);
      // A failed open always loses its attachment; half a read loses nothing.
      if (strike == Strike::kFailOpen) {
        EXPECT_EQ(failed, 1u);
      }
      if (strike == Strike::kShortHalf) {
        EXPECT_EQ(failed, 0u);
      }
    }
  }
}

}  // namespace
