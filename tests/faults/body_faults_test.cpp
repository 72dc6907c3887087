// Fault injection while the formats read the formatted bodies: the storage
// under the render fails its k-th open, fails its k-th read, ends a stream
// early at its k-th read, or delivers half of what its k-th read asked for,
// for every k of a clean run, in -f text, html, json and eml, over messages
// whose shown body is RTF-encapsulated HTML with its pictures by content id
// and by content location, an HTML stream beyond the sanitizer's bounds,
// and damaged RTF that is the only body. Whatever strikes, the render gives
// the clean run's output byte for byte (a short read loses nothing), or
// fails as damaged; eml then has written nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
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
using msgview::Format;

// The low half of a tag is the property's type: 0x0102 for the values given to AddBinary, 0x001E
// for those given to AddString.
constexpr uint32_t kRtfBody = 0x10090102;
constexpr uint32_t kHtmlBody = 0x10130102;
constexpr uint32_t kMimeType = 0x370E001E;
constexpr uint32_t kContentId = 0x3712001E;
constexpr uint32_t kContentLocation = 0x3713001E;

// RTF stored uncompressed ("MELA").
std::string Mela(std::string_view rtf) {
  std::string out;
  // Appends four bytes, lowest first, whatever the byte order of the host.
  auto le = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // The first size counts all that follows it: the three remaining header fields of 4 bytes each
  // and the text. For 5 bytes of RTF the two sizes are 17 and 5.
  le(static_cast<uint32_t>(rtf.size() + 12));
  le(static_cast<uint32_t>(rtf.size()));
  // Written lowest byte first, this spells M, E, L, A.
  le(0x414C454D);
  le(0);
  return out + std::string(rtf);
}

// `tag` chooses how a body may refer to the picture, by content id or by content location. The
// bytes are not a real PNG, but only their type and their content are compared.
msgfixture::MessageBuilder Picture(const std::string &name, uint32_t tag, const std::string &ref) {
  msgfixture::MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, name)
      .AddString(kMimeType, "image/png")
      .AddString(tag, ref)
      .AddBinary(msgfixture::kAttachData, std::string(3000, 'p'));
  return attachment;
}

msgfixture::MessageBuilder Note() {
  msgfixture::MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann Smith")
      .AddString(msgfixture::kSubject, "Faults");
  return message;
}

// A fixture is known by its position in Fixtures(): the test parameter and Expected::fixture both
// hold that index, so reordering the list means changing them too.
struct Fixture {
  const char *name;
  msgfixture::MessageBuilder message;
};

// Builds every message afresh on each call, without using the suite's shared state, because the
// test names are made from it before any set-up has run.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  {
    // Encapsulated HTML whose pictures are attachments, and a plain body.
    msgfixture::MessageBuilder m = Note();
    // The body asks for images/chart.png while the attachment's location is just chart.png; the
    // clean HTML run must still show both pictures.
    m.AddString(msgfixture::kBody, "Plain words")
        .AddBinary(kRtfBody,
                   Mela("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64}{\\*\\htmltag <p>}" +
                        std::string(3000, 'w') +
                        "{\\*\\htmltag <img src=\"cid:logo@x\"><img src=\"images/chart.png\">}"
                        "{\\*\\htmltag </p>}}"))
        .AddAttachment(Picture("logo.png", kContentId, "logo@x"))
        .AddAttachment(Picture("chart.png", kContentLocation, "chart.png"));
    fixtures.push_back({"rtf_pictures", std::move(m)});
  }
  {
    // An HTML stream past the sanitizer's depth and attribute bounds.
    std::string html = "<p title=\"" + std::string(70000, 't') + "\">x</p>";
    // 300 open elements go past the limit of 256, and the 70000-byte title above goes past 65536.
    // The picture comes after both, so it also shows that rendering goes on once the bounds are
    // hit.
    for (int i = 0; i < 300; ++i) html += "<div>";
    html += "<img src=\"http://example.com/a/pic.png\">deep";
    msgfixture::MessageBuilder m = Note();
    m.AddString(msgfixture::kBody, "Plain words")
        .AddBinary(kHtmlBody, html)
        .AddAttachment(Picture("pic.png", kContentLocation, "http://example.com/a/pic.png"));
    fixtures.push_back({"html_bounds", std::move(m)});
  }
  {
    // Damaged RTF, the only body: its text is the message's.
    std::string rtf = "{\\rtf1\\ansi Top caf\\'zz\\'e9 ";
    for (int i = 0; i < 1100; ++i) rtf += "{";
    rtf += "deep";
    for (int i = 0; i < 1100; ++i) rtf += "}";
    rtf += " end\\bin99999 xyz}";
    msgfixture::MessageBuilder m = Note();
    m.AddBinary(kRtfBody, Mela(rtf));
    fixtures.push_back({"rtf_damaged_only", std::move(m)});
  }
  return fixtures;
}

