// Fault injection for -f eml: the storage under the render (the filter's
// reads, and the eml format's own copies of attachment data and embedded
// messages) fails its k-th open, fails its k-th read, ends a stream early at
// its k-th read, or delivers half of what its k-th read asked for, for every
// k of a clean run of a message with attachments and an embedded message,
// with a body and without one (its attachments are then read as the render
// ends).
// Whatever strikes, the render either gives the whole message, byte for
// byte, or fails as damaged having written nothing: never a message cut
// short reported as rendered. Into a sink that drops a failed render the
// attachments are read again as they are written, and those reads are
// struck as well.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "faulty_storage.h"
#include "msgfixture/builder.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

namespace {

namespace fs = std::filesystem;
using faults::Counter;
using faults::Strike;
using msgview::Error;
using msgview::ErrorKind;

msgfixture::MessageBuilder FileAttachment(const std::string &name, const std::string &bytes) {
  msgfixture::MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, name)
      .AddBinary(msgfixture::kAttachData, bytes);
  return attachment;
}

// A note with a small and a large attachment (read in several pieces) and an
// embedded note that has an attachment of its own; with `body`, a body.
msgfixture::MessageBuilder Fixture(bool body) {
  msgfixture::MessageBuilder inner;
  inner.SetClass("IPM.Note")
      .AddString(msgfixture::kSubject, "Inner")
      .AddString(msgfixture::kBody, std::string(5000, 'i'))
      .AddAttachment(FileAttachment("inner.txt", "deep"));
  msgfixture::MessageBuilder embedded;
  embedded.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(inner);
  msgfixture::MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann Smith")
      .AddString(msgfixture::kSubject, "Faults");
  if (body) message.AddString(msgfixture::kBody, std::string(6000, 'b') + "\r\nend");
  message.AddAttachment(FileAttachment("a.txt", "alpha"))
      .AddAttachment(FileAttachment("big.bin", std::string(150000, 'g')))
      .AddAttachment(embedded);
  return message;
}

class EmlFaults : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    filter_ = faults::LoadFilter();
    ASSERT_NE(filter_, nullptr);
    std::string pattern = (fs::temp_directory_path() / "eml-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = new fs::path(pattern);
    std::string writeError;
    for (bool body : {true, false}) {
      ASSERT_TRUE(Fixture(body).Write(Message(body), &writeError)) << writeError;
    }
  }
  static void TearDownTestSuite() {
    delete filter_;
    filter_ = nullptr;
    fs::remove_all(*root_);
    delete root_;
    root_ = nullptr;
  }

  static std::string Message(bool body) {
    return (*root_ / (body ? "m.msg" : "bodiless.msg")).string();
  }

  struct Outcome {
    bool rendered = false;
    Error error;
    std::string out;
  };

  // Renders the message as eml with `counter` under the storage.
  static Outcome Render(Counter &counter) { return Render(counter, GetParam(), false); }
  // The same into a sink that drops what a failed render wrote.
  static Outcome RenderStreamed(Counter &counter) { return Render(counter, GetParam(), true); }
  static Outcome Render(Counter &counter, bool body, bool sinkDropsFailed) {
    Outcome outcome;
    Error openError;
    std::unique_ptr<msgview::Storage> storage = msgview::OpenCfbStorage(Message(body), &openError);
    EXPECT_NE(storage, nullptr) << openError;
    if (storage == nullptr) return outcome;
    msgview::RenderOptions options;
    options.format = msgview::Format::kEml;
    options.sinkDropsFailed = sinkDropsFailed;
    msgview::StringSink sink;
    msgview::Diagnostics details;
    outcome.rendered = msgview::RenderMessage(
        *filter_, std::make_unique<faults::FaultyStorage>(std::move(storage), counter), options,
        sink, &outcome.error, &details);
    outcome.out = std::move(sink.str());
    return outcome;
  }

  // Whatever failed to open or to read is lost, and so is the rest of a
  // stream ended early; a short read loses nothing, as the rest arrives with
  // the next.
  static void ExpectStrikeOutcome(const Counter &counter, const Outcome &outcome) {
    switch (counter.strike) {
      case Strike::kFailOpen:
      case Strike::kFailRead:
        EXPECT_FALSE(outcome.rendered);
        break;
      case Strike::kEndEarly:
        EXPECT_EQ(outcome.rendered, counter.atEnd) << outcome.error;
        break;
      case Strike::kShortHalf:
        EXPECT_TRUE(outcome.rendered) << outcome.error;
        break;
    }
  }

  static msgview::Filter *filter_;
  static fs::path *root_;
};

