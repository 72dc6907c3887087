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

// The parameter is the library that reads the storage, so each test runs once for each of the two
// and the expected output has to be the same unless a test branches on GetParam().
class RenderTest : public viewertest::WithFilter<::testing::TestWithParam<msgview::StorageKind>> {
 protected:
  // For the tests that expect a failure and so call RenderMessage themselves; Render below would
  // report the failure as an error of the test.
  static RenderOptions Options(Format format, const std::string &name) {
    return RenderOptions{format, name, GetParam(), true};  // the classic rendering
  }
  // Gives whatever reached the sink, even after a failed render: EXPECT_TRUE records the failure
  // and the caller's comparison still runs. Without a name the path stands in for it, which
  // matters just to the formats that print the name.
  static std::string Render(const std::string &path, Format format, std::string name = "") {
    StringSink sink;
    msgview::Error error;
    RenderOptions options{format, name.empty() ? path : name, GetParam(), true};
    EXPECT_TRUE(RenderMessage(*filter_, path, options, sink, &error)) << path << ": " << error;
    return sink.str();
  }
};

TEST_P(RenderTest, InterfaceExampleNote) {
  TempDir dir;
  const std::string path = dir.Write("note.msg", viewertest::ExampleNote());
  // The text format turns the carriage return between the body's lines into a newline and adds one
  // at the end, while the trace below keeps the character as the filter passed it.
  EXPECT_EQ(Render(path, Format::kText), "To:\tAnn\nSubject:\tHi\n\nHello\nBye\n");
  EXPECT_EQ(Render(path, Format::kTrace), std::string(viewertest::kSectionTrace) +
                                              viewertest::TraceField(VW_LABEL_TO, "Ann") +
                                              viewertest::TraceField(VW_LABEL_SUBJECT, "Hi") +
                                              viewertest::TraceBody("Hello\rBye") + "5 2 0\n");
}

// The text is spelled out here instead of being built by ExpectedText, so a mistake shared by that
// helper and the renderer would still show.
TEST_P(RenderTest, SampleNoteAsText) {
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

// The three samples go through all four of these formats from one description each, so a
// difference between formats points at the renderer and not at the expectation.
TEST_P(RenderTest, SamplesInEveryFormat) {
  struct Case {
    const char *file;
    Shown shown;
    // The html title. The contact has no subject, so its title is the last part of the name:
    // "examples/contact.msg" gives "contact.msg".
    const char *title;
  } cases[] = {
      {"note.msg", viewertest::ExampleNoteShown(), "Quarterly report"},
      {"appointment.msg", viewertest::ExampleAppointmentShown(), "Planning meeting"},
      {"contact.msg", viewertest::ExampleContactShown(), "contact.msg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(EXAMPLES_DIR) + "/" + c.file;
    // The name differs from the path on purpose: html and json must use the name they are given
    // and not the path that was opened.
    const std::string name = std::string("examples/") + c.file;
    EXPECT_EQ(Render(path, Format::kText), viewertest::ExpectedText(c.shown));
    EXPECT_EQ(Render(path, Format::kTrace), viewertest::ExpectedTrace(c.shown));
    EXPECT_EQ(Render(path, Format::kHtml, name), viewertest::ExpectedHtml(c.shown, c.title));
    const std::string json = Render(path, Format::kJson, name);
    EXPECT_EQ(json, viewertest::ExpectedJson(c.shown, name));
    // An exact match alone would also accept a mistake made in both the renderer and ExpectedJson;
    // the parser checks the syntax on its own.
    EXPECT_TRUE(jsoncheck::Parse(json)) << json;
  }
}

TEST_P(RenderTest, HostileFieldValuesAreShownNotRun) {
  const std::string subject = "<script>alert('\"x\" & y')</script>";
  const std::string to = "</td></tr></table><img src=x onerror=alert(1)>";
  // The literals are split because a hex escape takes in every hex digit that follows: "\x01b"
  // would be one escape, not a control byte and a "b".
  std::string body =
      "a\x01"
      "b\x1b[31mc\x7f"
      "d\x80\xff</div>\r\n\"\\";
  msgfixture::MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, to)
      .AddString(msgfixture::kSubject, subject)
      .AddString(msgfixture::kBody, body);
  TempDir dir;
  const std::string path = dir.Write("hostile.msg", message);

  // The filter drops the control bytes and those above 0x7F; DEL comes through.
  const Shown shown{{{VW_LABEL_TO, to}, {VW_LABEL_SUBJECT, subject}},
                    "ab[31mc\x7f"
                    "d</div>\r\"\\"};
  const std::string html = Render(path, Format::kHtml, "hostile.msg");
  EXPECT_EQ(html, viewertest::ExpectedHtml(shown, subject));
  // These searches do not depend on the expected page built above, so they hold even if that
  // helper escaped too little.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("<title>&lt;script&gt;alert(&#39;&quot;x&quot; &amp; y&#39;)&lt;/script&gt;"
                      "</title>"),
            std::string::npos);
  // DEL is shown as its picture U+2421, the bytes E2 90 A1. Of the CR LF pair the filter drops the
  // LF as a control byte, and the CR that is left becomes a single newline.
  EXPECT_NE(html.find("ab[31mc\xE2\x90\xA1"
                      "d&lt;/div&gt;\n&quot;\\</div>"),
            std::string::npos);

  const std::string json = Render(path, Format::kJson, "hostile.msg");
  auto value = jsoncheck::Parse(json);
  // Fatal, because the lines below dereference the parsed value; the size check does the same for
  // the two indexes.
  ASSERT_TRUE(value) << json;
  const auto &fields = value->Find("fields")->array;
  ASSERT_EQ(fields.size(), 2u);
  // Decoding has to give back the exact input: escaping may change how a value is written, never
  // what it says.
  EXPECT_EQ(fields[0].Find("value")->string, to);
  EXPECT_EQ(fields[1].Find("value")->string, subject);
  EXPECT_EQ(value->Find("body")->string,
            "ab[31mc\x7f"
            "d</div>\n\"\\");
  // JSON allows a bare DEL in a string, but the output is kept to printable ASCII, so it is
  // escaped.
  EXPECT_NE(json.find("\\u007f"), std::string::npos);
}

