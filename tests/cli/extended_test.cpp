// The extended rendering from the command line: msgview's default, its
// notices on standard error, and --classic.
#include <gtest/gtest.h>

#include <string>

#include "workspace.h"

namespace clitest {
namespace {

class Extended : public Workspace {
 protected:
  // A note whose header counts two attachments that are not there: the
  // filter leaves them out with a notice.
  void SetUp() override {
    Workspace::SetUp();
    msgfixture::MessageBuilder note = SmallNote("Hi", "Hello");
    note.AddRecipient({"Ann Smith", "ann@example.com", 1});
    std::string properties = *note.PropertyStream();
    properties[16] = 1;  // one recipient
    properties[20] = 2;  // two attachments
    note.SetPropertyStream(properties);
    WriteMessage("gap.msg", note);
  }
};

TEST_F(Extended, NoticesReachStandardErrorWithoutVerbose) {
  const RunResult run = Msgview({"gap.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "gap.msg: notice: skipped attachment 0: its storage is missing or damaged\n");
  EXPECT_NE(run.out.find("To:\tAnn Smith <ann@example.com>\n"), std::string::npos) << run.out;
}

TEST_F(Extended, ClassicShowsNoNoticeAndTheClassicFields) {
  const RunResult run = Msgview({"--classic", "gap.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("<ann@example.com>"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace clitest
