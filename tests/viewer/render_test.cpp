// Whole messages through the real filter library: each format's exact output,
// the errors, and the warnings of damaged files.
#include <gtest/gtest.h>

#include "expected.h"
#include "json_check.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

using msgview::Filter;
using msgview::Format;
using msgview::RenderMessage;
using msgview::RenderOptions;
using msgview::StringSink;
using viewertest::Shown;
using viewertest::TempDir;

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    filter_ = Filter::Load(MSGFILTER_LIBRARY_PATH, &error).release();
    ASSERT_NE(filter_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete filter_;
    filter_ = nullptr;
  }

  static std::string Render(const std::string& path, Format format, std::string name = "") {
    StringSink sink;
    std::string error;
    RenderOptions options{format, name.empty() ? path : name};
    EXPECT_TRUE(RenderMessage(*filter_, path, options, sink, &error)) << path << ": " << error;
    return sink.str();
  }

  static Filter* filter_;
};

Filter* RenderTest::filter_ = nullptr;

TEST_F(RenderTest, InterfaceExampleNote) {
  TempDir dir;
  const std::string path = dir.Write("note.msg", viewertest::ExampleNote());
  EXPECT_EQ(Render(path, Format::kText), "To:\tAnn\nSubject:\tHi\n\nHello\nBye\n");
  EXPECT_EQ(Render(path, Format::kTrace),
            std::string(viewertest::kSectionTrace) + viewertest::TraceField(VW_LABEL_TO, "Ann") +
                viewertest::TraceField(VW_LABEL_SUBJECT, "Hi") +
                viewertest::TraceBody("Hello\rBye") + "5 2 0\n");
}

TEST_F(RenderTest, SampleNoteAsText) {
  EXPECT_EQ(Render(EXAMPLES_DIR "/note.msg", Format::kText),
            "To:\tAnn Smith; Bob Jones\n"
            "Cc:\tCarol White\n"
            "Subject:\tQuarterly report\n"
            "Importance:\tHigh\n"
            "Follow up:\tFollow up\n"
            "Flag status:\tFlagged\n"
            "Categories:\tFinance, Reports\n"
            "\n"
            "Hello Ann,\n"
            "\n"
            "the quarterly report is attached.\n"
            "Figures are final.\n"
            "\n"
            "Regards,\n"
            "Bob\n");
}

TEST_F(RenderTest, SamplesInEveryFormat) {
  struct Case {
    const char* file;
    Shown shown;
    const char* title;
  } cases[] = {
      {"note.msg", viewertest::ExampleNoteShown(), "Quarterly report"},
      {"appointment.msg", viewertest::ExampleAppointmentShown(), "Planning meeting"},
      {"contact.msg", viewertest::ExampleContactShown(), "contact.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(EXAMPLES_DIR) + "/" + c.file;
    const std::string name = std::string("examples/") + c.file;
    EXPECT_EQ(Render(path, Format::kText), viewertest::ExpectedText(c.shown));
    EXPECT_EQ(Render(path, Format::kTrace), viewertest::ExpectedTrace(c.shown));
    EXPECT_EQ(Render(path, Format::kHtml, name), viewertest::ExpectedHtml(c.shown, c.title));
    const std::string json = Render(path, Format::kJson, name);
    EXPECT_EQ(json, viewertest::ExpectedJson(c.shown, name));
    EXPECT_TRUE(jsoncheck::Parse(json)) << json;
  }
}

TEST_F(RenderTest, HostileFieldValuesAreShownNotRun) {
  const std::string subject = "<script>alert('\"x\" & y')</script>";
  const std::string to = "</td></tr></table><img src=x onerror=alert(1)>";
  std::string body = "a\x01" "b\x1b[31mc\x7f" "d\x80\xff</div>\r\n\"\\";
  msgfixture::MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, to)
      .AddString(msgfixture::kSubject, subject)
      .AddString(msgfixture::kBody, body);
  TempDir dir;
  const std::string path = dir.Write("hostile.msg", message);

  // The filter drops the control bytes and those above 0x7F; DEL comes through.
  const Shown shown{{{VW_LABEL_TO, to}, {VW_LABEL_SUBJECT, subject}}, "ab[31mc\x7f" "d</div>\r\"\\"};
  const std::string html = Render(path, Format::kHtml, "hostile.msg");
  EXPECT_EQ(html, viewertest::ExpectedHtml(shown, subject));
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("<title>&lt;script&gt;alert(&#39;&quot;x&quot; &amp; y&#39;)&lt;/script&gt;"
                      "</title>"),
            std::string::npos);
  EXPECT_NE(html.find("ab[31mc\xE2\x90\xA1" "d&lt;/div&gt;\n&quot;\\</div>"), std::string::npos);

  const std::string json = Render(path, Format::kJson, "hostile.msg");
  auto value = jsoncheck::Parse(json);
  ASSERT_TRUE(value) << json;
  const auto& fields = value->Find("fields")->array;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].Find("value")->string, to);
  EXPECT_EQ(fields[1].Find("value")->string, subject);
  EXPECT_EQ(value->Find("body")->string, "ab[31mc\x7f" "d</div>\n\"\\");
  EXPECT_NE(json.find("\\u007f"), std::string::npos);
}

TEST_F(RenderTest, ErrorsNameTheReasonAndWriteNothing) {
  TempDir dir;
  std::string garbage(2048, '\x33');
  garbage.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  msgfixture::MessageBuilder noProperties = viewertest::ExampleNote();
  noProperties.OmitPropertyStream();
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {dir.File("missing.msg"), "No such file or directory"},
      {dir.File(""), "Is a directory"},
      {dir.Write("text.msg", "hello\n"), "not a compound file"},
      {dir.Write("empty.msg", ""), "not a compound file"},
      {dir.Write("noprops.msg", noProperties), "not an Outlook message (no property stream)"},
      {dir.Write("garbage.msg", garbage), "damaged compound file: "},
  };
  for (const Case& c : cases) {
    for (Format format : {Format::kText, Format::kHtml, Format::kJson, Format::kTrace}) {
      SCOPED_TRACE(c.path);
      StringSink sink;
      std::string error;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(RenderMessage(*filter_, c.path, RenderOptions{format, c.path}, sink, &error));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      if (c.error.back() == ' ') {
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      } else {
        EXPECT_EQ(error, c.error);
      }
      EXPECT_EQ(sink.str(), "");
    }
  }
}

// A file cut short: libgsf's complaints are captured, never printed.
TEST_F(RenderTest, DamagedFilesWarnIntoTheDetailsNotOntoStandardError) {
  const std::string whole = viewertest::ReadFile(EXAMPLES_DIR "/note.msg");
  TempDir dir;
  bool anyDetails = false;
  for (std::size_t size = 512; size < whole.size(); size += 512) {
    SCOPED_TRACE(size);
    const std::string path = dir.Write("cut.msg", whole.substr(0, size));
    StringSink sink;
    std::string error;
    std::vector<std::string> details;
    testing::internal::CaptureStderr();
    const bool ok =
        RenderMessage(*filter_, path, RenderOptions{Format::kText, path}, sink, &error, &details);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (!ok) {
      EXPECT_TRUE(error.rfind("damaged compound file: ", 0) == 0 ||
                  error == "not an Outlook message (no property stream)")
          << error;
    }
    anyDetails = anyDetails || !details.empty();
  }
  EXPECT_TRUE(anyDetails) << "some cut gives libgsf something to say";
}

}  // namespace
