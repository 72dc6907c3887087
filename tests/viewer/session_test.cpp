// Rendering in pieces: answering stops, reading again, saving and restoring
// positions.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "expected.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

using msgview::Filter;
using msgview::Format;
using msgview::RenderOptions;
using msgview::Session;
using msgview::StringSink;

constexpr uint32_t kFinished = 18;

class SessionTest : public viewertest::WithFilter<> {
 protected:
  std::unique_ptr<Session> Open(Format format, StringSink &sink,
                                const std::string &path = EXAMPLES_DIR "/note.msg") {
    msgview::Error error;
    auto session = Session::Open(
        *filter_, path, RenderOptions{format, "note.msg", msgview::StorageKind::kCfb, true}, sink,
        &error);
    EXPECT_NE(session, nullptr) << error;
    return session;
  }

  static std::string Whole(Format format) {
    StringSink sink;
    msgview::Error error;
    EXPECT_TRUE(msgview::RenderMessage(
        *filter_, EXAMPLES_DIR "/note.msg",
        RenderOptions{format, "note.msg", msgview::StorageKind::kCfb, true}, sink, &error));
    return sink.str();
  }
};

// Stopping at every field and reading again gives the same document.
TEST_F(SessionTest, OnePageAPerFieldGivesTheSameOutput) {
  for (Format format : {Format::kText, Format::kHtml, Format::kJson}) {
    SCOPED_TRACE(static_cast<int>(format));
    StringSink sink;
    auto session = Open(format, sink);
    ASSERT_NE(session, nullptr);
    session->SetBreakAnswer([](uint32_t) { return 1; });  // stop at once, return at once
    EXPECT_EQ(session->Section(), 0);
    std::vector<std::size_t> pageEnds;
    for (int reads = 0; session->proc()->position.fieldState != kFinished; ++reads) {
      ASSERT_LT(reads, 40) << "the pages never end";
      EXPECT_EQ(session->Read(), 0);
      EXPECT_EQ(session->OpenChildren(), 0u) << "no child stays open between reads";
      pageEnds.push_back(sink.str().size());
    }
    session->Finish();
    EXPECT_EQ(sink.str(), Whole(format));
    // One page per shown field, and the body.
    EXPECT_EQ(pageEnds.size(), viewertest::ExampleNoteShown().fields.size() + 1);
  }
}

TEST_F(SessionTest, PagesOfTheTraceEndWithAClosingBreakEach) {
  StringSink sink;
  auto session = Open(Format::kTrace, sink);
  ASSERT_NE(session, nullptr);
  session->SetBreakAnswer([](uint32_t) { return 1; });
  session->Section();
  session->Read();
  EXPECT_EQ(sink.str(), std::string(viewertest::kSectionTrace) +
                            viewertest::TraceField(VW_LABEL_TO, "Ann Smith; Bob Jones") +
                            "5 2 0\n");
  // A closing break answered with 0 runs another pass in the same read.
  std::vector<uint32_t> asked;
  int passes = 0;
  session->SetBreakAnswer([&](uint32_t kind) {
    asked.push_back(kind);
    return kind == VW_BREAK_PASS ? (++passes == 2 ? 1 : 0) : 1;
  });
  const std::size_t before = sink.str().size();
  session->Read();
  EXPECT_EQ(sink.str().substr(before),
            viewertest::TraceField(VW_LABEL_CC, "Carol White") + "5 2 0\n" +
                viewertest::TraceField(VW_LABEL_SUBJECT, "Quarterly report") + "5 2 0\n");
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2, 1, 2}));
}

