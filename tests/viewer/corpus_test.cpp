// The real messages of ../shared/corpus: every one renders in every format,
// and the 8-bit ones show their subject, recipients and body, checked against
// their own streams read with libgsf here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "corpus_files.h"
#include "json_check.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using msgview::Filter;
using msgview::Format;
using msgview::RenderOptions;
using msgview::StringSink;

// Set by the build; the tests skip themselves when the folder is absent.
const fs::path kCorpus = MSGVIEW_CORPUS_DIR;

// The characters a text shows: printable ASCII and tabs kept, a CR a line
// break that swallows the byte after it within the same 2048-byte block,
// everything else dropped.
std::string Shown(const std::string &bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r') {
      out += '\n';
      // The byte at index 2047 is the last of its block, so a CR there swallows nothing. For CR LF
      // the result is the same, as a LF alone is dropped; it matters when a printable byte follows
      // the CR.
      if (i % 2048 != 2047) ++i;
    } else if ((b >= 0x20 && b <= 0x7F) || b == '\t') {
      out += static_cast<char>(b);
    }
  }
  return out;
}

class CorpusTest : public ::testing::TestWithParam<msgview::StorageKind> {
 protected:
  // An absent corpus skips the test, but a filter library that does not load fails it. Each test
  // loads a filter of its own.
  void SetUp() override {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    msgview::Error error;
    filter_ = Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
    ASSERT_NE(filter_, nullptr) << error;
  }
  std::unique_ptr<Filter> filter_;
};

TEST_P(CorpusTest, EveryMessageRendersInEveryFormat) {
  const auto files = corpus::Messages(kCorpus);
  ASSERT_FALSE(files.empty());
  for (const fs::path &file : files) {
    for (Format format : {Format::kText, Format::kHtml, Format::kJson, Format::kTrace}) {
      SCOPED_TRACE(file.string() + " as " + std::string(msgview::FileExtension(format)));
      StringSink sink;
      msgview::Error error;
      // Captured around the render alone, so that a renderer that prints to stderr fails even when
      // it returns true.
      testing::internal::CaptureStderr();
      EXPECT_TRUE(msgview::RenderMessage(
          *filter_, file, RenderOptions{format, file.filename(), GetParam()}, sink, &error))
          << error;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      // A message with UTF-16 strings only shows nothing as text.
      if (format != Format::kText) {
        EXPECT_FALSE(sink.str().empty());
      }
      if (format == Format::kJson) {
        EXPECT_TRUE(jsoncheck::Parse(sink.str()));
        // The output is one line: line breaks inside values have to be escaped, which leaves the
        // final newline as the single one.
        EXPECT_EQ(std::count(sink.str().begin(), sink.str().end(), '\n'), 1);
      }
      if (format == Format::kTrace) {
        // rfind with position 0 tests the start of the text: the trace opens with the section call
        // and, below, closes with the end of the body.
        EXPECT_EQ(sink.str().rfind("18 0 0 0\n90 196864\n", 0), 0u);
        EXPECT_TRUE(sink.str().ends_with("5 2 0\n"));
      }
    }
  }
}

TEST_P(CorpusTest, EightBitMessagesShowSubjectRecipientsAndBody) {
  std::ifstream list(kCorpus / "ansi.txt");
  ASSERT_TRUE(list) << "ansi.txt";
  std::string line;
  int checked = 0;
  while (std::getline(list, line)) {
    // Blank lines and lines starting with '#' in the list name no file.
    if (line.empty() || line[0] == '#') continue;
    const fs::path file = kCorpus / line;
    SCOPED_TRACE(file.string());
    StringSink text;
    StringSink json;
    msgview::Error error;
    // The last option, true, asks for the classic rendering, which shows the display strings
    // compared below and not the recipient table.
    ASSERT_TRUE(msgview::RenderMessage(
        *filter_, file, RenderOptions{Format::kText, line, GetParam(), true}, text, &error))
        << error;
    ASSERT_TRUE(msgview::RenderMessage(
        *filter_, file, RenderOptions{Format::kJson, line, GetParam(), true}, json, &error))
        << error;
    auto value = jsoncheck::Parse(json.str());
    ASSERT_TRUE(value);
    // Looks a field up by its label id and gives the first match. A missing field is nullopt,
    // which compares unequal to the expected string and fails the check without a crash.
    auto fieldValue = [&](uint32_t label) -> std::optional<std::string> {
      for (const auto &f : value->Find("fields")->array) {
        if (f.Find("id")->number == label) return f.Find("value")->string;
      }
      return std::nullopt;
    };

    const corpus::GsfMessage message(file.string());
    const auto subject = message.Stream("__substg1.0_0037001E");
    const auto to = message.Stream("__substg1.0_0E04001E");
    const auto body = message.Stream("__substg1.0_1000001E");
    // The To stream may be absent, so it is not required here and is tested for before its use.
    ASSERT_TRUE(subject && body) << "an 8-bit message has an 8-bit subject and body";
    // Streams of no more than one byte are passed over, here and for the recipients and body.
    if (subject->size() > 1) {
      EXPECT_NE(text.str().find("Subject:\t" + Shown(*subject) + "\n"), std::string::npos);
      EXPECT_EQ(fieldValue(VW_LABEL_SUBJECT), Shown(*subject));
    }
    if (to && to->size() > 1) {
      // To is the first line of the text when it is shown, so it must stand at position 0.
      EXPECT_EQ(text.str().rfind("To:\t" + Shown(*to) + "\n", 0), 0u);
      EXPECT_EQ(fieldValue(VW_LABEL_TO), Shown(*to));
    }
    if (body->size() > 1) {
      // The first newline ends the last header line and the second is the blank line before the
      // body.
      EXPECT_NE(text.str().find("\n\n" + Shown(*body)), std::string::npos);
      EXPECT_EQ(value->Find("body")->string, Shown(*body));
    }
    ++checked;
  }
  // Without this a list with nothing but comments would pass without one message checked.
  EXPECT_GT(checked, 0);
}

// Runs each test once for each storage reader; the names "cfb" and "gsf" end the test names, so a
// failure tells which reader it came from.
INSTANTIATE_TEST_SUITE_P(Storages, CorpusTest,
                         ::testing::Values(msgview::StorageKind::kCfb, msgview::StorageKind::kGsf),
                         [](const auto &info) {
                           return info.param == msgview::StorageKind::kCfb ? "cfb" : "gsf";
                         });

}  // namespace
