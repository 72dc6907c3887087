// Shared helpers of the viewer tests: a temporary folder and fixture files.
#ifndef MSGVIEW_TESTS_SUPPORT_H
#define MSGVIEW_TESTS_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "msgfixture/builder.h"
#include "msgview/viewer.h"

namespace viewertest {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // mkdtemp replaces the X's inside the string itself, so the path is taken from it only
  // afterwards. A failure is recorded but does not stop the test.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "msgview-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code the removal cannot throw for a file it fails to delete, which matters
    // inside a destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  // Two copies would each remove the same folder.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  std::string File(const std::string &name) const { return (path_ / name).string(); }

  std::string Write(const std::string &name, const std::string &bytes) const {
    const std::string path = File(name);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned. Binary mode keeps CR LF as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string Write(const std::string &name, const msgfixture::MessageBuilder &message) const {
    const std::string path = File(name);
    std::string error;
    EXPECT_TRUE(message.Write(path, &error)) << error;
    return path;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef MSGFILTER_LIBRARY_PATH
// A test suite whose tests share one loaded filter: `filter_`, loaded before
// the first test and released after the last. `Base` is the GoogleTest
// fixture to build on (::testing::Test or a TestWithParam).
template <typename Base = ::testing::Test>
class WithFilter : public Base {
 protected:
  static void SetUpTestSuite() {
    msgview::Error error;
    filter_ = msgview::Filter::Load(MSGFILTER_LIBRARY_PATH, &error).release();
    ASSERT_NE(filter_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete filter_;
    filter_ = nullptr;
  }

  static inline msgview::Filter *filter_ = nullptr;
};
#endif

// The note of the interface's worked example: Ann, Hi, Hello CR LF Bye.
inline msgfixture::MessageBuilder ExampleNote() {
  msgfixture::MessageBuilder note;
  note.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann")
      .AddString(msgfixture::kSubject, "Hi")
      .AddInt32(msgfixture::kImportance, 1)
      .AddInt32(msgfixture::kSensitivity, 0)
      .AddString(msgfixture::kBody, "Hello\r\nBye");
  return note;
}

}  // namespace viewertest

#endif  // MSGVIEW_TESTS_SUPPORT_H
