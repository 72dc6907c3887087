// The bounds a directory keeps before libgsf reads it (--storage gsf): just
// within each bound the file opens, one past it the file is damaged, and a
// pipe is checked as a regular file is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "../cli/hostile_cfb.h"
#include "../viewer/support.h"
#include "cfb_writer.h"
#include "msgview/storage.h"

namespace {

using msgview::ErrorKind;
using viewertest::TempDir;

TEST(GsfGuard, EachBoundHoldsExactly) {
  struct Case {
    std::string what;
    std::string within;
    std::string beyond;
    std::string detail;
  };
  const Case cases[] = {
      {"depth", hostile::NestedStorages(63), hostile::NestedStorages(64), "storages nest 64 deep"},
      {"chain", hostile::SiblingChain(4096), hostile::SiblingChain(4097),
       "a storage holds 4097 entries, more than 4096"},
      {"siblings", hostile::ManySiblings(4096), hostile::ManySiblings(4097),
       "a storage holds 4097 entries, more than 4096"},
      // 1,024 + 1,024 * 63 = 65,536 entries; one more storage child beyond.
      {"entries", hostile::ManyStorages(1024, 63), hostile::ManyStorages(1025, 63),
       "more than 65536 directory entries"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    msgview::Error error;
    EXPECT_NE(msgview::OpenGsfStorage(dir.Write("within.msg", c.within), &error), nullptr) << error;
    EXPECT_FALSE(error.failed());
    msgview::Error beyond;
    EXPECT_EQ(msgview::OpenGsfStorage(dir.Write("beyond.msg", c.beyond), &beyond), nullptr);
    EXPECT_EQ(beyond, (msgview::Error{ErrorKind::kDamaged, c.detail}));
    // Our own storage opens the same files: it reads only what is asked.
    msgview::Error ours;
    EXPECT_NE(msgview::OpenCfbStorage(dir.File("beyond.msg"), &ours), nullptr) << ours;
  }
}

// What would make libgsf give the same bytes more than once, or more bytes
// than the file holds, is refused before libgsf reads the file: storages
// that share a tree, streams that share sectors (in our reader's words), and
// streams whose sizes add up to more than the file (libgsf fills a chain
// that ends early). Our own storage opens each file: it refuses the second
// storage or stream only when it is asked for.
TEST(GsfGuard, SharingAndStreamsLargerInAllThanTheFileAreRefused) {
  auto sound = [] {
    return cfbtest::Write({{"A", {}, true},
                           {"B", {}, true},
                           {"__properties_version1.0", cfbtest::Pattern(6000), false},
                           {"__substg1.0_1000001E", cfbtest::Pattern(9000, 1), false}});
  };
  cfbtest::Built storages = sound();
  storages.SetChild(storages.entry_ids[0], storages.entry_ids[2]);
  storages.SetChild(storages.entry_ids[1], storages.entry_ids[2]);
  cfbtest::Built streams = sound();
  // The body on the property stream's sectors: the body is listed, and so
  // opened, first.
  streams.Put32(streams.EntryOffset(streams.entry_ids[3]) + 0x74, streams.starts[2]);
  streams.SetSize(streams.entry_ids[3], 6000);
  cfbtest::Built sizes = sound();
  const std::uint64_t file = sizes.bytes.size();
  sizes.SetSize(sizes.entry_ids[2], file * 6 / 10);
  sizes.SetSize(sizes.entry_ids[3], file * 6 / 10);
  struct Case {
    std::string what;
    const cfbtest::Built &built;
    std::string detail;
  } cases[] = {
      {"storages", storages,
       "storage \"B\": directory tree reaches entry " + std::to_string(storages.entry_ids[2]) +
           ", which lies in the root's tree"},
      {"sectors", streams,
       "stream \"__properties_version1.0\": FAT chain reaches sector " +
           std::to_string(streams.starts[2]) + ", which another stream holds"},
      {"sizes", sizes,
       "the streams declare " + std::to_string(2 * (file * 6 / 10)) +
           " bytes or more, more than the file holds"},
  };
  TempDir dir;
  msgview::Error error;
  const std::vector<std::uint8_t> good = sound().bytes;
  EXPECT_NE(
      msgview::OpenGsfStorage(dir.Write("good.msg", std::string(good.begin(), good.end())), &error),
      nullptr)
      << error;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        dir.Write(c.what + ".msg", std::string(c.built.bytes.begin(), c.built.bytes.end()));
    msgview::Error refused;
    EXPECT_EQ(msgview::OpenGsfStorage(path, &refused), nullptr);
    EXPECT_EQ(refused, (msgview::Error{ErrorKind::kDamaged, c.detail}));
    msgview::Error ours;
    EXPECT_NE(msgview::OpenCfbStorage(path, &ours), nullptr) << ours;
  }
}

TEST(GsfGuard, PipeIsCheckedToo) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.msg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = hostile::SiblingChain(20000);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  msgview::Error error;
  EXPECT_EQ(msgview::OpenGsfStorage(fifo, &error), nullptr);
  writer.join();
  EXPECT_EQ(error,
            (msgview::Error{ErrorKind::kDamaged, "a storage holds 20000 entries, more than 4096"}));
}

}  // namespace