TEST_F(SessionTest, RestoredPositionRendersFromThatFieldAgain) {
  StringSink sink;
  auto session = Open(Format::kText, sink);
  ASSERT_NE(session, nullptr);
  session->Section();
  // Page 1: the first field only.
  session->SetBreakAnswer([](uint32_t) { return 1; });
  session->Read();
  const std::string page1 = sink.str();
  EXPECT_EQ(page1, "To:\tAnn Smith; Bob Jones\n");
  const std::vector<uint8_t> afterPage1 = session->SavePosition();
  EXPECT_EQ(afterPage1.size(), VW_READ_POSITION_SIZE);

  // The rest in one read.
  session->SetBreakAnswer(nullptr);
  session->Read();
  const std::string whole = Whole(Format::kText);
  EXPECT_EQ(sink.str(), whole);
  EXPECT_EQ(session->proc()->position.fieldState, kFinished);

  // Back to the end of page 1, and the rest again.
  session->RestorePosition(afterPage1);
  EXPECT_EQ(session->SavePosition(), afterPage1);
  session->Read();
  EXPECT_EQ(sink.str(), whole + whole.substr(page1.size()));

  // Back to the end of page 1 again, now page by page.
  session->RestorePosition(afterPage1);
  const std::size_t before = sink.str().size();
  session->SetBreakAnswer([](uint32_t) { return 1; });
  for (int reads = 0; session->proc()->position.fieldState != kFinished; ++reads) {
    ASSERT_LT(reads, 40);
    session->Read();
  }
  EXPECT_EQ(sink.str().substr(before), whole.substr(page1.size()));
}

TEST_F(SessionTest, ListPositionResumesWithItsValueWithoutAHeader) {
  StringSink sink;
  auto session = Open(Format::kTrace, sink);
  ASSERT_NE(session, nullptr);
  session->Section();
  // Page by page up to the list; keep the position from before it.
  session->SetBreakAnswer([](uint32_t) { return 1; });
  std::vector<uint8_t> position;
  // The page of the flag status ends in state 8, which shows nothing; the
  // list is state 9.
  for (int reads = 0; session->proc()->position.fieldState < 8; ++reads) {
    ASSERT_LT(reads, 40);
    session->Read();
    position = session->SavePosition();
  }
  ReadPosition words{};
  ASSERT_EQ(position.size(), sizeof words);
  std::memcpy(&words, position.data(), sizeof words);
  ASSERT_EQ(words.fieldState, 8u);
  ASSERT_EQ(words.valueIndex, 0u);

  // The same position with one value already shown: the list goes on with
  // the second value, without a header.
  words.valueIndex = 1;
  std::memcpy(position.data(), &words, sizeof words);
  session->RestorePosition(position);
  const std::size_t before = sink.str().size();
  session->Read();
  EXPECT_EQ(sink.str().substr(before), viewertest::TraceText("Reports") + "5 1 0\n5 2 0\n");
}

TEST_F(SessionTest, AFailedOpenTellsWhyAndLeavesTheSinkEmpty) {
  StringSink sink;
  msgview::Error error;
  auto session = Session::Open(*filter_, "/nonexistent/x.msg", RenderOptions{}, sink, &error);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(msgview::Describe(error), "No such file or directory");
  EXPECT_EQ(sink.str(), "");
}

}  // namespace

namespace {

// One filter, many threads: each render has its own instance and storage.
TEST(ParallelRenderTest, ThreadsSharingOneFilterGiveTheSameBytes) {
  msgview::Error error;
  auto filter = msgview::Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
  ASSERT_NE(filter, nullptr) << error;
  const std::vector<std::string> files = {EXAMPLES_DIR "/note.msg", EXAMPLES_DIR "/appointment.msg",
                                          EXAMPLES_DIR "/contact.msg", "/nonexistent.msg"};
  const std::vector<msgview::Format> formats = {Format::kText, Format::kHtml, Format::kJson,
                                                Format::kTrace};
  auto renderAll = [&] {
    std::string all;
    for (const auto &file : files) {
      for (Format format : formats) {
        StringSink sink;
        msgview::Error why;
        all += msgview::RenderMessage(*filter, file, RenderOptions{format, file}, sink, &why)
                   ? sink.str()
                   : msgview::Describe(why) + "\n";
      }
    }
    return all;
  };
  const std::string expected = renderAll();
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (auto &result : results) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) result += renderAll();
    });
  }
  for (auto &thread : threads) thread.join();
  std::string five;
  for (int round = 0; round < 5; ++round) five += expected;
  for (const auto &result : results) EXPECT_EQ(result, five);
}

}  // namespace
