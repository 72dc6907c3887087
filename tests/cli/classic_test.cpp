// --classic: msgview renders as a host that does not opt in to the extended
// rendering. Its trace is the classic call sequence, byte for byte as
// recorded in golden/ (from the build before the extended rendering became
// the default).
#include <gtest/gtest.h>

#include <string>

#include "workspace.h"

namespace clitest {
namespace {

const fs::path kGoldenDir = fs::path(GOLDEN_DIR);

class Classic : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    // 8-bit text with control bytes and high bytes, a multi-valued field, an
    // importance and a sensitivity: the paths where the extended rendering
    // differs.
    msgfixture::MessageBuilder mixed;
    mixed.SetClass("IPM.Note")
        .AddString(msgfixture::kDisplayTo, "Ann Smith; Bob \xe9vans")
        .AddString(msgfixture::kDisplayCc, "Carol\tWhite")
        .AddString(msgfixture::kSubject, "Re: \x93quoted\x94 \x01\x7f end")
        .AddInt32(msgfixture::kImportance, 2)
        .AddInt32(msgfixture::kSensitivity, 3)
        .AddString(msgfixture::kBody, "line one\r\nline two\ttab\r\n\r\n\xa9 2026");
    WriteMessage("mixed.msg", mixed);
    msgfixture::MessageBuilder wide;
    wide.SetClass("IPM.Note")
        .AddUnicodeString(msgfixture::kSubject | 0x1,
                          "Gr\xc3\xbc\xc3\x9f"
                          "e \xe2\x82\xac \xf0\x9f\x98\x80")
        .AddUnicodeString(msgfixture::kBody | 0x1, "K\xc3\xb6rper\r\nzweite Zeile");
    WriteMessage("wide.msg", wide);
  }
};

TEST_F(Classic, TraceIsTheRecordedOne) {
  struct Case {
    std::string input;
    std::string golden;
  };
  const Case cases[] = {
      {std::string(EXAMPLES_DIR) + "/note.msg", "note.trace"},
      {std::string(EXAMPLES_DIR) + "/contact.msg", "contact.trace"},
      {std::string(EXAMPLES_DIR) + "/appointment.msg", "appointment.trace"},
      {"mixed.msg", "mixed.trace"},
      {"wide.msg", "wide.trace"},
  };
  for (const Case &c : cases) {
    const RunResult run = Msgview({"--classic", "-f", "trace", c.input});
    EXPECT_EQ(run.exitCode, 0) << c.input << ": " << run.err;
    EXPECT_EQ(run.out, ReadFile(kGoldenDir / c.golden)) << c.input;
  }
}

// The option combines with the others as any option does.
TEST_F(Classic, TakesNoValue) {
  const RunResult run = Msgview({"--classic=yes", "mixed.msg"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "msgview: option '--classic' takes no value\nTry 'msgview --help' for more "
            "information.\n");
}

}  // namespace
}  // namespace clitest
