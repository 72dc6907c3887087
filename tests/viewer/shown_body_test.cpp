// The body a reader sees, through the reference host: a body stored only as
// RTF gives its text to text and json and its HTML to eml; an attachment is
// inline when the shown body refers to it or the message hides it; a
// damaged RTF stream is a notice, and the plain body still shows; an HTML
// stream's bytes to UTF-8 in each kind of page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body/shown_body.h"
#include "message_tree.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

using msgview::Filter;
using msgview::Format;
using msgview::RenderOptions;
using viewertest::Properties;
using viewertest::StorageNode;

// `rtf` stored uncompressed ("MELA"); `extra` bytes more declared than
// stored cut it short.
std::string Mela(std::string_view rtf, uint32_t extra = 0) {
  std::string out;
  auto le = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  le(static_cast<uint32_t>(rtf.size()) + 12 + extra);
  le(static_cast<uint32_t>(rtf.size()));
  le(0x414C454D);
  le(0);
  out += rtf;
  return out;
}

std::string AttachmentName(int index) {
  char name[40];
  std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", index);
  return name;
}

constexpr uint32_t kRtfBody = 0x10090102;

StorageNode Note(std::string_view rtf, const char *plain = nullptr, int attachments = 0) {
  StorageNode root;
  Properties props(32);
  props.Counts(0, static_cast<uint32_t>(attachments))
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Formatted")
      .Binary(kRtfBody, Mela(rtf));
  if (plain != nullptr) props.String(0x1000001E, plain);
  props.Into(root);
  return root;
}

// An attachment with a content id (or none), hidden or not.
void Attach(StorageNode &root, int index, const char *name, const char *contentId, bool hidden) {
  Properties props(8);
  props.Int32(0x37050003, 1).String(0x3707001E, name).Binary(0x37010102, "data");
  if (contentId != nullptr) props.String(0x3712001E, contentId);
  if (hidden) props.Bool(0x7FFE000B, true);
  props.Into(root.Sub(AttachmentName(index)));
}

class ShownBodyTest : public viewertest::WithFilter<> {
 protected:
  std::string Render(const StorageNode &root, Format format,
                     msgview::Diagnostics *details = nullptr) {
    const std::string path = dir_.File("m.msg");
    EXPECT_TRUE(viewertest::WriteTree(path, root));
    msgview::StringSink sink;
    msgview::Error why;
    EXPECT_TRUE(
        msgview::RenderMessage(*filter_, path, RenderOptions{format, "m.msg"}, sink, &why, details))
        << msgview::Describe(why);
    return sink.str();
  }

  viewertest::TempDir dir_;
};

constexpr std::string_view kNative = R"({\rtf1\ansi Hello {\b bold} world\par Second line\par})";