using Param = std::tuple<int, Format>;

class BodyFaults : public ::testing::TestWithParam<Param> {
 protected:
  // The filter and the message files are made once for the suite and shared by all parameters; the
  // tests only read them.
  static void SetUpTestSuite() {
    filter_ = faults::LoadFilter();
    ASSERT_NE(filter_, nullptr);
    std::string pattern = (fs::temp_directory_path() / "body-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = new fs::path(pattern);
    std::string writeError;
    for (const Fixture &fixture : Fixtures()) {
      ASSERT_TRUE(fixture.message.Write(Path(fixture.name), &writeError)) << writeError;
    }
  }
  static void TearDownTestSuite() {
    delete filter_;
    filter_ = nullptr;
    fs::remove_all(*root_);
    delete root_;
    root_ = nullptr;
  }
  // Usable only between set-up and tear-down, while root_ is set.
  static std::string Path(const std::string &name) { return (*root_ / (name + ".msg")).string(); }

  struct Outcome {
    // Starts as false, so a storage that does not open counts as a failed render.
    bool rendered = false;
    Error error;
    std::string out;
    std::vector<std::string> notices;
  };

  // The container is opened before it is wrapped, so opening the file itself is not counted or
  // struck; only the opens and reads made by the render are.
  static Outcome Render(Counter &counter) {
    Outcome outcome;
    const auto [fixture, format] = GetParam();
    Error openError;
    std::unique_ptr<msgview::Storage> storage =
        msgview::OpenCfbStorage(Path(Fixtures()[fixture].name), &openError);
    EXPECT_NE(storage, nullptr) << openError;
    if (storage == nullptr) return outcome;
    msgview::RenderOptions options;
    options.format = format;
    msgview::StringSink sink;
    msgview::Diagnostics details;
    outcome.rendered = msgview::RenderMessage(
        *filter_, std::make_unique<faults::FaultyStorage>(std::move(storage), counter), options,
        sink, &outcome.error, &details);
    // Taken after a failure too, since the test must see whether anything had been written by
    // then.
    outcome.out = std::move(sink.str());
    outcome.notices = details.Notices();
    return outcome;
  }

  static msgview::Filter *filter_;
  static fs::path *root_;
};

msgview::Filter *BodyFaults::filter_ = nullptr;
fs::path *BodyFaults::root_ = nullptr;

// What the clean run of each fixture shows, in each format: pieces of its
// output, and its notices.
struct Expected {
  int fixture;
  Format format;
  std::vector<std::string> pieces;
  std::vector<std::string> notices;
};

// "cHBw" is base64 for "ppp", the first bytes of each picture, so a match proves that the
// attachment's data was put in and not just a link.
const std::string kPicture = "<img src=\"data:image/png;base64,cHBw";
const std::string kNesting =
    "HTML body: nesting deeper than 256 elements: deeper tags dropped, their text kept";
const std::string kAttribute =
    "HTML body: an attribute longer than 65536 bytes (an image's 16777216) dropped";
// The comparison is by order, and this is the order Notices() gives. It is not the order of the
// damage in the text, where the bad escape comes before the deep groups.
const std::vector<std::string> kRtfNotices = {
    "RTF body: RTF: groups nested deeper than 1024 are left out",
    "RTF body: RTF: a \\' without two hex digits is left out",
    "RTF body: RTF: a \\bin asks for more bytes than there are"};

// One entry for each pair of fixture and format. Pieces need only occur somewhere in the output,
// while the notices must match as a whole list. Fixture 1 gives its notices in HTML and JSON
// alone: text shows the plain body instead.
const std::vector<Expected> &ExpectedRuns() {
  static const std::vector<Expected> runs = {
      {0,
       Format::kText,
       {"Attachment:\tlogo.png (3000 bytes, image/png, cid:logo@x)\n"
        "Attachment:\tchart.png (3000 bytes, image/png)\n\nPlain words\n"},
       {}},
      {0, Format::kHtml, {"<p>www", "</p>\n</div>\n</body>"}, {}},
      {0,
       Format::kJson,
       {R"("content_id": "logo@x", "method": "by value", "inline": true})",
        R"("content_location": "chart.png", "method": "by value", "inline": true})",
        R"(<img src=\"cid:logo@x\"><img src=\"images/chart.png\"></p>")"},
       {}},
      {0,
       Format::kEml,
       {"Content-Type: multipart/related;", "Content-ID: <logo@x>\n\n",
        "Content-Location: chart.png\n\n"},
       {}},
      {1, Format::kText, {"Attachment:\tpic.png (3000 bytes, image/png)\n\nPlain words\n"}, {}},
      {1, Format::kHtml, {"<p>x</p>", "deep"}, {kAttribute, kNesting}},
      {1,
       Format::kJson,
       {R"("content_location": "http://example.com/a/pic.png", "method": "by value", )"
        R"("inline": true})",
        R"(<div>deep</div>)"},
       {kAttribute, kNesting}},
      {1,
       Format::kEml,
       {"Content-Type: multipart/related;", "Content-Location: http://example.com/a/pic.png\n\n"},
       {}},
      {2, Format::kText, {"Subject:\tFaults\n\nTop cafzz\xC3\xA9  end\n"}, kRtfNotices},
      {2, Format::kHtml, {"<p>Top cafzz\xC3\xA9  end</p>"}, kRtfNotices},
      {2, Format::kJson, {R"("body": "Top cafzz\u00e9  end\n")"}, kRtfNotices},
      {2, Format::kEml, {"\n\nTop cafzz=C3=A9  end\n"}, kRtfNotices},
  };
  return runs;
}

// First checks the clean run against the table, as the struck runs are then compared with that
// run; a wrong baseline would make all of them meaningless.
TEST_P(BodyFaults, EveryOpenAndReadStruckInTurn) {
  const auto [fixture, format] = GetParam();
  Counter clean;
  const Outcome baseline = Render(clean);
  ASSERT_TRUE(baseline.rendered) << baseline.error;
  EXPECT_FALSE(clean.struck);
  // Makes sure there are enough reads for the strikes to mean something.
  ASSERT_GT(clean.reads, 5);
  for (const Expected &run : ExpectedRuns()) {
    if (run.fixture != fixture || run.format != format) continue;
    for (const std::string &piece : run.pieces) {
      EXPECT_NE(baseline.out.find(piece), std::string::npos) << piece << "\n" << baseline.out;
    }
    EXPECT_EQ(baseline.notices, run.notices);
  }
  // Fixture 2 has no pictures, and fixture 0 has two, hence the second search from just past the
  // first match.
  if (format == Format::kHtml && fixture != 2) {
    // Each picture shown from its attachment.
    const std::size_t first = baseline.out.find(kPicture);
    EXPECT_NE(first, std::string::npos);
    if (fixture == 0) {
      EXPECT_NE(baseline.out.find(kPicture, first + 1), std::string::npos);
    }
  }
  faults::StrikeInTurn(clean, [&](Counter &counter) {
    const Outcome outcome = Render(counter);
    // Without this, a strike that was never reached would pass as a clean run.
    EXPECT_TRUE(counter.struck);
    if (outcome.rendered) {
      EXPECT_EQ(outcome.out, baseline.out);
      // The notices must match too, so a fault cannot be survived by leaving something out and
      // reporting it.
      EXPECT_EQ(outcome.notices, baseline.notices);
    } else {
      EXPECT_EQ(outcome.error.kind, ErrorKind::kDamaged) << outcome.error;
      if (format == Format::kEml) {
        EXPECT_EQ(outcome.out, "");
      }
    }
    // The outcome is fixed for each kind of strike, so a failed open or read may not be hidden
    // even behind output that happens to be right.
    switch (counter.strike) {
      case Strike::kFailOpen:
      case Strike::kFailRead:
        EXPECT_FALSE(outcome.rendered);
        break;
      case Strike::kEndEarly:
        // The two must agree: where atEnd is set the early end took nothing away and the render
        // succeeds; otherwise bytes are missing and it must fail.
        EXPECT_EQ(outcome.rendered, counter.atEnd) << outcome.error;
        break;
      case Strike::kShortHalf:
        EXPECT_TRUE(outcome.rendered) << outcome.error;
        break;
    }
  });
}

// Declared ahead because PrintTo must stand in Format's own namespace, where the test library
// finds it by argument lookup, and it needs this function before the definition below.
std::string FormatName(Format format);

}  // namespace

namespace msgview {
// The parameter as test listings show it.
void PrintTo(Format format, std::ostream *os) { *os << FormatName(format); }
}  // namespace msgview

namespace {

std::string FormatName(Format format) {
  switch (format) {
    case Format::kText:
      return "Text";
    case Format::kHtml:
      return "Html";
    case Format::kJson:
      return "Json";
    case Format::kEml:
      return "Eml";
    default:
      return "Other";
  }
}

// Three fixtures by four formats give twelve tests. A new fixture needs its index added here and
// its entries in ExpectedRuns().
INSTANTIATE_TEST_SUITE_P(Bodies, BodyFaults,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Format::kText, Format::kHtml,
                                                              Format::kJson, Format::kEml)),
                         [](const ::testing::TestParamInfo<Param> &info) {
                           // Gives names such as rtf_pictures_Text. The test library takes only
                           // letters, digits and underscores here and wants each name once, which
                           // limits what Fixture::name may hold.
                           return std::string(Fixtures()[std::get<0>(info.param)].name) + "_" +
                                  FormatName(std::get<1>(info.param));
                         });

}  // namespace
