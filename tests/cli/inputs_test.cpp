// Output names of inputs under -o: the rules that keep every file inside the
// output folder.
#include "inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgview::cli {
namespace {

// Folders survive in the stem when the path is relative and has no ".."; otherwise the file name
// alone remains, so "a/../b.msg" gives "b". Empty and "." segments drop out, and a path without a
// file name gives an empty stem.
TEST(FileOperandStem, KeepsSafeRelativeFoldersOnly) {
  struct Case {
    std::string path;
    std::string stem;
  };
  const Case cases[] = {
      {"a.msg", "a"},
      {"./a.MSG", "a"},
      {"t.oft", "t"},
      {"sub/T.OFT", "sub/T"},
      {"sub//deep/./x.Msg", "sub/deep/x"},
      {"noext", "noext"},
      {"x.msg.bak", "x.msg.bak"},
      {"../x.msg", "x"},
      {"a/../b.msg", "b"},
      {"a/b/../../../../etc/c.msg", "c"},
      {"/abs/p/y.msg", "y"},
      {"//double/z.msg", "z"},
      {"/", ""},
      {"..", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(FileOperandStem(c.path), c.stem) << c.path;
}

// The dot is part of the suffix and must be there, though nothing need precede it: ".msg" passes,
// "msg" does not.
TEST(HasMsgExtension, AnyCaseOfEitherSuffix) {
  EXPECT_TRUE(HasMsgExtension("a.msg"));
  EXPECT_TRUE(HasMsgExtension("A.MSG"));
  EXPECT_TRUE(HasMsgExtension("a.mSg"));
  EXPECT_TRUE(HasMsgExtension(".msg"));
  // Outlook templates are messages in the same format.
  EXPECT_TRUE(HasMsgExtension("t.oft"));
  EXPECT_TRUE(HasMsgExtension("T.OfT"));
  EXPECT_FALSE(HasMsgExtension("t.ofx"));
  EXPECT_FALSE(HasMsgExtension("oft"));
  EXPECT_FALSE(HasMsgExtension("msg"));
  EXPECT_FALSE(HasMsgExtension("a.msgx"));
  EXPECT_FALSE(HasMsgExtension("a_msg"));
}

TEST(MarkOutputCollisions, LaterInputOfTheSameNameFails) {
  // Input 1 has already failed and must keep its own error. Input 4 repeats the path of input 0
  // and still collides, so its message names the same path twice.
  std::vector<Input> inputs = {
      {"one/x.msg", "x", {}}, {"missing.msg", "", {ErrorKind::kIo, "No such file or directory"}},
      {"two/x.MSG", "x", {}}, {"two/y.msg", "y", {}},
      {"one/x.msg", "x", {}},
  };
  // The argument is the extension joined to the stem, which makes "x" collide as "x.json".
  MarkOutputCollisions("json", &inputs);
  // An empty string stands for an input without an error, so one comparison covers both outcomes.
  const auto line = [&](std::size_t i) {
    return inputs[i].error.failed() ? ErrorLine(inputs[i].path, inputs[i].error) : "";
  };
  EXPECT_EQ(line(0), "");
  EXPECT_EQ(line(1), "missing.msg: No such file or directory");
  EXPECT_EQ(line(2), "two/x.MSG: output file x.json is already written for one/x.msg");
  EXPECT_EQ(line(3), "");
  EXPECT_EQ(line(4), "one/x.msg: output file x.json is already written for one/x.msg");
}

}  // namespace
}  // namespace msgview::cli