TEST_F(ShownBodyTest, ABodyStoredOnlyAsRtfGivesItsTextToTextAndJson) {
  const StorageNode root = Note(kNative);
  EXPECT_EQ(Render(root, Format::kText), "Subject:\tFormatted\n\nHello bold world\nSecond line\n");
  const std::string json = Render(root, Format::kJson);
  EXPECT_NE(json.find(R"("body": "Hello bold world\nSecond line\n", )"
                      R"("html": "<p>Hello <b>bold</b> world</p><p>Second line</p>"}
)"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.rfind(R"({"file": "m.msg", "schema": 5, "kind": "note", )", 0), 0u) << json;
}

TEST_F(ShownBodyTest, APlainBodyIsTheTextOfEveryFormat) {
  const StorageNode root = Note(kNative, "Plain words");
  EXPECT_EQ(Render(root, Format::kText), "Subject:\tFormatted\n\nPlain words\n");
  const std::string json = Render(root, Format::kJson);
  EXPECT_NE(json.find(R"("body": "Plain words", )"
                      R"("html": "<p>Hello <b>bold</b> world</p><p>Second line</p>"}
)"),
            std::string::npos)
      << json;
}

TEST_F(ShownBodyTest, EmlWritesTheRtfsHtmlBesideThePlainBody) {
  const std::string eml = Render(Note(kNative, "Plain words"), Format::kEml);
  EXPECT_NE(eml.find("Content-Type: multipart/alternative;"), std::string::npos) << eml;
  EXPECT_NE(eml.find("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
                     "quoted-printable\n\nPlain words\n"),
            std::string::npos)
      << eml;
  EXPECT_NE(eml.find("Content-Type: text/html; charset=utf-8\n"), std::string::npos) << eml;
  EXPECT_NE(eml.find("<b>bold</b>"), std::string::npos) << eml;
}

// Encapsulated HTML that shows one picture: of three attachments with
// content ids, the referred one and the hidden one are inline, the third is
// an ordinary attachment; a hidden one without a content id is inline too.
TEST_F(ShownBodyTest, InlineMeansReferredToOrHidden) {
  StorageNode root = Note(
      R"({\rtf1\ansi\fromhtml1 {\*\htmltag64}{\*\htmltag <p>}Hi{\*\htmltag <img src="cid:logo@example">}{\*\htmltag </p>}})",
      "Hi", 4);
  Attach(root, 0, "logo.png", "logo@example", false);
  Attach(root, 1, "notes.txt", "notes@example", false);
  Attach(root, 2, "secret.png", "secret@example", true);
  Attach(root, 3, "plain.bin", nullptr, true);
  const std::string json = Render(root, Format::kJson);
  for (const auto &[name, isInline] : {std::pair{"logo.png", true},
                                       {"notes.txt", false},
                                       {"secret.png", true},
                                       {"plain.bin", true}}) {
    const std::size_t at = json.find(std::string("{\"name\": \"") + name);
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t flag = json.find("\"inline\": ", at);
    EXPECT_EQ(json.substr(flag + 10, isInline ? 4 : 5), isInline ? "true" : "false") << name;
  }
  // json's html keeps the reference for its consumer to resolve.
  EXPECT_NE(json.find(R"("html": "<p>Hi<img src=\"cid:logo@example\"></p>"})"), std::string::npos)
      << json;
  const std::string eml = Render(root, Format::kEml);
  const std::size_t related = eml.find("Content-Type: multipart/related;");
  ASSERT_NE(related, std::string::npos) << eml;
  EXPECT_NE(eml.find("<p>Hi<img src=3D\"cid:logo@example\"></p>"), std::string::npos) << eml;
  EXPECT_GT(eml.find("name=\"logo.png\""), related);
  EXPECT_NE(eml.find("Content-Disposition: attachment;\n filename=\"notes.txt\""),
            std::string::npos)
      << eml;
  EXPECT_NE(eml.find("Content-Disposition: inline;\n filename=\"plain.bin\""), std::string::npos)
      << eml;
  // The lines of text (and json's fields) say inline for the hidden ones
  // only: what the body refers to is json's "inline" and eml's structure.
  EXPECT_EQ(Render(root, Format::kText),
            "Subject:\tFormatted\n"
            "Attachment:\tlogo.png (4 bytes, cid:logo@example)\n"
            "Attachment:\tnotes.txt (4 bytes, cid:notes@example)\n"
            "Attachment:\tsecret.png (4 bytes, inline, cid:secret@example)\n"
            "Attachment:\tplain.bin (4 bytes, inline)\n\nHi\n");
  EXPECT_NE(json.find(R"j("value": "logo.png (4 bytes, cid:logo@example)"})j"), std::string::npos)
      << json;
}

TEST_F(ShownBodyTest, ADamagedRtfIsANoticeAndThePlainBodyShows) {
  StorageNode root;
  Properties(32)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Formatted")
      .String(0x1000001E, "Plain words")
      .Binary(kRtfBody, Mela(kNative, 40))
      .Into(root);
  msgview::Diagnostics details;
  EXPECT_EQ(Render(root, Format::kText, &details), "Subject:\tFormatted\n\nPlain words\n");
  const std::string eml = Render(root, Format::kEml, &details);
  EXPECT_EQ(eml.find("text/html"), std::string::npos) << eml;
  EXPECT_NE(eml.find("\nPlain words\n"), std::string::npos) << eml;
  bool noticed = false;
  for (const std::string &notice : details.Notices()) {
    noticed = noticed || notice.find("RTF body: ") == 0;
  }
  EXPECT_TRUE(noticed);
}

}  // namespace

namespace {

// A page shows the formatted body below the table, sanitized, under its own
// policy: the picture the body refers to as a data: URL, a remote one as its
// alt text, a link that opens apart, no script.
TEST_F(ShownBodyTest, HtmlShowsTheFormattedBodySafelyBelowTheTable) {
  StorageNode root = Note(
      R"r({\rtf1\ansi\fromhtml1 {\*\htmltag64}{\*\htmltag <p onclick="x()">}Hi{\*\htmltag <img src="cid:logo@example">})r"
      R"r({\*\htmltag <img src="http://tracker.example/t.png" alt="Logo">}{\*\htmltag <script>alert(1)</script>})r"
      R"r({\*\htmltag <a href="https://example.com/">}link{\*\htmltag </a></p>}})r",
      "Hi", 1);
  Properties(8)
      .Int32(0x37050003, 1)
      .String(0x3707001E, "logo.png")
      .String(0x370E001E, "image/png")
      .String(0x3712001E, "logo@example")
      .Binary(0x37010102, "PNG!")
      .Into(root.Sub(AttachmentName(0)));
  const std::string html = Render(root, Format::kHtml);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" "
                      "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                      "base-uri 'none'; form-action 'none'\">\n<title>Formatted</title>"),
            std::string::npos)
      << html;
  const std::size_t table = html.find("</table>\n");
  const std::size_t body = html.find("<div class=\"body formatted msgview-message\">\n");
  ASSERT_NE(table, std::string::npos) << html;
  EXPECT_EQ(body, table + 9) << html;
  const std::string shown = html.substr(body, html.find("</div>\n", body) + 7 - body);
  EXPECT_EQ(
      shown,
      "<div class=\"body formatted msgview-message\">\n"
      "<p>Hi<img src=\"data:image/png;base64,UE5HIQ==\">"
      "<span class=\"msgview-remote-image\">Logo</span>"
      "<a href=\"https://example.com/\" target=\"_blank\" rel=\"noopener noreferrer\">link</a>"
      "</p>\n</div>\n");
  // The filter's text of the body is not shown beside it.
  EXPECT_EQ(html.find("<div class=\"body\">"), std::string::npos) << html;
}

}  // namespace

