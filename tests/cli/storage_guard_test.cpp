// Files whose directory would crash or stall libgsf (--storage gsf) are
// refused as damaged before libgsf reads them, and the batch goes on; a
// stream that declares more bytes than the file holds is damage for both
// storages.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "hostile_cfb.h"
#include "workspace.h"

namespace clitest {
namespace {

class StorageGuard : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    WriteMessage("good.msg", SmallNote("Hi", "Hello"));
    good_ = Msgview({"good.msg"}).out;
    ASSERT_FALSE(good_.empty());
  }
  std::string good_;
};

TEST_F(StorageGuard, HostileDirectoriesAreDamageAndTheBatchGoesOn) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string line;
  };
  // Without the guard: libgsf overflows its stack on the first two (SIGSEGV)
  // and takes seconds on the third.
  const Case cases[] = {
      {"deep.msg", hostile::NestedStorages(100000),
       "deep.msg: damaged compound file: storages nest 64 deep"},
      {"chain.msg", hostile::SiblingChain(100000),
       "chain.msg: damaged compound file: a storage holds 100000 entries, more than 4096"},
      {"wide.msg", hostile::ManySiblings(10000),
       "wide.msg: damaged compound file: a storage holds 10000 entries, more than 4096"},
  };
  for (const Case &c : cases) WriteBytes(c.name, c.bytes);
  for (const Case &c : cases) {
    const RunResult run = Msgview({"-q", "--storage", "gsf", c.name, "good.msg"});
    EXPECT_EQ(run.signal, 0) << c.name;
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.err, c.line + "\n") << c.name;
    EXPECT_EQ(run.out, "==> good.msg <==\n" + good_) << c.name;
  }
  // All in one batch, the good file last.
  const RunResult all = Msgview(
      {"-q", "--storage", "gsf", "-j", "3", "deep.msg", "chain.msg", "wide.msg", "good.msg"});
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_EQ(all.err, cases[0].line + "\n" + cases[1].line + "\n" + cases[2].line + "\n");
  EXPECT_EQ(all.out, "==> good.msg <==\n" + good_);
}

// A subject stream whose entry declares 0xFFFFFFFF bytes: both storages fail
// the message as damaged (libgsf alone would drop the subject and render).
TEST_F(StorageGuard, ImpossibleStreamSizeIsDamageForBothStorages) {
  std::string bytes = ReadFile(Path("good.msg"));
  ASSERT_TRUE(hostile::SetStreamSize(&bytes, "__substg1.0_0037001E", 0xFFFFFFFF));
  WriteBytes("huge.msg", bytes);
  for (const char *storage : {"cfb", "gsf"}) {
    const RunResult run = Msgview({"-q", "--storage", storage, "huge.msg", "good.msg"});
    EXPECT_EQ(run.exitCode, 1) << storage;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("huge\\.msg: damaged compound file: .+\n")))
        << storage << ": " << run.err;
    EXPECT_NE(run.out.find("==> good.msg <==\n" + good_), std::string::npos) << storage;
  }
  const RunResult gsf = Msgview({"--storage", "gsf", "huge.msg"});
  EXPECT_EQ(gsf.err,
            "huge.msg: damaged compound file: stream __substg1.0_0037001E declares 4294967295 "
            "bytes, more than the file holds\n");
  EXPECT_EQ(gsf.out, "");
}

}  // namespace
}  // namespace clitest
