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