msgview::Filter *EmlFaults::filter_ = nullptr;
fs::path *EmlFaults::root_ = nullptr;

TEST_P(EmlFaults, EveryOpenAndReadStruckInTurn) {
  Counter clean;
  const Outcome baseline = Render(clean);
  ASSERT_TRUE(baseline.rendered) << baseline.error;
  EXPECT_FALSE(clean.struck);
  // The whole message: both attachments, the embedded one with its own.
  for (const char *part : {"filename=\"a.txt\"", "filename=\"big.bin\"", "filename=\"inner.txt\"",
                           "Content-Type: message/rfc822", "Subject: Inner\n"}) {
    EXPECT_NE(baseline.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(baseline.out.find("\nend\n") != std::string::npos, GetParam());
  ASSERT_GT(clean.opens, 20);
  ASSERT_GT(clean.reads, 20);

  // How often each strike met a read at its stream's end.
  std::map<Strike, int> atEnd;
  faults::StrikeInTurn(clean, [&](Counter &counter) {
    const Outcome outcome = Render(counter);
    EXPECT_TRUE(counter.struck);
    if (outcome.rendered) {
      EXPECT_EQ(outcome.out, baseline.out);
    } else {
      EXPECT_EQ(outcome.error.kind, ErrorKind::kDamaged) << outcome.error;
      EXPECT_EQ(outcome.out, "");
    }
    atEnd[counter.strike] += counter.atEnd ? 1 : 0;
    ExpectStrikeOutcome(counter, outcome);
  });
  // The reads struck both at a stream's end and within one.
  for (Strike strike : {Strike::kFailRead, Strike::kEndEarly, Strike::kShortHalf}) {
    SCOPED_TRACE(faults::StrikeName(strike));
    EXPECT_GT(atEnd[strike], 0);
    EXPECT_LT(atEnd[strike], clean.reads);
  }
}

// When the sink drops what a failed render wrote, the attachments are read
// once more as they are written: a fault in those reads too fails the render
// as damaged, and the message that renders is the one held above.
TEST_P(EmlFaults, StreamedAttachmentsStruckInTurn) {
  Counter held;
  const Outcome baseline = Render(held);
  ASSERT_TRUE(baseline.rendered) << baseline.error;
  Counter clean;
  const Outcome streamed = RenderStreamed(clean);
  ASSERT_TRUE(streamed.rendered) << streamed.error;
  EXPECT_EQ(streamed.out, baseline.out);
  // Each attachment's stream read twice more: its digest, then its lines.
  EXPECT_GT(clean.reads, held.reads);

  // How often a failed render had begun its output when the strike came.
  std::map<Strike, int> late;
  faults::StrikeInTurn(clean, [&](Counter &counter) {
    const Outcome outcome = RenderStreamed(counter);
    EXPECT_TRUE(counter.struck);
    if (outcome.rendered) {
      EXPECT_EQ(outcome.out, baseline.out);
    } else {
      EXPECT_EQ(outcome.error.kind, ErrorKind::kDamaged) << outcome.error;
      late[counter.strike] += outcome.out.empty() ? 0 : 1;
    }
    ExpectStrikeOutcome(counter, outcome);
  });
  // Some faults struck as the message was being written.
  for (Strike strike : {Strike::kFailOpen, Strike::kFailRead, Strike::kEndEarly}) {
    SCOPED_TRACE(faults::StrikeName(strike));
    EXPECT_GT(late[strike], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(BodyOrNot, EmlFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "WithBody" : "AttachmentsLast");
                         });

}  // namespace