// Every reason is tried in each of four formats, since a format that wrote its opening part too
// early would leave output behind a failure.
TEST_P(RenderTest, ErrorsNameTheReasonAndWriteNothing) {
  TempDir dir;
  std::string garbage(2048, '\x33');
  // The signature of a compound file gets the bytes past the first check, so the failure comes
  // from the nonsense after it and is reported as damage, not as "not a compound file".
  garbage.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  msgfixture::MessageBuilder noProperties = viewertest::ExampleNote();
  // The container stays valid here and just the message inside it is incomplete, which has its own
  // error.
  noProperties.OmitPropertyStream();
  struct Case {
    std::string path;
    // A reason that ends in a space is a prefix: the rest of the message is left open. The others
    // must match whole.
    std::string error;
  } cases[] = {
      {dir.File("missing.msg"), "No such file or directory"},
      {dir.File(""), "Is a directory"},
      {dir.Write("text.msg", "hello\n"), "not a compound file"},
      {dir.Write("empty.msg", ""), "empty file"},
      {dir.Write("noprops.msg", noProperties), "not an Outlook message (no property stream)"},
      {dir.Write("garbage.msg", garbage), "damaged compound file: "},
  };
  for (const Case &c : cases) {
    for (Format format : {Format::kText, Format::kHtml, Format::kJson, Format::kTrace}) {
      SCOPED_TRACE(c.path);
      StringSink sink;
      msgview::Error error;
      // The capture has to be ended by GetCapturedStderr before the next round starts another one,
      // as gtest allows one at a time.
      testing::internal::CaptureStderr();
      EXPECT_FALSE(RenderMessage(*filter_, c.path, Options(format, c.path), sink, &error));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      if (c.error.back() == ' ') {
        EXPECT_EQ(msgview::Describe(error).rfind(c.error, 0), 0u) << error;
      } else {
        EXPECT_EQ(msgview::Describe(error), c.error);
      }
      EXPECT_EQ(sink.str(), "");
    }
  }
}

