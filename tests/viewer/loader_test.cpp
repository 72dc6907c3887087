// Loading the filter: the real library, and the libraries a host must refuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "msgview/viewer.h"

namespace {

using msgview::Filter;

// Checks Filter::Load with the built filter library, with two libraries that are no message
// filter, with a path that does not exist and with a file that is no library, and then checks the
// default path. A refusal must give a null filter and an exact or prefixed error text.
TEST(LoaderTest, LoadsTheFilterAndFillsTheTable) {
  msgview::Error error;
  auto filter = Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
  ASSERT_NE(filter, nullptr) << error;
  EXPECT_FALSE(error.failed());
  const FilterRtns &rtns = filter->rtns();
  EXPECT_NE(rtns.streamOpen, nullptr);
  EXPECT_NE(rtns.streamRead, nullptr);
  EXPECT_NE(rtns.setSoRtn, nullptr);
  EXPECT_NE(rtns.noOp18, nullptr) << "the table of version 22 has slot 18";
  EXPECT_EQ(filter->path(), MSGFILTER_LIBRARY_PATH);
}

TEST(LoaderTest, RefusesLibrariesThatAreNoMessageFilter) {
  // The first library has both entry points but reports another file type; the second lacks them.
  // Both must end in the same message.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {NOT_A_FILTER_PATH, std::string(NOT_A_FILTER_PATH) + ": not a message filter"},
      {NO_ENTRY_POINTS_PATH, std::string(NO_ENTRY_POINTS_PATH) + ": not a message filter"},
      {"/nonexistent/libmsgfilter.so",
       "library not found: /nonexistent/libmsgfilter.so: cannot open shared object file: No "
       "such file or directory"},
  };
  for (const Case &c : cases) {
    msgview::Error error;
    EXPECT_EQ(Filter::Load(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(msgview::Describe(error), c.error);
  }
  // A file that is no library at all: the loader's own reason follows the path.
  msgview::Error error;
  EXPECT_EQ(Filter::Load(VIEWER_TEST_SOURCE_DIR "/loader_test.cpp", &error), nullptr);
  // Only the prefix is compared, since the rest is the dynamic loader's wording.
  EXPECT_EQ(msgview::Describe(error).rfind(
                "library not found: " VIEWER_TEST_SOURCE_DIR "/loader_test.cpp: ", 0),
            0u)
      << error;
}

TEST(LoaderTest, DefaultPathFindsTheFilterOfThisBuildTree) {
  const std::string path = Filter::DefaultPath();
  // Compares the files themselves, as the two paths may be spelled differently.
  EXPECT_TRUE(std::filesystem::equivalent(path, MSGFILTER_LIBRARY_PATH)) << path;
}

}  // namespace
