// GLib's messages go to the capturing render, per thread, and nowhere else.
#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "log_capture.h"

namespace {

using msgview::LogCapture;

// Checks where GLib messages go while LogCapture objects are alive: to the innermost one on the
// calling thread, as "domain: text" on one line. Stderr is captured around the whole test to show
// that nothing is printed as well.
TEST(LogCaptureTest, CapturesWarningsAsSingleLinesOnThisThreadOnly) {
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  std::vector<std::string> other;
  testing::internal::CaptureStderr();
  {
    LogCapture capture(&outer);
    g_log("libgsf:msole", G_LOG_LEVEL_WARNING, "first\nsecond line");
    {
      LogCapture nested(&inner);
      // Logged without a domain here, which the capture shows as "glib".
      g_warning("plain %d", 7);
      g_log_structured("libgsf", G_LOG_LEVEL_MESSAGE, "MESSAGE", "structured");
    }
    std::thread([&] {
      LogCapture mine(&other);
      g_log("t", G_LOG_LEVEL_WARNING, "from a thread");
    }).join();
    // The nested capture has ended, so the outer one must receive messages again.
    g_log("libgsf", G_LOG_LEVEL_CRITICAL, "critical");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(outer,
            (std::vector<std::string>{"libgsf:msole: first second line", "libgsf: critical"}));
  EXPECT_EQ(inner, (std::vector<std::string>{"glib: plain 7", "libgsf: structured"}));
  EXPECT_EQ(other, (std::vector<std::string>{"t: from a thread"}));
}

TEST(LogCaptureTest, WithoutACaptureMessagesArePrintedAsUsual) {
  testing::internal::CaptureStderr();
  g_log("viewer-test", G_LOG_LEVEL_WARNING, "printed");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("printed"), std::string::npos);
}

}  // namespace
