// A scratch folder per test, fixture messages written into it, and msgview
// runs inside it.
#ifndef MSGVIEW_TESTS_CLI_WORKSPACE_H
#define MSGVIEW_TESTS_CLI_WORKSPACE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "msgfixture/builder.h"
#include "process.h"

namespace clitest {

namespace fs = std::filesystem;

// A small note with the given subject and body, for batches.
msgfixture::MessageBuilder SmallNote(const std::string &subject, const std::string &body);

// The bytes of a file; fails the test when it cannot be read.
std::string ReadFile(const fs::path &path);
// Every file and folder below `root`, as sorted relative paths; folders end
// in "/".
std::vector<std::string> ListTree(const fs::path &root);

class Workspace : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the scratch folder.
  fs::path Path(const std::string &relative) const { return root_ / relative; }
  // Writes `message` at `relative` (folders created).
  void WriteMessage(const std::string &relative, const msgfixture::MessageBuilder &message);
  // Writes raw bytes at `relative` (folders created).
  void WriteBytes(const std::string &relative, const std::string &bytes);

  // Runs msgview with `args`, in the scratch folder.
  RunResult Msgview(const std::vector<std::string> &args, const std::string &input = "") const;
  RunSpec Spec(const std::vector<std::string> &args) const;

  fs::path root_;
};

}  // namespace clitest

#endif  // MSGVIEW_TESTS_CLI_WORKSPACE_H
