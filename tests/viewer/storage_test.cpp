// The host's storage over libgsf, on files written by msgfixture.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "host_file.h"
#include "log_capture.h"
#include "msgview/storage.h"
#include "support.h"

namespace {

using msgview::ErrorKind;
using msgview::OpenGsfStorage;
using msgview::Stream;
using viewertest::TempDir;

// The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes: byte 0 is 0,
// byte 256 is 1793 & 0xFF = 1. A block delivered from the wrong place therefore shows in a
// comparison.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Appends just the `count` bytes delivered, so a short last read brings in nothing left from the
// chunk before. A failed read ends the loop as the end of the stream does; callers notice it by
// comparing the bytes.
std::string ReadAll(Stream &stream, std::size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  std::size_t count = 0;
  while (stream.Read(buffer.data(), chunk, &count) && count > 0) out.append(buffer, 0, count);
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT cannot return from a function with a result, so callers must check
  // for null themselves. The file name is the same on each call.
  std::unique_ptr<msgview::Storage> Open(const msgfixture::MessageBuilder &message) {
    path_ = dir_.Write("m.msg", message);
    msgview::Error error;
    auto storage = OpenGsfStorage(path_, &error);
    EXPECT_NE(storage, nullptr) << error;
    return storage;
  }
  // The fixture outlives the test body, so the folder goes only after the test's local storages
  // and streams are destroyed.
  TempDir dir_;
  std::string path_;
};

TEST_F(StorageTest, FindsTopLevelStreamsAsCompoundFileNamesCompare) {
  msgfixture::MessageBuilder message;
  message.AddStream("__substg1.0_0037001E", "subject").AddStream("Straße", "sharp s");
  // The recipient creates the storage __recip_version1.0_#00000000, which is asked for as a stream
  // below.
  message.AddRecipient({"Ann", "ann@example.com", 1});
  auto storage = Open(message);
  ASSERT_NE(storage, nullptr);

  for (const char *name :
       {"__substg1.0_0037001E", "__SUBSTG1.0_0037001e", "__Substg1.0_0037001E"}) {
    auto stream = storage->OpenStream(name);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(ReadAll(*stream, 64), "subject") << name;
  }
  auto upper = storage->OpenStream("STRASSE");
  EXPECT_EQ(upper, nullptr) << "upper-casing is code point by code point, not ß to SS";
  // ß stays as it is here and the other letters differ only in case, so this spelling does match.
  auto sharp = storage->OpenStream("STRAßE");
  ASSERT_NE(sharp, nullptr);
  EXPECT_EQ(ReadAll(*sharp, 64), "sharp s");

  // Near misses: one character short, one trailing space, and no name at all.
  EXPECT_EQ(storage->OpenStream("__substg1.0_0037001"), nullptr);
  EXPECT_EQ(storage->OpenStream("__substg1.0_0037001E "), nullptr);
  EXPECT_EQ(storage->OpenStream(""), nullptr);
  EXPECT_EQ(storage->OpenStream("__recip_version1.0_#00000000"), nullptr)
      << "a storage is not a stream";
  EXPECT_EQ(storage->OpenStream("__properties_version1.0") != nullptr, true);
}

TEST_F(StorageTest, PrefersTheExactNameAmongNamesThatDifferOnlyInCase) {
  msgfixture::MessageBuilder message;
  // The two names are equal when case is ignored, so a lookup that took the first match would
  // return the same content for both.
  message.AddStream("abc", "lower").AddStream("ABC", "upper");
  auto storage = Open(message);
  ASSERT_NE(storage, nullptr);
  auto lower = storage->OpenStream("abc");
  auto upper = storage->OpenStream("ABC");
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(ReadAll(*lower, 16), "lower");
  EXPECT_EQ(ReadAll(*upper, 16), "upper");
}

TEST_F(StorageTest, ReadsSeeksAndTellsInMiniAndRegularStreams) {
  // 100 bytes live in the mini stream, 10000 in regular sectors.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{4095}, std::size_t{4096},
                           std::size_t{10000}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    msgfixture::MessageBuilder message;
    // Compound files keep streams below 4096 bytes in the mini stream, so 4095 and 4096 sit on
    // either side of the switch. Size 0 checks that an empty stream is still found and opened.
    message.AddStream("data", bytes);
    auto storage = Open(message);
    ASSERT_NE(storage, nullptr);
    auto stream = storage->OpenStream("data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), size);
    EXPECT_EQ(stream->Tell(), 0u);
    EXPECT_EQ(ReadAll(*stream, 2048), bytes);
    EXPECT_EQ(stream->Tell(), size);

    // Starts at a value no one-byte read can give, so the check below proves that Read itself
    // stored the 0.
    std::size_t count = 99;
    char byte = 0;
    EXPECT_TRUE(stream->Read(&byte, 1, &count));
    EXPECT_EQ(count, 0u) << "at the end a read delivers nothing";

    // Keeps the unsigned size - 10 from wrapping round for the empty stream.
    if (size > 10) {
      ASSERT_TRUE(stream->Seek(size - 10));
      EXPECT_EQ(stream->Tell(), size - 10);
      // Ten bytes in chunks of three arrive as 3, 3, 3 and 1, so the last read is a short one.
      EXPECT_EQ(ReadAll(*stream, 3), bytes.substr(size - 10));
    }
    ASSERT_TRUE(stream->Seek(size));
    EXPECT_EQ(stream->Tell(), size);
    EXPECT_FALSE(stream->Seek(size + 1));
    EXPECT_EQ(stream->Tell(), size) << "a refused seek does not move";
    ASSERT_TRUE(stream->Seek(0));
    // Rereads after the end was reached, in chunks that do not line up with sectors: 10000 bytes
    // are twelve reads of 777 and one of 676.
    EXPECT_EQ(ReadAll(*stream, 777), bytes);
  }
}

TEST(StorageOpenTest, TellsWhyAFileCannotBeUsed) {
  TempDir dir;
  std::string garbage(4096, '\x55');
  // With the right signature the file gets past the check that stops text.msg, and fails only on
  // the 0x55 bytes that follow.
  std::memcpy(garbage.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // dir.File("") yields the folder itself, hence "Is a directory". short.msg holds only three of
  // the eight signature bytes, so it is not taken for a damaged compound file.
  struct Case {
    std::string path;
    ErrorKind status;
    std::string message;
  } cases[] = {
      {dir.File("missing.msg"), ErrorKind::kIo, "No such file or directory"},
      {dir.File(""), ErrorKind::kIo, "Is a directory"},
      {dir.Write("empty.msg", ""), ErrorKind::kEmptyFile, "empty file"},
      {dir.Write("short.msg", "\xD0\xCF\x11"), ErrorKind::kNotCompoundFile, "not a compound file"},
      {dir.Write("text.msg", "From: ann\r\n\r\nhello\r\n"), ErrorKind::kNotCompoundFile,
       "not a compound file"},
      {dir.Write("garbage.msg", garbage), ErrorKind::kDamaged, "damaged compound file: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    msgview::Error error;
    EXPECT_EQ(OpenGsfStorage(c.path, &error), nullptr);
    EXPECT_EQ(error.kind, c.status);
    // Only the start of this message is fixed, as the detail after it varies; rfind(..., 0) == 0
    // tests for a prefix.
    if (c.status == ErrorKind::kDamaged) {
      EXPECT_EQ(msgview::Describe(error).rfind(c.message, 0), 0u) << error;
      EXPECT_GT(msgview::Describe(error).size(), c.message.size()) << "the detail follows";
    } else {
      EXPECT_EQ(msgview::Describe(error), c.message);
    }
  }
}

TEST(StorageOpenTest, UnreadableFileGivesTheSystemsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  const std::string path = dir.Write("locked.msg", "x");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  msgview::Error error;
  EXPECT_EQ(OpenGsfStorage(path, &error), nullptr);
  EXPECT_EQ(error.kind, ErrorKind::kIo);
  EXPECT_EQ(msgview::Describe(error), "Permission denied");
}

TEST(StreamNamesTest, CompareCaseInsensitivelyByCodePoint) {
  struct Case {
    const char *a;
    const char *b;
    bool equal;
  } cases[] = {
      {"__substg1.0_0037001E", "__SUBSTG1.0_0037001E", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"", "", true},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},  // été, ÉTÉ
      {"\xE9", "\xC3\x89", true},                        // a Latin-1 byte é and UTF-8 É
      {"\xE9", "\xC3\xA9", true},
      {"\xE9", "e", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(msgview::StreamNamesEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Compares the other way round too, since a lone Latin-1 byte may stand on either side.
    EXPECT_EQ(msgview::StreamNamesEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

}  // namespace

namespace {

// A message that arrives through a pipe (a shell's <(...)) cannot seek.
TEST(StorageOpenTest, ReadsAMessageFromAPipe) {
  TempDir dir;
  msgfixture::MessageBuilder message;
  message.AddStream("data", std::string(5000, 'p'));
  const std::string bytes = viewertest::ReadFile(dir.Write("m.msg", message));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A pipe holds a limited amount, so writing the whole message before anyone reads could block
  // for good.
  std::thread writer([&] {
    std::size_t done = 0;
    // write may accept fewer bytes than offered, so the loop goes on from `done`.
    while (done < bytes.size()) {
      const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // The reader sees the end of the data only once the write end is closed.
    close(fds[1]);
  });
  msgview::Error error;
  auto storage = OpenGsfStorage("/dev/fd/" + std::to_string(fds[0]), &error);
  // Joined before any ASSERT can return, because destroying a joinable std::thread terminates the
  // program.
  writer.join();
  close(fds[0]);
  ASSERT_NE(storage, nullptr) << error;
  auto stream = storage->OpenStream("DATA");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(*stream, 2048), std::string(5000, 'p'));
}

}  // namespace

namespace {

// libgsf reports damage through GLib's log: it is captured, and a stream that
// is listed but cannot be reached is told apart from a missing one.
TEST(StorageOpenTest, DamageIsCapturedAndToldApartFromAbsence) {
  std::string bytes = viewertest::ReadFile(EXAMPLES_DIR "/note.msg");
  ASSERT_GT(bytes.size(), 0x40u);
  // The field is little-endian: FF 7F 00 00 is sector 0x7FFF, or 32767, some 16 MB into a file of
  // 512-byte sectors.
  bytes[0x3C] = '\xFF';  // the mini FAT starts far beyond the end of the file
  bytes[0x3D] = '\x7F';
  bytes[0x3E] = '\0';
  bytes[0x3F] = '\0';
  TempDir dir;
  const std::string path = dir.Write("damaged.msg", bytes);

  // The storage keeps what libgsf logs itself, with no capture around it.
  msgview::Diagnostics diagnostics;
  // Capturing ends after the inner block, so output from closing the storage would be caught as
  // well.
  testing::internal::CaptureStderr();
  {
    msgview::Error error;
    auto storage = OpenGsfStorage(path, &error);
    ASSERT_NE(storage, nullptr) << error;
    msgview::Error open;
    // Asked for in lower case, while the detail carries the upper-case spelling: the entry was
    // found and only opening it failed.
    EXPECT_EQ(storage->OpenStream("__substg1.0_001a001e", &open), nullptr);
    EXPECT_EQ(open.kind, ErrorKind::kDamaged);
    EXPECT_EQ(open.detail, "cannot open stream __substg1.0_001A001E");
    msgview::Error absent;
    // A name that is not listed also gives null, but leaves the kind at kNone.
    EXPECT_EQ(storage->OpenStream("__substg1.0_00000000", &absent), nullptr);
    EXPECT_EQ(absent.kind, ErrorKind::kNone);
    storage->TakeWarnings(&diagnostics);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::vector<std::string> warnings = diagnostics.StorageWarnings();
  // Without this, an empty list would pass the loop below unchecked.
  ASSERT_FALSE(warnings.empty());
  for (const std::string &line : warnings) {
    EXPECT_EQ(line.rfind("libgsf", 0) == 0 || line.rfind("glib: ", 0) == 0, true) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

}  // namespace
