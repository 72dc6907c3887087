// The host's storage over our own compound-file reader, against libgsf's
// storage as the oracle: the same streams with the same bytes through the
// same interface, the same answers for files that cannot be used, and the
// reader's own ways: large files mapped and their pages given back, streams
// that outlive their storage, pipes, streams whose data is out of reach.
#include <cfb/reader.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../viewer/support.h"
#include "msgfixture/builder.h"
#include "msgview/storage.h"

namespace {

using msgview::ErrorKind;
using msgview::OpenCfbStorage;
using msgview::OpenGsfStorage;
using msgview::Storage;
using msgview::Stream;
using viewertest::TempDir;

std::string Pattern(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7) >> 3);
  return bytes;
}

// The whole stream in blocks of `block` bytes, as the filter reads it.
std::string ReadAll(Stream &stream, std::size_t block = 2048) {
  std::string out;
  std::vector<char> buffer(block);
  std::size_t count = 0;
  while (stream.Read(buffer.data(), block, &count) && count != 0) out.append(buffer.data(), count);
  return out;
}

// The top-level stream names of a file, as our reader lists them.
std::vector<std::string> StreamNames(const std::string &path) {
  std::vector<std::string> names;
  auto reader = cfb::Reader::Open(path);
  if (!reader.ok()) return names;
  auto children = reader->ListChildren();
  if (!children.ok()) return names;
  for (const cfb::Child &child : *children) {
    if (child.type == cfb::EntryType::kStream) names.push_back(child.name);
  }
  return names;
}

// Every top-level stream of `path` gives the same size and bytes through
// both storages; returns the number of streams compared.
int ExpectSameStreams(const std::string &path) {
  msgview::Error error;
  std::unique_ptr<Storage> ours = OpenCfbStorage(path, &error);
  EXPECT_NE(ours, nullptr) << error;
  std::unique_ptr<Storage> gsf = OpenGsfStorage(path, &error);
  EXPECT_NE(gsf, nullptr) << error;
  if (ours == nullptr || gsf == nullptr) return 0;
  int compared = 0;
  for (const std::string &name : StreamNames(path)) {
    // Names outside ASCII too: each opens by the name the reader lists.
    SCOPED_TRACE(name);
    auto a = ours->OpenStream(name);
    auto b = gsf->OpenStream(name);
    EXPECT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr || b == nullptr) continue;
    EXPECT_EQ(a->Size(), b->Size());
    EXPECT_EQ(ReadAll(*a), ReadAll(*b));
    ++compared;
  }
  return compared;
}

TEST(CfbStorage, SameStreamsAsLibgsfForTheSamplesAndTheFixtures) {
  for (const char *name : {"note.msg", "appointment.msg", "contact.msg"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(ExpectSameStreams(std::string(EXAMPLES_DIR) + "/" + name), 5);
  }
  // Streams below, at and above the mini stream cutoff and across sectors.
  msgfixture::MessageBuilder message;
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 70000u}) {
    message.AddStream("s" + std::to_string(size), Pattern(size, static_cast<unsigned>(size)));
  }
  TempDir dir;
  EXPECT_EQ(ExpectSameStreams(dir.Write("sizes.msg", message)), 10) << "and the property stream";
}

TEST(CfbStorage, SameStreamsAsLibgsfForTheCorpus) {
  const std::filesystem::path corpus = CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".msg") continue;
    SCOPED_TRACE(entry.path().string());
    ExpectSameStreams(entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 10);
}

TEST(CfbStorage, TellsWhyAFileCannotBeUsedAsLibgsfDoes) {
  TempDir dir;
  std::string garbage(4096, '\x55');
  std::memcpy(garbage.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const std::string paths[] = {
      dir.File("missing.msg"),
      dir.File(""),
      dir.Write("empty.msg", ""),
      dir.Write("short.msg", "\xD0\xCF\x11"),
      dir.Write("text.msg", "From: ann\r\n\r\nhello\r\n"),
      dir.Write("garbage.msg", garbage),
  };
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    msgview::Error ours;
    msgview::Error gsf;
    EXPECT_EQ(OpenCfbStorage(path, &ours), nullptr);
    EXPECT_EQ(OpenGsfStorage(path, &gsf), nullptr);
    EXPECT_EQ(ours.kind, gsf.kind);
    if (gsf.kind == ErrorKind::kDamaged) {
      // The details are each reader's own.
      EXPECT_EQ(msgview::Describe(ours).rfind("damaged compound file: ", 0), 0u) << ours;
      EXPECT_GT(msgview::Describe(ours).size(), std::strlen("damaged compound file: "));
    } else {
      EXPECT_EQ(msgview::Describe(ours), msgview::Describe(gsf));
    }
  }
}

