/*
 * Gives each test its own temporary folder, fills it with fixture files and runs msgview there.
 * SetUp creates the folder and stores it in root_, on which the writing helpers, Spec and TearDown
 * all depend, so a fixture that overrides SetUp must call this one first. Msgview builds its
 * command through Spec and passes it to RunProgram.
 */
#include "workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace clitest {

msgfixture::MessageBuilder SmallNote(const std::string &subject, const std::string &body) {
  msgfixture::MessageBuilder note;
  note.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann")
      .AddString(msgfixture::kSubject, subject)
      .AddString(msgfixture::kBody, body);
  return note;
}

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  // The check does not stop the test: after a failed open the caller still gets a string back.
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ListTree(const fs::path &root) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string name = it->path().lexically_relative(root).generic_string();
    // is_directory follows links, so a link to a folder needs the second test to be listed without
    // the slash. The iterator does not descend into such links either.
    if (it->is_directory() && !it->is_symlink()) name += "/";
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

void Workspace::SetUp() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/msgview-cli-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Resolving links in the temporary path gives root_ the form that a program sees as its real
  // working directory.
  root_ = fs::canonical(pattern);
}

void Workspace::TearDown() {
  // Give back permissions that a test took away, then remove everything.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // chmod follows links and could change a file outside the folder, so links are skipped. A
    // folder gets its permissions back before the increment tries to enter it.
    if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(root_, error);
}

void Workspace::WriteMessage(const std::string &relative,
                             const msgfixture::MessageBuilder &message) {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::string error;
  ASSERT_TRUE(message.Write(path.string(), &error)) << error;
}

void Workspace::WriteBytes(const std::string &relative, const std::string &bytes) {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// Tests that need more than arguments and input can change the returned spec before running it.
RunSpec Workspace::Spec(const std::vector<std::string> &args) const {
  RunSpec spec;
  spec.argv.push_back(MSGVIEW_EXE);
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.workingDir = root_.string();
  return spec;
}

RunResult Workspace::Msgview(const std::vector<std::string> &args, const std::string &input) const {
  RunSpec spec = Spec(args);
  spec.input = input;
  return RunProgram(spec);
}

}  // namespace clitest