namespace {

// An HTML body is read in the charset it declares, whatever the message's
// code-page properties say (here: none).
TEST_F(ShownBodyTest, AnHtmlBodyIsReadInTheCharsetItDeclares) {
  StorageNode root;
  Properties(32)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Menu")
      .Binary(0x10130102,
              "<html><head><meta charset=\"windows-1252\"></head>"
              "<body><p>caf\xE9</p></body></html>")
      .Into(root);
  const std::string json = Render(root, Format::kJson);
  EXPECT_NE(json.find(R"("html": "<p>caf\u00e9</p>")"), std::string::npos) << json;
  const std::string html = Render(root, Format::kHtml);
  EXPECT_NE(html.find("<div class=\"body formatted msgview-message\">\n<p>caf\xC3\xA9</p>\n</div>"),
            std::string::npos)
      << html;
  const std::string eml = Render(root, Format::kEml);
  EXPECT_NE(eml.find("Content-Type: text/html; charset=windows-1252\n"), std::string::npos) << eml;
}

}  // namespace

namespace {

// Pictures by content location: an HTML body's img URLs name attachments
// exactly (relative or absolute) or by the last segments of a relative
// location. -f html shows them as data: URLs, eml writes them into
// multipart/related with their Content-Location, json gives each its
// content_location and inline, and its html keeps a relative reference for
// the consumer (an absolute one is a placeholder there).
TEST_F(ShownBodyTest, AContentLocationResolvesLikeAContentId) {
  StorageNode root;
  Properties(32)
      .Counts(0, 4)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Pictures")
      .String(0x1000001E, "Hi")
      .Binary(0x10130102,
              "<p>Hi<img src=\"images/logo.png\"><img src=\"http://example.com/pic.png\">"
              "<img src=\"https://cdn.example/x/chart.png\" alt=\"Chart\">"
              "<img src=\"http://tracker.example/t.png\" alt=\"T\"></p>")
      .Into(root);
  struct Picture {
    const char *name, *location, *data;
  };
  const Picture pictures[] = {{"logo.png", "images/logo.png", "LOGO"},
                              {"pic.png", "http://example.com/pic.png", "PIC!"},
                              {"chart.png", "chart.png", "CHRT"},
                              {"other.png", "other.png", "OTHR"}};
  for (int i = 0; i < 4; ++i) {
    Properties(8)
        .Int32(0x37050003, 1)
        .String(0x3707001E, pictures[i].name)
        .String(0x370E001E, "image/png")
        .String(0x3713001E, pictures[i].location)
        .Binary(0x37010102, pictures[i].data)
        .Into(root.Sub(AttachmentName(i)));
  }
  const std::string html = Render(root, Format::kHtml);
  const std::size_t body = html.find("<div class=\"body formatted msgview-message\">\n");
  ASSERT_NE(body, std::string::npos) << html;
  EXPECT_EQ(html.substr(body, html.find("</div>\n", body) + 7 - body),
            "<div class=\"body formatted msgview-message\">\n"
            "<p>Hi<img src=\"data:image/png;base64,TE9HTw==\">"
            "<img src=\"data:image/png;base64,UElDIQ==\">"
            "<img alt=\"Chart\" src=\"data:image/png;base64,Q0hSVA==\">"
            "<span class=\"msgview-remote-image\">T</span></p>\n</div>\n");
  // The entries' text is the filter's, the same in every format: none is
  // hidden, so none says inline there.
  EXPECT_NE(html.find("<td>logo.png (4 bytes, image/png)</td>"), std::string::npos) << html;
  EXPECT_EQ(Render(root, Format::kText),
            "Subject:\tPictures\n"
            "Attachment:\tlogo.png (4 bytes, image/png)\n"
            "Attachment:\tpic.png (4 bytes, image/png)\n"
            "Attachment:\tchart.png (4 bytes, image/png)\n"
            "Attachment:\tother.png (4 bytes, image/png)\n\nHi\n");

  const std::string json = Render(root, Format::kJson);
  EXPECT_NE(
      json.find(
          R"("attachments": [{"name": "logo.png", "size": 4, "mime": "image/png", )"
          R"("content_location": "images/logo.png", "method": "by value", "inline": true}, )"
          R"({"name": "pic.png", "size": 4, "mime": "image/png", )"
          R"("content_location": "http://example.com/pic.png", "method": "by value", "inline": true}, )"
          R"({"name": "chart.png", "size": 4, "mime": "image/png", )"
          R"("content_location": "chart.png", "method": "by value", "inline": true}, )"
          R"({"name": "other.png", "size": 4, "mime": "image/png", )"
          R"("content_location": "other.png", "method": "by value", "inline": false}])"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("html": "<p>Hi<img src=\"images/logo.png\">)"
                      R"(<span class=\"msgview-remote-image\"></span>)"
                      R"(<span class=\"msgview-remote-image\">Chart</span>)"
                      R"(<span class=\"msgview-remote-image\">T</span></p>"})"),
            std::string::npos)
      << json;

  const std::string eml = Render(root, Format::kEml);
  const std::size_t related = eml.find("Content-Type: multipart/related;");
  const std::size_t mixedPart = eml.find("filename=\"other.png\"");
  ASSERT_NE(related, std::string::npos) << eml;
  for (const Picture &p : {pictures[0], pictures[1], pictures[2]}) {
    const std::string part = std::string("Content-Disposition: inline;\n filename=\"") + p.name +
                             "\"\nContent-Location: " + p.location + "\n\n";
    EXPECT_GT(eml.find(part), related) << part << eml;
  }
  EXPECT_NE(eml.find("Content-Disposition: attachment;\n filename=\"other.png\"\n"
                     "Content-Location: other.png\n\n"),
            std::string::npos)
      << eml;
  // other.png is in multipart/mixed, after the related part closed.
  EXPECT_GT(mixedPart, eml.find("--", eml.find("filename=\"chart.png\"")));
}

}  // namespace