TEST(CfbStorage, SeeksWithinTheStreamOnly) {
  msgfixture::MessageBuilder message;
  const std::string bytes = Pattern(5000);
  message.AddStream("data", bytes);
  TempDir dir;
  msgview::Error error;
  auto storage = OpenCfbStorage(dir.Write("m.msg", message), &error);
  ASSERT_NE(storage, nullptr) << error;
  auto stream = storage->OpenStream("DATA");  // names compare without case
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 5000u);
  ASSERT_TRUE(stream->Seek(4990));
  EXPECT_EQ(ReadAll(*stream, 3), bytes.substr(4990));
  std::size_t count = 9;
  char byte = 0;
  EXPECT_TRUE(stream->Read(&byte, 1, &count));
  EXPECT_EQ(count, 0u) << "the end delivers nothing, and is no failure";
  EXPECT_FALSE(stream->Seek(5001));
  EXPECT_EQ(stream->Tell(), 5000u) << "a refused seek does not move";
  ASSERT_TRUE(stream->Seek(0));
  EXPECT_EQ(ReadAll(*stream), bytes);
}

// A missing name or a storage is no stream and no damage; a stream whose
// chain leaves the file is damage, with the reader's description.
TEST(CfbStorage, DamagedStreamsAreReportedMissingOnesAreNot) {
  msgfixture::MessageBuilder message;
  message.AddStream("big", Pattern(9000)).AddRecipient({"Ann", "ann@example.com", 1});
  TempDir dir;
  const std::string path = dir.Write("m.msg", message);
  std::string bytes = viewertest::ReadFile(path);
  // Point the big stream's start past the end of the file.
  auto reader = cfb::Reader::Open(path);
  ASSERT_TRUE(reader.ok());
  auto big = reader->FindChild("big");
  ASSERT_TRUE(big.ok());
  const std::size_t directory =
      (static_cast<std::size_t>(static_cast<unsigned char>(bytes[0x30])) + 1) * 512;
  const std::size_t start = directory + 128 * big->id + 0x74;
  bytes.replace(start, 4, std::string("\x00\x10\x00\x00", 4));
  const std::string damaged = dir.Write("damaged.msg", bytes);

  msgview::Error error;
  auto storage = OpenCfbStorage(damaged, &error);
  ASSERT_NE(storage, nullptr) << error;
  EXPECT_EQ(storage->OpenStream("no such stream", &error), nullptr);
  EXPECT_EQ(error.kind, ErrorKind::kNone);
  EXPECT_EQ(storage->OpenStream("__recip_version1.0_#00000000", &error), nullptr);
  EXPECT_EQ(error.kind, ErrorKind::kNone) << "a storage is no stream, and not damage";
  EXPECT_EQ(storage->OpenStream("big", &error), nullptr);
  EXPECT_EQ(error.kind, ErrorKind::kDamaged);
  EXPECT_NE(msgview::Describe(error).find("big"), std::string::npos) << error;
}

// The resident memory of this process now, from /proc/self/statm.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Files above a few MiB are mapped: their streams read the same, a stream
// stays readable after its storage is gone, and reading a huge stream keeps
// the pages it touched from piling up.
TEST(CfbStorage, LargeFilesAreMappedAndTheirPagesGivenBack) {
  const std::string bytes = Pattern(24u << 20, 3);
  msgfixture::MessageBuilder message;
  message.AddStream("huge", bytes).AddStream("small", "abc");
  TempDir dir;
  const std::string path = dir.Write("huge.msg", message);
  std::unique_ptr<Stream> huge;
  {
    msgview::Error error;
    auto storage = OpenCfbStorage(path, &error);
    ASSERT_NE(storage, nullptr) << error;
    huge = storage->OpenStream("huge");
    auto small = storage->OpenStream("small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(ReadAll(*small), "abc");
  }
  ASSERT_NE(huge, nullptr);
  const long before = ResidentKiB();
  std::string block(2048, '\0');
  std::size_t count = 0;
  std::uint64_t at = 0;
  bool same = true;
  while (huge->Read(block.data(), block.size(), &count) && count != 0) {
    same = same && std::memcmp(block.data(), bytes.data() + at, count) == 0;
    at += count;
  }
  const long after = ResidentKiB();
  EXPECT_EQ(at, bytes.size());
  EXPECT_TRUE(same);
  // Mapped pages count once touched: without giving them back, the 24 MiB
  // read would all be resident now.
  EXPECT_LT(after - before, 12 * 1024) << "KiB resident more than before the read";
}

TEST(CfbStorage, ReadsAMessageFromAPipe) {
  TempDir dir;
  const std::string note = viewertest::ReadFile(std::string(EXAMPLES_DIR) + "/note.msg");
  const std::string fifo = dir.File("pipe.msg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << note; });
  msgview::Error error;
  auto storage = OpenCfbStorage(fifo, &error);
  writer.join();
  ASSERT_NE(storage, nullptr) << error;
  auto properties = storage->OpenStream("__properties_version1.0");
  ASSERT_NE(properties, nullptr);
  EXPECT_GT(properties->Size(), 32u);
}

}  // namespace