// Reads a little-endian number from its highest byte down, so the bytes 03 00 00 00 give 3. The
// cast stops a byte of 0x80 or more from being sign-extended over the higher ones. The caller
// makes sure that four bytes are there.
uint32_t Le32At(const std::string &bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The inverse of Le32At, overwriting four bytes in place so that no later offset moves: 0x7FFF is
// written as FF 7F 00 00.
void PutLe32(std::string *bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Damaged files: whatever the storage library says is captured for -v, never
// printed, and the error says the file is damaged.
TEST_P(RenderTest, DamagedFilesFailWithWarningsInTheDetails) {
  const std::string whole = viewertest::ReadFile(EXAMPLES_DIR "/note.msg");
  ASSERT_GT(whole.size(), 1024u);
  // 512-byte sectors: sector n starts at (n + 1) * 512.
  std::string loops = whole;  // every FAT entry points at itself
  // The header holds the number of the first FAT sector at 0x4C. Sector 0 follows the 512-byte
  // header, hence the added one.
  const std::size_t fat = (Le32At(whole, 0x4C) + 1) * 512;
  // 128 entries of four bytes fill the one 512-byte sector. A reader that followed such a chain
  // without a bound would never come to its end.
  for (uint32_t i = 0; i < 128; ++i) PutLe32(&loops, fat + 4 * i, i);
  std::string miniFat = whole;  // the mini FAT starts far beyond the file
  // The header's field at 0x3C is the first mini FAT sector. Sector 0x7FFF would start at 32768 *
  // 512, which is 16 MiB into the file.
  PutLe32(&miniFat, 0x3C, 0x7FFF);
  std::string sizes = whole;  // directory entries claim streams larger than the file
  const std::size_t directory = (Le32At(whole, 0x30) + 1) * 512;
  // Entry 0 is the root, so the next three are changed; with 128 bytes each, four entries fit the
  // first directory sector. The size is at 0x78 in an entry, and 1u << 27 claims 128 MiB.
  for (int entry = 1; entry < 4; ++entry) PutLe32(&sizes, directory + 128 * entry + 0x78, 1u << 27);
  // The header and the first two sectors remain.
  std::string cut = whole.substr(0, 1536);

  TempDir dir;
  for (const auto &[name, bytes] : {std::pair{"loops", loops}, std::pair{"minifat", miniFat},
                                    std::pair{"sizes", sizes}, std::pair{"cut", cut}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(std::string(name) + ".msg", bytes);
    for (Format format : {Format::kText, Format::kJson}) {
      StringSink sink;
      msgview::Error error;
      msgview::Diagnostics diagnostics;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(
          RenderMessage(*filter_, path, Options(format, path), sink, &error, &diagnostics));
      const std::vector<std::string> details = diagnostics.StorageWarnings();
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(msgview::Describe(error).rfind("damaged compound file: ", 0), 0u) << error;
      // The error is reported on one line, whatever the storage library put into its own message.
      EXPECT_EQ(msgview::Describe(error).find('\n'), std::string::npos) << error;
      for (const std::string &line : details) EXPECT_EQ(line.find('\n'), std::string::npos);
      // libgsf says what it found; our own reader puts it in the error, and
      // so does the check before libgsf of stream sizes the file cannot hold.
      if (GetParam() == msgview::StorageKind::kGsf && std::string(name) != "cut" &&
          std::string(name) != "sizes") {
        EXPECT_FALSE(details.empty());
      }
    }
  }
}

// A body whose sector chain leads out of the file fails the render as
// damaged, also when the fields before it are out already.
TEST_P(RenderTest, ABodyThatCannotBeReachedFailsTheRender) {
  msgfixture::MessageBuilder message = viewertest::ExampleNote();
  // Streams below 4096 bytes live in the mini stream, whose chains are in another table; 6000
  // bytes get their chain in the FAT patched below.
  message.AddString(msgfixture::kBody, std::string(6000, 'x'));  // regular sectors
  TempDir dir;
  std::string bytes = viewertest::ReadFile(dir.Write("whole.msg", message));
  // The body's directory entry: its UTF-16 name at the start of a 128-byte
  // entry; its first sector at 0x74. Point that sector's FAT entry past the end.
  std::string name;
  // ASCII in UTF-16LE is each character followed by a zero byte.
  for (char c : std::string("__substg1.0_1000001E")) name += std::string{c, '\0'};
  // The search starts after the header and steps by whole entries, since sectors begin at
  // multiples of 512 and 128 divides that.
  std::size_t entry = 512;
  while (entry + 128 <= bytes.size() && bytes.compare(entry, name.size(), name) != 0) entry += 128;
  // The loop also ends when no entry matched, and then entry + 128 is past the size; this stops
  // the test before the reads below.
  ASSERT_LT(entry + 128, bytes.size());
  const uint32_t first = Le32At(bytes, entry + 0x74);
  // The first FAT sector covers sectors 0 to 127, so a higher number would put the patch into some
  // other sector.
  ASSERT_LT(first, 128u);
  const std::size_t fat = (Le32At(bytes, 0x4C) + 1) * 512;
  // The body needs 12 sectors, so the second link of its chain is needed. 0x00FFFFFF is below the
  // special marks such as end of chain and is taken as a sector number, about 8 GiB into the file.
  PutLe32(&bytes, fat + 4 * first, 0x00FFFFFF);
  const std::string path = dir.Write("damaged.msg", bytes);

  StringSink sink;
  msgview::Error error;
  testing::internal::CaptureStderr();
  msgview::Diagnostics diagnostics;
  EXPECT_FALSE(
      RenderMessage(*filter_, path, Options(Format::kText, path), sink, &error, &diagnostics));
  const std::vector<std::string> details = diagnostics.StorageWarnings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(msgview::Describe(error).rfind("damaged compound file: ", 0), 0u) << error;
  // libgsf checks the whole allocation table when it opens the file; our own
  // reader finds the bad chain when the body is opened.
  if (GetParam() == msgview::StorageKind::kGsf) {
    EXPECT_EQ(sink.str(), "");
    EXPECT_FALSE(details.empty());
  } else {
    // The fields were streamed before the body was opened and cannot be taken back, so the caller
    // has to go by the return value. The blank line that comes before a body is missing too.
    EXPECT_EQ(sink.str(), "To:\tAnn\nSubject:\tHi\n") << "the body is not shown";
  }
}

// The third argument names the runs, so a failure reads as "/cfb" or "/gsf" instead of "/0" or
// "/1". gtest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Storages, RenderTest,
                         ::testing::Values(msgview::StorageKind::kCfb, msgview::StorageKind::kGsf),
                         [](const auto &info) {
                           return info.param == msgview::StorageKind::kCfb ? "cfb" : "gsf";
                         });

}  // namespace