namespace {

// An HTML stream's bytes to UTF-8: runs of ASCII between the characters
// that are not, in each kind of page (ISO-2022-JP, whose escapes are ASCII
// bytes, by its decoder), and UTF-16 with pairs and lone surrogates next to
// ASCII.
TEST(DecodeBody, AsciiRunsAndTheCharactersBetweenThem) {
  struct Case {
    std::string bytes;
    uint32_t page;
    bool wide;
    std::string utf8;
  };
  const std::string ascii = "<p class=\"MsoNormal\">long enough for a block</p>";
  const std::vector<Case> cases = {
      {ascii, 1252, false, ascii},
      {"caf\xE9 " + ascii + "\x80", 1252, false, "caf\xC3\xA9 " + ascii + "\xE2\x82\xAC"},
      {"\x82\xA0" + ascii + "\x82", 932, false, "\xE3\x81\x82" + ascii + "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80" + ascii + "\xC3", 65001, false,
       "\xF0\x9F\x98\x80" + ascii + "\xEF\xBF\xBD"},
      {"a\x1B$B$\"\x1B(Bb", 50220, false,
       "a\xE3\x81\x82"
       "b"},
      {std::string("a\0=\xD8\0\xDE"
                   "b\0",
                   8),
       0, true,
       "a\xF0\x9F\x98\x80"
       "b"},
      {std::string("=\xD8"
                   "a\0"
                   "\0\xDE"
                   "b\0",
                   8),
       0, true,
       "\xEF\xBF\xBD"
       "a"
       "\xEF\xBF\xBD"
       "b"},
      {std::string("a\0=\xD8", 4), 0, true, "a\xEF\xBF\xBD"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(msgview::DecodeBody(c.bytes, c.page, c.wide), c.utf8) << c.page << " " << c.bytes;
  }
}

}  // namespace
