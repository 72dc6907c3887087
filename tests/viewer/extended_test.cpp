// The extended rendering through the reference host: the header lines of a
// note with parties and attachments in every format, an embedded message as
// json of its own, notices, and damage found part-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_check.h"
#include "message_tree.h"
#include "msgfilter/extended.h"
#include "msgview/viewer.h"
#include "support.h"

namespace {

using msgview::Filter;
using msgview::Format;
using msgview::RenderMessage;
using msgview::RenderOptions;
using msgview::StringSink;
using viewertest::Properties;
using viewertest::StorageNode;
using viewertest::TempDir;

// Both are counts of 100 ns since 1601. They differ by 0x2625A00 = 40,000,000 units, which is four
// seconds: text and html, which stop at the minute, show the two alike, while json and eml tell
// them apart. A test can therefore see which of two stored times was used by looking for :31 or
// :35.
constexpr uint64_t kSent = 0x1da0c5d226e5980;      // 2023-11-01T00:48:31Z
constexpr uint64_t kReceived = 0x1da0c5d24d0b380;  // 2023-11-01T00:48:35Z

std::string Recipient(int index) {
  char name[40];
  std::snprintf(name, sizeof name, "__recip_version1.0_#%08X", index);
  return name;
}
// The number is eight upper-case hex digits, not decimal: attachment 1 ends in #00000001 and
// attachment 299, the last one of the budget test, in #0000012B. Tests that remove a storage or
// expect a path rely on the same form.
std::string Attachment(int index) {
  char name[40];
  std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", index);
  return name;
}

// A note from Bob to Ann (SMTP), Carol (Exchange only) and Dan (Bcc), with a
// spreadsheet, an inline picture with a content id and a forwarded message.
// `ccName` is Carol's display name.
StorageNode Note(const std::string &ccName = "Carol White") {
  StorageNode root;
  // The number given to Properties is the size of the property stream's header: 32 bytes for a
  // top-level message, 24 for an embedded one, 8 for a recipient or an attachment. Counts takes
  // the recipients and then the attachments. In a tag the upper half is the property and the lower
  // half its type, such as 001E for an 8-bit string, 001F for UTF-16, 0040 for a time and 0102 for
  // bytes.
  Properties(32)
      .Counts(3, 3)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Quarterly report")
      .String(0x0042001E, "Bob Jones")
      .String(0x5D02001E, "bob@example.com")
      .Time(0x00390040, kSent)
      .Time(0x0E060040, kReceived)
      .String(0x1000001E, "Hello Ann,\r\nSee attached.")
      .Into(root);
  // Recipient type 1 is To, 2 is Cc and 3 is Bcc. Ann has an SMTP address as well as an Exchange
  // one, and the renderings show the SMTP one. Her name has a letter beyond ASCII and a character
  // of two UTF-16 units, so each format's encoding is exercised.
  Properties(8)
      .Int32(0x0C150003, 1)
      .Unicode(0x3001001F, u"Ann Sm\u00EFth \U0001F600")
      .String(0x39FE001E, "ann@example.com")
      .String(0x3003001E, "/O=EXAMPLE/CN=ANN")
      .Into(root.Sub(Recipient(0)));
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, ccName)
      .String(0x3003001E, "/O=EXAMPLE/OU=EXCHANGE/CN=RECIPIENTS/CN=CAROL")
      .Into(root.Sub(Recipient(1)));
  // Dan's internet address is stored in the property that holds an X.500 address for the others,
  // and with no address type. It is shown in angle brackets like any SMTP address, and json gives
  // it no "address_type".
  Properties(8)
      .Int32(0x0C150003, 3)
      .String(0x3001001E, "Dan Brown")
      .String(0x3003001E, "dan@example.com")
      .Into(root.Sub(Recipient(2)));
  // Method 1 is an attachment by value, whose bytes are in 0x37010102. The five bytes "12345" give
  // the size shown as "5 bytes".
  Properties(8)
      .Int32(0x37050003, 1)
      .String(0x3707001E, "figures.xlsx")
      .String(0x370E001E, "application/vnd.ms-excel")
      .Binary(0x37010102, "12345")
      .Into(root.Sub(Attachment(0)));
  Properties(8)
      .Int32(0x37050003, 1)
      .String(0x3707001E, "logo.png")
      .String(0x370E001E, "image/png")
      .String(0x3712001E, "logo@example.com")
      .Binary(0x37010102, "PNG")
      .Into(root.Sub(Attachment(1)));
  // Method 5 is an embedded message, kept as a storage of its own below the attachment's. The
  // attachment's display name "Forwarded" appears in none of the expected outputs: the entry is
  // named by the inner subject, "Inner".
  StorageNode &forwarded = root.Sub(Attachment(2));
  Properties(8).Int32(0x37050003, 5).String(0x3001001E, "Forwarded").Into(forwarded);
  Properties(24)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Inner")
      .String(0x0C1A001E, "Eve")
      .String(0x5D01001E, "eve@example.com")
      .String(0x1000001E, "Inner body")
      .Into(forwarded.Sub("__substg1.0_3701000D"));
  return root;
}

// Each test builds a tree, stores it with Write and renders the path with Render. A failed Write
// is recorded without ending the test, since the function has to return a path; the ASSERT_TRUE
// around most renders then stops it.
class ExtendedTest : public viewertest::WithFilter<> {
 protected:
  std::string Write(const std::string &name, const StorageNode &root) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(viewertest::WriteTree(path, root));
    return path;
  }
  // The render of `path`; true when it rendered.
  bool Render(const std::string &path, Format format, std::string *out,
              std::string *error = nullptr, msgview::Diagnostics *details = nullptr) {
    StringSink sink;
    msgview::Error why;
    // The name in the options is the same whatever the path is, so the "file" key in the expected
    // json does not depend on the temporary folder. The output is copied to `out` for a failed
    // render too, because the test of a damaged body compares what was written before the error.
    const bool rendered =
        RenderMessage(*filter_, path, RenderOptions{format, "in/note.msg"}, sink, &why, details);
    *out = sink.str();
    if (error != nullptr) *error = msgview::Describe(why);
    return rendered;
  }

  TempDir dir_;
};

TEST_F(ExtendedTest, TextShowsPartiesDatesAndAttachmentsInUtf8) {
  std::string text;
  ASSERT_TRUE(Render(Write("note.msg", Note()), Format::kText, &text));
  // The sent and received times are four seconds apart and read the same here, as the text stops
  // at the minute. Carol, with no internet address, gets "(Exchange: ...)" and not angle brackets.
  // The CR LF stored in the body comes out as a single newline, and a last one is added.
  EXPECT_EQ(text,
            "From:\tBob Jones <bob@example.com>\n"
            "To:\tAnn Sm\xC3\xAFth \xF0\x9F\x98\x80 <ann@example.com>\n"
            "Cc:\tCarol White (Exchange: /O=EXAMPLE/OU=EXCHANGE/CN=RECIPIENTS/CN=CAROL)\n"
            "Bcc:\tDan Brown <dan@example.com>\n"
            "Sent:\tWed, 1 Nov 2023 00:48 (UTC)\n"
            "Received:\tWed, 1 Nov 2023 00:48 (UTC)\n"
            "Subject:\tQuarterly report\n"
            "Attachment:\tfigures.xlsx (5 bytes, application/vnd.ms-excel)\n"
            "Attachment:\tlogo.png (3 bytes, image/png, cid:logo@example.com)\n"
            "Attachment:\tInner (message from Eve <eve@example.com>)\n"
            "\n"
            "Hello Ann,\n"
            "See attached.\n");
}

// A value of several lines keeps its label's shape: each further line is
// indented by a tab. The classic rendering writes the breaks as they come.
TEST_F(ExtendedTest, TextIndentsTheContinuationLinesOfAValue) {
  StorageNode contact;
  Properties(32)
      .String(0x001A001E, "IPM.Contact")
      .String(0x3001001E, "Ann\r\nSmith")
      .String(0x0037001E, "Ann\r\nSmith")  // the classic full name
      .String(0x8000001E, "1 Main St\r\nSpringfield\r\n\r\nUSA\r\n")
      .String(0x1000001E, "Line one\r\n\r\nLine three")
      .Into(contact);
  // The n-th pair of the list gives the meaning of property 0x8000 + n by its set and its id in
  // that set. Here there is one pair, so 0x8000 is the business address.
  viewertest::NamedMap(contact, {{0x04, 0x801B}});
  const std::string path = Write("contact.msg", contact);
  std::string text;
  ASSERT_TRUE(Render(path, Format::kText, &text));
  // Each break inside the value becomes a newline and a tab, so the empty third line of the
  // address shows as a tab alone. The break after "USA" adds just a newline, the next newline ends
  // the field and the third is the blank line before the body.
  EXPECT_EQ(text,
            "Full name:\tAnn\n\tSmith\n"
            // A break that ends the value is no continuation.
            "Business address:\t1 Main St\n\tSpringfield\n\t\n\tUSA\n\n"
            "\n"
            "Line one\n"
            "\n"
            "Line three\n");

  // The fourth member of the options, true here, asks for the classic rendering. It takes the full
  // name from the subject property, shows no business address, and leaves "Smith" at the start of
  // its line without a tab.
  StringSink sink;
  msgview::Error error;
  ASSERT_TRUE(
      RenderMessage(*filter_, path, RenderOptions{Format::kText, "c.msg", {}, true}, sink, &error));
  EXPECT_EQ(sink.str(), "Full name:\tAnn\nSmith\n\nLine one\n\nLine three\n");
}

// A party whose name is its address is shown once in text and html; json
// keeps both as stored.
TEST_F(ExtendedTest, ANameThatIsItsAddressIsShownOnce) {
  StorageNode root;
  Properties(32)
      .Counts(2, 0)
      .String(0x001A001E, "IPM.Note")
      .String(0x0042001E, "bob@example.com")
      .String(0x5D02001E, "bob@example.com")
      .Into(root);
  // The name differs from the address by its quotes and its capitals and still counts as the same,
  // and what is shown is the address, without quotes. The next recipient's name also looks like an
  // address, but ends in .org and not .com, so both are shown.
  Properties(8)
      .Int32(0x0C150003, 1)
      .String(0x3001001E, "'Ann@Example.com'")
      .String(0x39FE001E, "ann@example.com")
      .Into(root.Sub(Recipient(0)));
  Properties(8)
      .Int32(0x0C150003, 1)
      .String(0x3001001E, "ann@example.org")
      .String(0x39FE001E, "ann@example.com")
      .Into(root.Sub(Recipient(1)));
  const std::string path = Write("same.msg", root);
  std::string text;
  ASSERT_TRUE(Render(path, Format::kText, &text));
  EXPECT_EQ(text,
            "From:\tbob@example.com\n"
            "To:\tann@example.com; ann@example.org <ann@example.com>\n");
  std::string html;
  ASSERT_TRUE(Render(path, Format::kHtml, &html));
  EXPECT_NE(html.find("<tr><th>From</th><td>bob@example.com</td></tr>\n"
                      "<tr><th>To</th><td>ann@example.com; ann@example.org &lt;ann@example.com&gt;"
                      "</td></tr>\n"),
            std::string::npos)
      << html;
  std::string json;
  ASSERT_TRUE(Render(path, Format::kJson, &json));
  // The check covers the start of the "from" object: name and address are equal and both are
  // there, so folding the two into one belongs to the display and not to the data.
  EXPECT_NE(json.find(R"j("from": {"name": "bob@example.com", "address": "bob@example.com", )j"),
            std::string::npos)
      << json;
}

TEST_F(ExtendedTest, JsonHoldsTheKeysAndTheEmbeddedMessage) {
  std::string json;
  ASSERT_TRUE(Render(Write("note.msg", Note()), Format::kJson, &json));
  // The line is compared whole, so the order of the keys is part of the test. The parties and
  // attachments appear twice: as objects for a program to read, and as labelled values under
  // "fields". In those values Carol's X.500 address stands in angle brackets, unlike the
  // "(Exchange: ...)" of text. The embedded message is an object inside its attachment, with
  // "fields" and "body" of its own but no "file".
  EXPECT_EQ(
      json,
      R"j({"file": "in/note.msg", "schema": 5, "kind": "note", "subject": "Quarterly report", )j"
      R"j("from": {"name": "Bob Jones", "address": "bob@example.com", "address_type": "SMTP"}, )j"
      R"j("sent": "2023-11-01T00:48:31Z", "received": "2023-11-01T00:48:35Z", )j"
      R"j("to": [{"name": "Ann Sm\u00efth \ud83d\ude00", "address": "ann@example.com", "address_type": "SMTP"}], )j"
      R"j("cc": [{"name": "Carol White", "address": "/O=EXAMPLE/OU=EXCHANGE/CN=RECIPIENTS/CN=CAROL"}], )j"
      R"j("bcc": [{"name": "Dan Brown", "address": "dan@example.com"}], )j"
      R"j("attachments": [)j"
      R"j({"name": "figures.xlsx", "size": 5, "mime": "application/vnd.ms-excel", "method": "by value", "inline": false}, )j"
      R"j({"name": "logo.png", "size": 3, "mime": "image/png", "content_id": "logo@example.com", "method": "by value", "inline": false}, )j"
      R"j({"name": "Inner", "method": "embedded message", "inline": false, "message": {"schema": 5, "kind": "note", "subject": "Inner", )j"
      R"j("from": {"name": "Eve", "address": "eve@example.com", "address_type": "SMTP"}, "fields": [)j"
      R"j({"id": 79500, "label": "From", "value": "Eve <eve@example.com>"}, )j"
      R"j({"id": 79469, "label": "Subject", "value": "Inner"}], "body": "Inner body"}}], )j"
      R"j("fields": [{"id": 79500, "label": "From", "value": "Bob Jones <bob@example.com>"}, )j"
      R"j({"id": 79466, "label": "To", "value": "Ann Sm\u00efth \ud83d\ude00 <ann@example.com>"}, )j"
      R"j({"id": 79467, "label": "Cc", "value": "Carol White </O=EXAMPLE/OU=EXCHANGE/CN=RECIPIENTS/CN=CAROL>"}, )j"
      R"j({"id": 79503, "label": "Bcc", "value": "Dan Brown <dan@example.com>"}, )j"
      R"j({"id": 79501, "label": "Sent", "value": "2023-11-01T00:48:31Z"}, )j"
      R"j({"id": 79502, "label": "Received", "value": "2023-11-01T00:48:35Z"}, )j"
      R"j({"id": 79469, "label": "Subject", "value": "Quarterly report"}, )j"
      R"j({"id": 79504, "label": "Attachment", "value": "figures.xlsx (5 bytes, application/vnd.ms-excel)"}, )j"
      R"j({"id": 79504, "label": "Attachment", "value": "logo.png (3 bytes, image/png, cid:logo@example.com)"}, )j"
      R"j({"id": 79504, "label": "Attachment", "value": "Inner (message from Eve <eve@example.com>)"}], )j"
      R"j("body": "Hello Ann,\nSee attached."})j"
      "\n");
}

}  // namespace

namespace {

// A one-off entry id of 8-bit strings, in a flat entry list of one.
std::string OneOffList(const std::string &name, const std::string &type,
                       const std::string &address) {
  std::string id(4, '\0');
  // The length is given because the bytes include a zero, at which a string built from the bare
  // literal would end.
  id += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
  id += std::string(4, '\0');
  for (const std::string &text : {name, type, address}) id += text + '\0';
  const auto u32 = [](std::size_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
  };
  // The entry's own size leaves out its padding, while the list's size includes it. For Rita the
  // id is 4 + 16 + 4 + 5 + 5 + 17 = 51 bytes; with its size field that makes 55, padded to 56. The
  // result is then a count of 1, the size 56 and those 56 bytes, 64 in all.
  std::string body = u32(id.size()) + id;
  body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
  return u32(1) + u32(body.size()) + body;
}

// A reply whose sender and a recipient are stored with Exchange addresses
// only, its ids stored with junk around them, and the transport headers
// (UTF-16, folded, encoded words) that name both; an Exchange recipient
// with an SMTP address too, the sender again under another name, a reply-to
// party and the thread's references.
// It was never sent: it is dated by its last change.
StorageNode Reply() {
  StorageNode root;
  // What is expected of the ids: the message id loses the words around it, the in-reply-to keeps
  // its two ids and drops "<=?q?>", which has no '@', and the references are split even across the
  // line break. The header block ends at its empty line, so "Ignored" is no header. The space
  // between the two encoded words of its Subject is dropped, which gives "caféé".
  Properties(32)
      .Counts(4, 0)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Re: plans")
      .String(0x0042001E, "Bob Jones")
      .String(0x0064001E, "EX")
      .String(0x0065001E, "/O=EXAMPLE/CN=BOB")
      .String(0x1035001E, " <id-1@example.com> trailing")
      .String(0x1042001E, "see <a@x> and <b@y>, bad <=?q?>")
      .String(0x1039001E, "<r-1@x> <r-2@y>\r\n <id-0@z>")
      .Binary(0x004F0102, OneOffList("Rita", "SMTP", "rita@example.com"))
      .String(0x0050001E, "Rita")
      .Time(0x30070040, kSent)
      .Time(0x30080040, kReceived)
      .Unicode(0x007D001F,
               u"Received: from a\r\n by b\r\n"
               u"From: \"Bob Jones\" <IMCEAEX-_O=EXAMPLE_CN=BOB@example.com>\r\n"
               u"To: =?utf-8?q?Ann_Sm=C3=AFth?= <ann@example.com>,\r\n\t\"Carol White\" "
               u"<carol@example.com>\r\n"
               u"Subject: =?iso-8859-1?q?caf=E9?= =?utf-8?b?w6k=?=\r\n"
               u"\r\n"
               u"Ignored: body\r\n")
      .String(0x1000001E, "Thanks.")
      .Into(root);
  // Carol has no address type and no SMTP address of her own. The To header names "Carol White",
  // and the address beside that name becomes hers.
  Properties(8)
      .Int32(0x0C150003, 1)
      .String(0x3001001E, "Carol White")
      .String(0x3003001E, "/O=EXAMPLE/CN=CAROL")
      .Into(root.Sub(Recipient(0)));
  // Nothing in the message gives Dora an internet address: the headers do not name her and no
  // other party shares her X.500 address. Json keeps the X.500 one, and eml has to make up an
  // address from it.
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, "Dora")
      .String(0x3002001E, "EX")
      .String(0x3003001E, "/O=EXAMPLE/CN=DORA")
      .Into(root.Sub(Recipient(1)));
  // Erin brings her own SMTP address, so she needs no header; json shows it and keeps the X.500
  // address beside it.
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, "Erin")
      .String(0x3002001E, "EX")
      .String(0x3003001E, "/O=EXAMPLE/CN=ERIN")
      .String(0x39FE001E, "erin@example.com")
      .Into(root.Sub(Recipient(2)));
  // The sender again, by another name: the same X.500 address in other case.
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, "Robert")
      .String(0x3002001E, "EX")
      .String(0x3003001E, "/o=example/cn=bob")
      .Into(root.Sub(Recipient(3)));
  return root;
}

TEST_F(ExtendedTest, JsonHoldsTheIdsTheHeadersAndTheAddressesTheyGive) {
  std::string json;
  ASSERT_TRUE(Render(Write("reply.msg", Reply()), Format::kJson, &json));
  // The comparison stops before "fields", which repeats the same parties as text. There is no
  // "sent" key, only the two times of creation and last change. Robert gets the address the From
  // header gave Bob, although his name is different and his X.500 address is written in lower
  // case; "x500" still shows it as stored.
  EXPECT_EQ(
      json.substr(0, json.find(", \"fields\"")),
      R"j({"file": "in/note.msg", "schema": 5, "kind": "note", "subject": "Re: plans", )j"
      R"j("from": {"name": "Bob Jones", "address": "IMCEAEX-_O=EXAMPLE_CN=BOB@example.com", )j"
      R"j("address_type": "SMTP", "x500": "/O=EXAMPLE/CN=BOB"}, )j"
      R"j("created": "2023-11-01T00:48:31Z", "modified": "2023-11-01T00:48:35Z", )j"
      R"j("to": [{"name": "Carol White", "address": "carol@example.com"}], )j"
      R"j("cc": [{"name": "Dora", "address": "/O=EXAMPLE/CN=DORA", "address_type": "EX", )j"
      R"j("x500": "/O=EXAMPLE/CN=DORA"}, {"name": "Erin", "address": "erin@example.com", )j"
      R"j("address_type": "SMTP", "x500": "/O=EXAMPLE/CN=ERIN"}, {"name": "Robert", )j"
      R"j("address": "IMCEAEX-_O=EXAMPLE_CN=BOB@example.com", "address_type": "SMTP", )j"
      R"j("x500": "/o=example/cn=bob"}], )j"
      R"j("reply_to": [{"name": "Rita", "address": "rita@example.com", "address_type": "SMTP"}], )j"
      R"j("message_id": "<id-1@example.com>", "in_reply_to": "<a@x> <b@y>", )j"
      R"j("references": ["<r-1@x>", "<r-2@y>", "<id-0@z>"], )j"
      R"j("headers": [{"name": "Received", "value": "from a by b"}, )j"
      R"j({"name": "From", "value": "\"Bob Jones\" <IMCEAEX-_O=EXAMPLE_CN=BOB@example.com>"}, )j"
      R"j({"name": "To", "value": "Ann Sm\u00efth <ann@example.com>, \"Carol White\" <carol@example.com>"}, )j"
      R"j({"name": "Subject", "value": "caf\u00e9\u00e9"}])j");

  std::string eml;
  ASSERT_TRUE(Render(Write("reply.msg", Reply()), Format::kEml, &eml));
  // Dora's address is her X.500 one with each '/' turned into '_', behind a prefix and at the
  // domain "invalid". The long Cc line is folded at a comma, with a space at the start of the next
  // line. The Date is the last change, :35, and not the creation, :31.
  EXPECT_EQ(eml.substr(0, eml.find("MIME-Version")),
            "From: Bob Jones <IMCEAEX-_O=EXAMPLE_CN=BOB@example.com>\n"
            "To: Carol White <carol@example.com>\n"
            "Cc: Dora <IMCEAEX-_O=EXAMPLE_CN=DORA@invalid>, Erin <erin@example.com>,\n"
            " Robert <IMCEAEX-_O=EXAMPLE_CN=BOB@example.com>\n"
            "Reply-To: Rita <rita@example.com>\n"
            "Subject: Re: plans\n"
            "Date: Wed, 01 Nov 2023 00:48:35 +0000\n"
            "Message-ID: <id-1@example.com>\n"
            "In-Reply-To: <a@x> <b@y>\n"
            "References: <r-1@x> <r-2@y> <id-0@z>\n");
}

// An item that is never sent still has a Subject and a Date in eml: its
// name, else its text's first line, and its last change, else its creation.
TEST_F(ExtendedTest, EmlGivesEveryItemASubjectAndADate) {
  struct Case {
    const char *name;
    StorageNode root;
    std::string headers;
  };
  std::vector<Case> cases;
  {
    // Both times are stored and the header shows :35, so the last change is preferred to the
    // creation.
    StorageNode contact;
    Properties(32)
        .String(0x001A001E, "IPM.Contact")
        .String(0x3001001E, "Ann Smith")
        .Time(0x30070040, kSent)
        .Time(0x30080040, kReceived)
        .Into(contact);
    cases.push_back({"contact", std::move(contact),
                     "Subject: Ann Smith\nDate: Wed, 01 Nov 2023 00:48:35 +0000\n"});
  }
  {
    // The text starts with an empty line and spaces. The Subject is the first line that has text,
    // trimmed to "Buy milk", and the Date falls back on the creation time, as no other is stored.
    StorageNode sticky;
    Properties(32)
        .String(0x001A001E, "IPM.StickyNote")
        .String(0x1000001E, "\r\n  Buy milk \r\nand bread")
        .Time(0x30070040, kSent)
        .Into(sticky);
    cases.push_back({"sticky", std::move(sticky),
                     "Subject: Buy milk\nDate: Wed, 01 Nov 2023 00:48:31 +0000\n"});
  }
  {
    // Sent wins over every other time.
    StorageNode note;
    // The two constants are swapped on purpose of the check: the sent property holds kReceived and
    // the last change holds kSent. A Date of :35 can thus only come from the sent time.
    Properties(32)
        .String(0x001A001E, "IPM.Note")
        .String(0x0037001E, "Hi")
        .Time(0x00390040, kReceived)
        .Time(0x30080040, kSent)
        .Into(note);
    cases.push_back(
        {"note", std::move(note), "Subject: Hi\nDate: Wed, 01 Nov 2023 00:48:35 +0000\n"});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string eml;
    ASSERT_TRUE(Render(Write(std::string(c.name) + ".msg", c.root), Format::kEml, &eml));
    // Everything before MIME-Version is compared, so these items must also have no From or To
    // line, as they store no party.
    EXPECT_EQ(eml.substr(0, eml.find("MIME-Version")), c.headers);
  }
}

TEST_F(ExtendedTest, HtmlEscapesAHostileNameAndTakesItsLanguageFromTheLocale) {
  StorageNode root = Note("<script>alert(1)</script>");
  std::string html;
  ASSERT_TRUE(Render(Write("hostile.msg", root), Format::kHtml, &html));
  // Searching the whole page, and not just the Cc row, covers every place where the name could be
  // written. The check after it makes sure that the name is there in escaped form and was not
  // simply left out.
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;
  EXPECT_NE(
      html.find("<tr><th>Cc</th><td>&lt;script&gt;alert(1)&lt;/script&gt; (Exchange: /O=EXAMPLE/"),
      std::string::npos)
      << html;
  EXPECT_NE(html.find("Ann Sm\xC3\xAFth \xF0\x9F\x98\x80 &lt;ann@example.com&gt;"),
            std::string::npos);
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos) << "no locale: en";
  // Times as people read them.
  EXPECT_NE(html.find("<tr><th>Sent</th><td>Wed, 1 Nov 2023 00:48 (UTC)</td></tr>\n"),
            std::string::npos)
      << html;

  // The message locale (PR_MESSAGE_LOCALE_ID) names the page's language.
  Properties(32)
      .Counts(0, 0)
      .String(0x001A001E, "IPM.Note")
      .String(0x0037001E, "Bericht")
      .Int32(0x3FF10003, 0x0407)
      .Into(root);
  // The recipients and attachments of the first note go, so that the tree agrees with the counts
  // of 0 just written. The locale 0x0407 is German as used in Germany, hence "de-DE".
  root.storages.clear();
  ASSERT_TRUE(Render(Write("de.msg", root), Format::kHtml, &html));
  EXPECT_NE(html.find("<html lang=\"de-DE\">"), std::string::npos) << html;
}

// --classic's rendering of the same note: the classic fields and characters
// only, and json with only file, fields and body.
TEST_F(ExtendedTest, ClassicRenderingIgnoresTheExtendedParts) {
  const std::string path = Write("note.msg", Note());
  StringSink sink;
  msgview::Error error;
  ASSERT_TRUE(
      RenderMessage(*filter_, path, RenderOptions{Format::kJson, "n.msg", {}, true}, sink, &error));
  EXPECT_EQ(
      sink.str(),
      R"j({"file": "n.msg", "fields": [{"id": 79469, "label": "Subject", "value": "Quarterly report"}], )j"
      R"j("body": "Hello Ann,\nSee attached."})j"
      "\n");
}

TEST_F(ExtendedTest, TraceShowsTheExtendedCalls) {
  std::string trace;
  ASSERT_TRUE(Render(Write("note.msg", Note()), Format::kTrace, &trace));
  // Bob's party, name, then address.
  EXPECT_NE(trace.find("97 79500\n2 1\n99 28 0 3 0\n100 1 0\n100 2 0\n1 66\n"), std::string::npos)
      << trace;
  // 62 is the code of '>'. The span of the address closes before it and the span of the party
  // after it, so the angle brackets belong to the party's text but not to the address itself.
  EXPECT_NE(trace.find("\n101 3 0\n1 62\n101 1 0\n5 1 0\n"), std::string::npos);
  // The record of attachment 1 comes after the label and before the entry's spans open, so a host
  // knows the storage and the path of the data before the first character of the entry. The 3 in
  // the brackets is the size of "PNG".
  EXPECT_NE(
      trace.find("\n97 79504\n2 1\n99 28 0 3 0\n102 [280 1 1 5 3 0] "
                 "\"__attach_version1.0_#00000001\" "
                 "\"__attach_version1.0_#00000001/__substg1.0_37010102\"\n100 4 1\n100 5 0\n"),
      std::string::npos);
  // For an embedded message the path names a storage, ending in 000D, where attachment 1 has a
  // stream ending in 0102.
  EXPECT_NE(trace.find("\n102 [280 2 5 4 0 0] \"__attach_version1.0_#00000002\" "
                       "\"__attach_version1.0_#00000002/__substg1.0_3701000D\"\n"),
            std::string::npos);
}

// An attachment storage that the header counts but that is missing: the
// rest renders, and the notice is one line of the details.
TEST_F(ExtendedTest, AMissingAttachmentIsANoticeInTheDetails) {
  StorageNode root = Note();
  // Only the storage is removed; the header still counts three attachments, and that difference is
  // what gets noticed.
  root.storages.erase(Attachment(1));
  std::string text;
  msgview::Diagnostics details;
  ASSERT_TRUE(Render(Write("gap.msg", root), Format::kText, &text, nullptr, &details));
  EXPECT_EQ(details.lines, (std::vector<msgview::Diagnostics::Line>{
                               {msgview::Diagnostics::Kind::kNotice,
                                "skipped attachment 1: its storage is missing or damaged"}}));
  // The blank line directly after the spreadsheet shows that attachment 2, though intact, is not
  // listed after the gap.
  EXPECT_NE(text.find("Attachment:\tfigures.xlsx (5 bytes, application/vnd.ms-excel)\n\n"),
            std::string::npos)
      << "the list ends at the gap: " << text;
}

// A body whose chain leaves the file: what was rendered, then the error, in
// the output itself.
TEST_F(ExtendedTest, DamageFoundPartWayEndsTheOutputWithTheError) {
  StorageNode root = Note();
  root.storages.clear();
  // A compound file keeps streams under 4096 bytes in a separate small-block area. With 6000 bytes
  // the body takes twelve sectors of 512 and has a chain in the main allocation table, which the
  // steps below can break.
  root.streams["__substg1.0_1000001E"] = std::string(6000, 'x');  // regular sectors
  std::string bytes = viewertest::ReadFile(Write("whole.msg", root));
  std::string name;
  // The directory stores names in UTF-16, low byte first, so each ASCII character is followed by a
  // zero byte.
  for (char c : std::string("__substg1.0_1000001E")) name += std::string{c, '\0'};
  // Directory entries are 128 bytes long and start with their name. The sectors follow a header of
  // 512 bytes, so entries lie at multiples of 128 from there and the search can step by that much.
  // The assertion below fails if it ran to the end without a match.
  std::size_t entry = 512;
  while (entry + 128 <= bytes.size() && bytes.compare(entry, name.size(), name) != 0) entry += 128;
  ASSERT_LT(entry + 128, bytes.size());
  // Reads four bytes with the lowest first; the loop starts at the highest one so that each step
  // shifts the earlier ones up.
  auto le32 = [&bytes](std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  // The first sector of a stream is at offset 0x74 of its directory entry.
  const uint32_t first = le32(entry + 0x74);
  // Offset 0x4C of the header holds the number of the first sector of the allocation table. Sector
  // n starts at (n + 1) * 512, as the header takes the place of one sector: sector 0 is at 512.
  const std::size_t fat = (le32(0x4C) + 1) * 512;
  // The table's entry for a sector names the next sector of the chain. The bytes FF FF FF 00 make
  // it 0x00FFFFFF, far beyond the end of this small file. The first sector of the body can still
  // be found, and the damage shows only when the chain is followed, after the header fields have
  // been written.
  for (int i = 0; i < 4; ++i) bytes[fat + 4 * first + i] = i < 3 ? '\xFF' : '\0';
  const std::string path = dir_.Write("damaged.msg", bytes);

  std::string out;
  std::string error;
  EXPECT_FALSE(Render(path, Format::kJson, &out, &error));
  ASSERT_EQ(error.rfind("damaged compound file: ", 0), 0u) << error;
  EXPECT_EQ(
      out.rfind(
          R"j({"file": "in/note.msg", "schema": 5, "kind": "note", "subject": "Quarterly report")j",
          0),
      0u)
      << out;
  // The message is expected to be escaped as each format needs it: a quote becomes \" in json and
  // &quot; in html, while text shows it unchanged.
  auto replaced = [&error](const std::string &quote) {
    std::string text;
    for (char c : error) text += c == '"' ? quote : std::string(1, c);
    return text;
  };
  // The list of fields is closed, "error" stands where "body" would, and the object is closed too,
  // so the line remains valid json although the render failed.
  const std::string tail = R"j("}], "error": ")j" + replaced("\\\"") + "\"}\n";
  ASSERT_GT(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "no body, then the error";

  EXPECT_FALSE(Render(path, Format::kText, &out, &error));
  // 11 is the length of what surrounds the message: ten characters for the newline and "msgview:
  // ", and one for the last newline.
  EXPECT_EQ(out.substr(out.size() - error.size() - 11), "\nmsgview: " + error + "\n") << out;
  EXPECT_FALSE(Render(path, Format::kHtml, &out, &error));
  // The error is a paragraph after the closed table, and the page still gets its end tag for the
  // body.
  EXPECT_NE(
      out.find("</table>\n<p class=\"error\">msgview: " + replaced("&quot;") + "</p>\n</body>"),
      std::string::npos)
      << out;
}

// Messages nested in messages: each level's object is its attachment's
// "message", down to the host's bound.
TEST_F(ExtendedTest, EmbeddedMessagesNestToTheBound) {
  StorageNode root;
  StorageNode *at = &root;
  // Eleven messages, one inside the other, with the subjects "Level 0" to "Level 10". Only the
  // outermost has the 32-byte header. `at` moves down to the storage of the next message, which
  // the next turn fills in.
  for (int level = 0; level <= 10; ++level) {
    Properties(level == 0 ? 32 : 24)
        .Counts(0, 1)
        .String(0x001A001E, "IPM.Note")
        .String(0x0037001E, "Level " + std::to_string(level))
        .Into(*at);
    StorageNode &attachment = at->Sub(Attachment(0));
    Properties(8).Int32(0x37050003, 5).Into(attachment);
    at = &attachment.Sub("__substg1.0_3701000D");
  }
  std::string json;
  ASSERT_TRUE(Render(Write("deep.msg", root), Format::kJson, &json));
  std::size_t messages = 0;
  for (std::size_t i = json.find("\"message\": {"); i != std::string::npos;
       i = json.find("\"message\": {", i + 1)) {
    ++messages;
  }
  // The outer message, level 0, is not under a "message" key, so eight such keys are levels 1 to
  // 8. Level 9 is stored in full but left out.
  EXPECT_EQ(messages, 8u) << json;
  EXPECT_NE(json.find("\"subject\": \"Level 8\""), std::string::npos);
  EXPECT_EQ(json.find("\"subject\": \"Level 9\""), std::string::npos);
}

// However many embedded messages a document holds, it renders 256 of them.
TEST_F(ExtendedTest, EmbeddedMessagesAreRenderedToABudget) {
  StorageNode root;
  constexpr int kCount = 300;
  // The count matches the 300 attachments made below, so the limit on the messages rendered is the
  // only thing that can leave any out.
  Properties(32).Counts(0, kCount).String(0x001A001E, "IPM.Note").Into(root);
  for (int i = 0; i < kCount; ++i) {
    StorageNode &attachment = root.Sub(Attachment(i));
    Properties(8).Int32(0x37050003, 5).Into(attachment);
    Properties(24)
        .String(0x001A001E, "IPM.Note")
        .String(0x0037001E, "M")
        .Into(attachment.Sub("__substg1.0_3701000D"));
  }
  std::string json;
  ASSERT_TRUE(Render(Write("many.msg", root), Format::kJson, &json));
  std::size_t entries = 0;
  std::size_t messages = 0;
  for (std::size_t i = json.find("\"method\": \"embedded message\""); i != std::string::npos;
       i = json.find("\"method\": \"embedded message\"", i + 1)) {
    ++entries;
  }
  for (std::size_t i = json.find("\"message\": {"); i != std::string::npos;
       i = json.find("\"message\": {", i + 1)) {
    ++messages;
  }
  // All 300 attachments are listed with their method; the last 44 of them merely lack the
  // "message" object.
  EXPECT_EQ(entries, 300u);
  EXPECT_EQ(messages, 256u);
}

// A header beyond the json format's hold is written out early with the keys
// known by then; the line stays one valid object.
TEST_F(ExtendedTest, AHugeHeaderIsWrittenOutEarly) {
  StorageNode root;
  // The subject is 1.5 MiB long. The To line comes before it and is known when the head has to be
  // written, so "to" is among the keys and "subject" is not.
  Properties(32)
      .String(0x001A001E, "IPM.Note")
      .String(0x0E04001E, "Ann")
      .String(0x0037001E, std::string(1536 * 1024, 's'))
      .String(0x1000001E, "Body")
      .Into(root);
  std::string json;
  ASSERT_TRUE(Render(Write("huge.msg", root), Format::kJson, &json));
  EXPECT_EQ(
      json.rfind(
          R"j({"file": "in/note.msg", "schema": 5, "kind": "note", "to": [{"name": "Ann"}], )j"
          R"j("fields": [{"id": 79466, "label": "To", "value": "Ann"}, )j",
          0),
      0u)
      << json.substr(0, 200);
  // The last 24 characters are three of the subject, the end of its field and of the list, the
  // body and the newline. The long value was therefore written to its end, and the object was
  // closed after it.
  EXPECT_EQ(json.substr(json.size() - 24), R"j(sss"}], "body": "Body"})j"
                                           "\n");
  const std::optional<jsoncheck::Value> value = jsoncheck::Reader(json).Parse();
  ASSERT_TRUE(value.has_value());
  // The subject can still be read in "fields"; only the key at the top level is absent.
  EXPECT_EQ(value->Find("subject"), nullptr) << "known only after the head was written";
}

// A surrogate without its other half is U+FFFD in every format.
TEST_F(ExtendedTest, LoneSurrogatesBecomeTheReplacementCharacter) {
  StorageNode root;
  // The three cases are a high surrogate before another character, a low one alone and a high one
  // at the end of the text. The literal is in pieces because 'b' and 'c' are hex digits and would
  // otherwise be read as part of the escape before them; the expected strings are split for the
  // same reason.
  Properties(32)
      .Counts(0, 0)
      .String(0x001A001E, "IPM.Note")
      .Unicode(0x0037001F,
               u"a\xD800"
               u"b\xDC00"
               u"c\xD83D")
      .Into(root);
  const std::string path = Write("lone.msg", root);
  std::string out;
  ASSERT_TRUE(Render(path, Format::kText, &out));
  EXPECT_EQ(out,
            "Subject:\ta\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xEF\xBF\xBD\n");
  ASSERT_TRUE(Render(path, Format::kJson, &out));
  EXPECT_NE(out.find(R"j("subject": "a\ufffdb\ufffdc\ufffd")j"), std::string::npos) << out;
  ASSERT_TRUE(Render(path, Format::kHtml, &out));
  EXPECT_NE(out.find("<td>a\xEF\xBF\xBD"
                     "b\xEF\xBF\xBD"
                     "c\xEF\xBF\xBD</td>"),
            std::string::npos)
      << out;
}

// The keys of each kind's own lines, from plain and named properties.
TEST_F(ExtendedTest, EachKindHasItsOwnKeys) {
  struct Case {
    const char *name;
    StorageNode root;
    std::vector<std::string> expected;  // parts of the json line
  };
  std::vector<Case> cases;
  {
    StorageNode task;
    Properties(32)
        .String(0x001A001E, "IPM.Task")
        .String(0x0037001E, "Write it")
        .Int32(0x80000003, 1)
        .Double(0x80010005, 0.5)
        .Time(0x80020040, kSent)
        .Into(task);
    // The pairs give 0x8000 to the status, 0x8001 to the share done and 0x8002 to the due date.
    // The status 1 reads "in progress" and the stored 0.5 becomes 50 percent.
    viewertest::NamedMap(task, {{0x03, 0x8101}, {0x03, 0x8102}, {0x03, 0x8105}});
    cases.push_back({"task",
                     std::move(task),
                     {R"j("kind": "task", "subject": "Write it", "due": "2023-11-01T00:48:31Z", )j"
                      R"j("status": "in progress", "percent_complete": 50, "fields": [)j"}});
  }
  {
    StorageNode meeting;
    Properties(32)
        .String(0x001A001E, "IPM.Appointment")
        .String(0x0037001E, "Review")
        .String(0x8000001E, "Room 4")
        .Time(0x80010040, kSent)
        .Time(0x80020040, kReceived)
        .Bool(0x8003000B, true)
        .Into(meeting);
    // The four pairs are the location, the start, the end and the all-day flag, in the order of
    // 0x8000 to 0x8003. The flag takes the time of day off both dates, though they are stored to
    // the second.
    viewertest::NamedMap(meeting, {{0x02, 0x8208}, {0x02, 0x820D}, {0x02, 0x820E}, {0x02, 0x8215}});
    cases.push_back({"appointment",
                     std::move(meeting),
                     {R"j("kind": "appointment", "subject": "Review", "location": "Room 4", )j"
                      // An all-day event's start and end are days.
                      R"j("start": "2023-11-01", "end": "2023-11-01", )j"
                      R"j("all_day": true, "fields": [)j"}});
  }
  {
    StorageNode contact;
    Properties(32)
        .String(0x001A001E, "IPM.Contact")
        .String(0x3001001E, "Ann Smith")
        .String(0x3A06001E, "Ann")
        .String(0x3A11001E, "Smith")
        .String(0x3A16001E, "Example Ltd")
        .String(0x3A1C001E, "+1 555 0100")
        .String(0x8000001E, "ann@example.com")
        .String(0x8001001E, "ann.smith@example.org")
        .Time(0x3A420040, kSent)
        .Into(contact);
    // The two named properties are the first and second e-mail address. They make one "emails"
    // list in json, while "fields" has a labelled entry for an address. The birthday is stored as
    // a full time and shown as a day.
    viewertest::NamedMap(contact, {{0x04, 0x8083}, {0x04, 0x8093}});
    cases.push_back({"contact",
                     std::move(contact),
                     {R"j("kind": "contact", "display_name": "Ann Smith", "given_name": "Ann", )j"
                      R"j("surname": "Smith", "company": "Example Ltd", )j"
                      R"j("emails": ["ann@example.com", "ann.smith@example.org"], )j"
                      R"j("mobile_phone": "+1 555 0100", "birthday": "2023-11-01", "fields": [)j",
                      R"j({"id": 79519, "label": "E-mail", "value": "ann@example.com"})j"}});
  }
  {
    // No recipient table: the display strings, split at ';'.
    StorageNode note;
    // "Ann Smith; Bob ;" gives two names: the spaces around each part are trimmed, and the empty
    // part after the last ';' makes no recipient.
    Properties(32)
        .String(0x001A001E, "IPM.Note")
        .String(0x0E04001E, "Ann Smith; Bob ;")
        .String(0x0E03001E, "Carol")
        .Into(note);
    cases.push_back({"display strings",
                     std::move(note),
                     {R"j("kind": "note", "to": [{"name": "Ann Smith"}, {"name": "Bob"}], )j"
                      R"j("cc": [{"name": "Carol"}], "fields": [)j"}});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string json;
    ASSERT_TRUE(Render(Write(std::string(c.name) + ".msg", c.root), Format::kJson, &json));
    for (const std::string &part : c.expected) {
      EXPECT_NE(json.find(part), std::string::npos) << part << "\nin " << json;
    }
  }
}

// An Exchange party reads in text and html as in eml and json: by the
// internet address the transport headers give it, or another party with the
// same X.500 address shows; else by its name and its X.500 address.
TEST_F(ExtendedTest, ExchangePartiesShowTheAddressTheMessageGivesThem) {
  const std::string carol = "/O=EX/OU=FIRST/CN=RECIPIENTS/CN=CAROL";
  const std::string dan = "/O=EX/OU=FIRST/CN=RECIPIENTS/CN=DAN";
  StorageNode root;
  Properties(32)
      .Counts(4, 0)
      .String(0x001A001E, "IPM.Note")
      .String(0x0C1A001E, "Bob Jones")
      .String(0x0C1E001E, "EX")
      .String(0x0C1F001E, "/O=EX/OU=FIRST/CN=RECIPIENTS/CN=BOB")
      .String(0x007D001E,
              "From: \"Bob Jones\" <bob@example.com>\r\nTo: Someone <someone@example.com>\r\n")
      .String(0x1000001E, "Hi")
      .Into(root);
  // Carol is shown by her SMTP address once, and by her X.500 one only
  // elsewhere; Dan by neither; Eve's name is her address.
  Properties(8)
      .Int32(0x0C150003, 1)
      .String(0x3001001E, "Carol White")
      .String(0x3002001E, "EX")
      .String(0x3003001E, carol)
      .String(0x39FE001E, "carol@example.com")
      .Into(root.Sub(Recipient(0)));
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, "Carol W.")
      .String(0x3002001E, "EX")
      .String(0x3003001E, carol)
      .Into(root.Sub(Recipient(1)));
  Properties(8)
      .Int32(0x0C150003, 2)
      .String(0x3001001E, "Dan Brown")
      .String(0x3002001E, "EX")
      .String(0x3003001E, dan)
      .Into(root.Sub(Recipient(2)));
  // A recipient with no name at all: the line then reads "Exchange: ..." without the parentheses
  // that follow a name.
  Properties(8)
      .Int32(0x0C150003, 3)
      .String(0x3002001E, "EX")
      .String(0x3003001E, dan)
      .Into(root.Sub(Recipient(3)));
  const std::string path = Write("exchange.msg", root);
  std::string text;
  ASSERT_TRUE(Render(path, Format::kText, &text));
  EXPECT_EQ(text,
            "From:\tBob Jones <bob@example.com>\n"
            "To:\tCarol White <carol@example.com>\n"
            "Cc:\tCarol W. <carol@example.com>; "
            "Dan Brown (Exchange: /O=EX/OU=FIRST/CN=RECIPIENTS/CN=DAN)\n"
            "Bcc:\tExchange: /O=EX/OU=FIRST/CN=RECIPIENTS/CN=DAN\n"
            "\n"
            "Hi\n");
  std::string html;
  ASSERT_TRUE(Render(path, Format::kHtml, &html));
  EXPECT_NE(html.find("<tr><th>From</th><td>Bob Jones &lt;bob@example.com&gt;</td></tr>\n"
                      "<tr><th>To</th><td>Carol White &lt;carol@example.com&gt;</td></tr>\n"
                      "<tr><th>Cc</th><td>Carol W. &lt;carol@example.com&gt;; "
                      "Dan Brown (Exchange: /O=EX/OU=FIRST/CN=RECIPIENTS/CN=DAN)</td></tr>\n"
                      "<tr><th>Bcc</th><td>Exchange: /O=EX/OU=FIRST/CN=RECIPIENTS/CN=DAN"
                      "</td></tr>\n"),
            std::string::npos)
      << html;
  // The classic rendering keeps its own text.
  StringSink sink;
  msgview::Error error;
  ASSERT_TRUE(
      RenderMessage(*filter_, path, RenderOptions{Format::kText, "e.msg", {}, true}, sink, &error));
  EXPECT_EQ(sink.str().find("Exchange:"), std::string::npos) << sink.str();

  // A header too long to hold shows its Exchange parties by their X.500
  // addresses, whatever the headers give them later.
  Properties(32)
      .Counts(0, 0)
      .String(0x001A001E, "IPM.Note")
      .String(0x0C1A001E, "Bob Jones")
      .String(0x0C1E001E, "EX")
      .String(0x0C1F001E, "/O=EX/CN=BOB")
      .String(0x0037001E, std::string(1200000, 's'))
      .String(0x007D001E, "From: \"Bob Jones\" <bob@example.com>\r\n")
      .Into(root);
  // The recipients of the first message are removed to match the count of 0.
  root.storages.clear();
  ASSERT_TRUE(Render(Write("long.msg", root), Format::kText, &text));
  EXPECT_EQ(text, "From:\tBob Jones (Exchange: /O=EX/CN=BOB)\nSubject:\t" +
                      std::string(1200000, 's') + "\n");
}

// An appointment's attendees by role with their answers, and a meeting
// response's answer, as labelled lines and as json.
TEST_F(ExtendedTest, AttendeesAndTheAnswerOfAResponse) {
  StorageNode root;
  // The end of the message class says which answer it is: "Resp.Tent" gives the line "Response:
  // Tentative". The message stores no other property for it.
  Properties(32)
      .Counts(4, 0)
      .String(0x001A001E, "IPM.Schedule.Meeting.Resp.Tent")
      .String(0x0037001E, "Review")
      .Into(root);
  struct Attendee {
    uint32_t type, flags, track;
    const char *name, *address;
  };
  // The flags 3 have the bit of value 2 set, which makes Olga the organizer although her type is
  // that of a required attendee. The track values 1, 2, 3 and 5 read organized, tentative,
  // accepted and not responded. A type of 3 is a resource in the list of attendees and a Bcc among
  // the recipients.
  const Attendee attendees[] = {{1, 3, 1, "Olga Org", "olga@example.com"},
                                {1, 1, 3, "Ann Smith", "ann@example.com"},
                                {2, 1, 2, "Carol White", "carol@example.com"},
                                {3, 1, 5, "Room 4", "room4@example.com"}};
  for (int i = 0; i < 4; ++i) {
    Properties(8)
        .Int32(0x0C150003, attendees[i].type)
        .Int32(0x5FFD0003, attendees[i].flags)
        .Int32(0x5FFF0003, attendees[i].track)
        .String(0x3001001E, attendees[i].name)
        .String(0x39FE001E, attendees[i].address)
        .Into(root.Sub(Recipient(i)));
  }
  const std::string path = Write("answer.msg", root);
  std::string text;
  ASSERT_TRUE(Render(path, Format::kText, &text));
  // Each attendee shows twice, once as a recipient and once by role with the answer in
  // parentheses. The organizer gets no answer here, while json says "organized".
  EXPECT_EQ(text,
            "To:\tOlga Org <olga@example.com>; Ann Smith <ann@example.com>\n"
            "Cc:\tCarol White <carol@example.com>\n"
            "Bcc:\tRoom 4 <room4@example.com>\n"
            "Subject:\tReview\n"
            "Response:\tTentative\n"
            "Organizer:\tOlga Org <olga@example.com>\n"
            "Required:\tAnn Smith <ann@example.com> (Accepted)\n"
            "Optional:\tCarol White <carol@example.com> (Tentative)\n"
            "Resources:\tRoom 4 <room4@example.com> (Not responded)\n");
  std::string html;
  ASSERT_TRUE(Render(path, Format::kHtml, &html));
  EXPECT_NE(html.find("<tr><th>Response</th><td>Tentative</td></tr>\n"
                      "<tr><th>Organizer</th><td>Olga Org &lt;olga@example.com&gt;</td></tr>\n"
                      "<tr><th>Required</th><td>Ann Smith &lt;ann@example.com&gt; (Accepted)"
                      "</td></tr>\n"),
            std::string::npos)
      << html;
  std::string json;
  ASSERT_TRUE(Render(path, Format::kJson, &json));
  EXPECT_NE(
      json.find(
          R"j("bcc": [{"name": "Room 4", "address": "room4@example.com", "address_type": "SMTP"}], )j"
          R"j("meeting_response": "tentative", "attendees": [)j"
          R"j({"name": "Olga Org", "address": "olga@example.com", "address_type": "SMTP", "role": "organizer", "response": "organized"}, )j"
          R"j({"name": "Ann Smith", "address": "ann@example.com", "address_type": "SMTP", "role": "required", "response": "accepted"}, )j"
          R"j({"name": "Carol White", "address": "carol@example.com", "address_type": "SMTP", "role": "optional", "response": "tentative"}, )j"
          R"j({"name": "Room 4", "address": "room4@example.com", "address_type": "SMTP", "role": "resource", "response": "not responded"}], )j"
          R"j("fields": [)j"),
      std::string::npos)
      << json;
  EXPECT_TRUE(jsoncheck::Parse(json).has_value()) << json;
}

// A paging host: a stop at every line and a read per page give the same
// output as one read, in every format that decodes the calls.
TEST_F(ExtendedTest, PagesGiveTheSameOutputAsOneRead) {
  const std::string path = Write("note.msg", Note());
  for (Format format : {Format::kText, Format::kHtml, Format::kJson}) {
    SCOPED_TRACE(static_cast<int>(format));
    std::string whole;
    ASSERT_TRUE(Render(path, format, &whole));
    StringSink sink;
    msgview::Error error;
    auto session =
        msgview::Session::Open(*filter_, path, RenderOptions{format, "in/note.msg"}, sink, &error);
    ASSERT_NE(session, nullptr) << error;
    // An answer of 1 to each break asks the filter to stop there, so a Read returns after a small
    // part and the next one goes on from the saved position.
    session->SetBreakAnswer([](uint32_t) { return 1; });
    EXPECT_EQ(session->Section(), 0);
    int reads = 0;
    for (; session->proc()->position.fieldState != VW_EXTENDED_FINISHED; ++reads) {
      // The bound turns a position that never moves on into a failure instead of an endless loop.
      ASSERT_LT(reads, 100) << "the pages never end";
      session->Read();
      // No child may stay open between two pages, even when the page ended in the middle of the
      // attachments.
      EXPECT_EQ(session->OpenChildren(), 0u);
    }
    session->Finish();
    // More than ten reads show that the stops really took place. Without this check, a filter that
    // ignored the answer would pass by rendering all in one read.
    EXPECT_GT(reads, 10);
    EXPECT_EQ(sink.str(), whole);
  }
}

// What a host offers of the attachments: each record with the entry's text
// and file name as the filter wrote them, the bytes of a data stream by the
// path the record names, and an embedded message opened as a session of its
// own over its storage.
TEST_F(ExtendedTest, SessionListsTheAttachmentsAndReadsTheirData) {
  const std::string path = Write("note.msg", Note());
  StringSink sink;
  msgview::Error error;
  auto session =
      msgview::Session::Open(*filter_, path, RenderOptions{Format::kHtml, "n.msg"}, sink, &error);
  ASSERT_NE(session, nullptr) << error;
  session->Section();
  session->Read();
  const std::vector<msgview::AttachmentEntry> &entries = session->Attachments();
  ASSERT_EQ(entries.size(), 3u);
  struct Expected {
    const char *text, *fileName, *data, *bytes;
    uint32_t method;
  };
  // The bytes of the embedded message are null to mark that its path names a storage, which cannot
  // be read as a stream. Its file name is empty, since the entry shows a subject and not a file.
  const Expected expected[] = {
      {"figures.xlsx (5 bytes, application/vnd.ms-excel)", "figures.xlsx",
       "__attach_version1.0_#00000000/__substg1.0_37010102", "12345", VW_ATTACH_BY_VALUE},
      {"logo.png (3 bytes, image/png, cid:logo@example.com)", "logo.png",
       "__attach_version1.0_#00000001/__substg1.0_37010102", "PNG", VW_ATTACH_BY_VALUE},
      {"Inner (message from Eve <eve@example.com>)", "",
       "__attach_version1.0_#00000002/__substg1.0_3701000D", nullptr, VW_ATTACH_EMBEDDED_MESSAGE},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].text, expected[i].text);
    EXPECT_EQ(entries[i].fileName, expected[i].fileName);
    EXPECT_STREQ(entries[i].record.data, expected[i].data);
    EXPECT_EQ(entries[i].record.method, expected[i].method);
    // The vector starts with one byte in it, so the comparison would fail if the read added to the
    // old content instead of replacing it.
    std::vector<uint8_t> bytes{1};
    const bool read = session->ReadStream(entries[i].record.data, 1 << 20, &bytes);
    EXPECT_EQ(read, expected[i].bytes != nullptr);  // a storage is no stream
    if (read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected[i].bytes);
    }
  }
  std::vector<uint8_t> bytes;
  // The stream has five bytes: a limit of 4 refuses it outright rather than cutting it, and a
  // limit of 5 lets it through, so the limit itself is still allowed.
  EXPECT_FALSE(session->ReadStream(entries[0].record.data, 4, &bytes));  // over the limit
  EXPECT_TRUE(session->ReadStream(entries[0].record.data, 5, &bytes));
  // Only paths inside the message are answered. A step up to the parent and an empty path both
  // fail.
  EXPECT_FALSE(session->ReadStream("../__substg1.0_0037001E", 1 << 20, &bytes));
  EXPECT_FALSE(session->ReadStream("", 1 << 20, &bytes));

  // The embedded message, as a document of its own.
  std::unique_ptr<msgview::Storage> file = msgview::OpenCfbStorage(path, &error);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<msgview::Storage> inner =
      msgview::OpenStorageAtPath(*file, entries[2].record.data, &error);
  ASSERT_NE(inner, nullptr);
  // The path of a data stream does not open as a storage, the counterpart of the failed stream
  // read above.
  EXPECT_EQ(msgview::OpenStorageAtPath(*file, entries[0].record.data, &error), nullptr);
  StringSink text;
  RenderOptions options{Format::kText, "inner"};
  // The inner storage was written with the 24-byte property header of an embedded message, so the
  // session has to be told that it does not start at a top-level one.
  options.embedded = true;
  auto embedded = msgview::Session::Open(*filter_, std::move(inner), options, text, &error);
  ASSERT_NE(embedded, nullptr) << error;
  embedded->Section();
  embedded->Read();
  embedded->Finish();
  EXPECT_EQ(text.str(), "From:\tEve <eve@example.com>\nSubject:\tInner\n\nInner body\n");
  EXPECT_TRUE(embedded->Attachments().empty());
}

// The attachments a session lists do not depend on the format it renders in:
// every format's character path feeds them (text's too, which has its own).
TEST_F(ExtendedTest, EveryFormatListsTheSameAttachments) {
  const std::string path = Write("note.msg", Note());
  const auto list = [&](Format format) {
    StringSink sink;
    msgview::Error error;
    auto session =
        msgview::Session::Open(*filter_, path, RenderOptions{format, "n.msg"}, sink, &error);
    // ASSERT_NE returns without a value and cannot be used in a lambda that returns one. The check
    // records the failure, and the early return avoids using a null session.
    EXPECT_NE(session, nullptr) << error;
    std::vector<std::pair<std::string, std::string>> texts;
    if (session == nullptr) return texts;
    session->Section();
    session->Read();
    for (const msgview::AttachmentEntry &entry : session->Attachments()) {
      texts.emplace_back(entry.text, entry.fileName);
    }
    return texts;
  };
  // The html list is checked for its size and first name before it serves as the measure for the
  // others; otherwise empty lists would all agree.
  const auto html = list(Format::kHtml);
  ASSERT_EQ(html.size(), 3u);
  EXPECT_EQ(html[0].second, "figures.xlsx");
  for (Format format : {Format::kText, Format::kJson, Format::kTrace, Format::kEml}) {
    SCOPED_TRACE(static_cast<int>(format));
    EXPECT_EQ(list(format), html);
  }
}

// A classic document announces no attachment.
TEST_F(ExtendedTest, ClassicSessionListsNoAttachments) {
  StringSink sink;
  msgview::Error error;
  auto session =
      msgview::Session::Open(*filter_, Write("note.msg", Note()),
                             RenderOptions{Format::kHtml, "n.msg", {}, true}, sink, &error);
  ASSERT_NE(session, nullptr) << error;
  session->Section();
  session->Read();
  // The same note lists three attachments when it is not rendered in the classic way, so an empty
  // list here comes from the option and not from the message.
  EXPECT_TRUE(session->Attachments().empty());
}

// Little-endian bytes of the appointment and voting structures.
std::string Le(std::initializer_list<std::pair<uint32_t, int>> fields) {
  std::string bytes;
  // Each pair is a value and its width in bytes, lowest byte first: {0x0102, 2} gives 02 01, and
  // -60 in four bytes gives C4 FF FF FF. A width may be 4 at most, as a larger one would shift a
  // 32-bit value by its full size.
  for (const auto &[value, size] : fields) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  return bytes;
}

std::string FromHex(std::string_view hex) {
  std::string bytes;
  // Takes two digits per byte; a single digit left at the end is ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

// A yearly change: the week-th (5 the last) Sunday of the month at the hour.
std::string Change(uint32_t month, uint32_t week, uint32_t hour) {
  // Eight 16-bit fields, 16 bytes: year, month, day of the week, day, hour, minute, second and
  // millisecond. With the year 0 the date recurs each year, and the day field counts weeks.
  // Change(10, 5, 3) is the last Sunday of October at 3:00.
  return Le({{0, 2}, {month, 2}, {0, 2}, {week, 2}, {hour, 2}, {0, 2}, {0, 2}, {0, 2}});
}

// W. Europe: UTC+1, daylight from the last Sunday of March at 2:00 to the
// last of October at 3:00.
std::string WestEuropeRule() {
  // The offsets are minutes to add to local time to reach UTC, so UTC+1 is -60. They are the base,
  // the extra for standard time and the extra for daylight time. The change to standard time comes
  // before the change to daylight time, and the whole is 12 + 32 = 44 bytes.
  return Le({{static_cast<uint32_t>(-60), 4}, {0, 4}, {static_cast<uint32_t>(-60), 4}}) +
         Change(10, 5, 3) + Change(3, 5, 2);
}

std::string WestEuropeStruct() {
  // The same rule in the older form, with a 16-bit year before each of the two changes: 48 bytes.
  // The years are 0 here.
  return Le({{static_cast<uint32_t>(-60), 4}, {0, 4}, {static_cast<uint32_t>(-60), 4}, {0, 2}}) +
         Change(10, 5, 3) + Le({{0, 2}}) + Change(3, 5, 2);
}

std::string WestEuropeDefinition() {
  const std::string key = "W. Europe Standard Time";
  // The header size counts what follows it: two bytes, the length of the key, the key and the
  // number of rules. For the 23 characters of this key that is 6 + 46 = 52. The length before the
  // key is in characters, not bytes.
  std::string bytes = Le({{2, 1},
                          {1, 1},
                          {static_cast<uint32_t>(6 + 2 * key.size()), 2},
                          {2, 2},
                          {static_cast<uint32_t>(key.size()), 2}});
  for (const char c : key) bytes += Le({{static_cast<unsigned char>(c), 2}});
  bytes += Le({{1, 2}});
  // The rule's size 0x3E = 62 also counts what follows it: two bytes of flags, two for the year
  // 2007, 14 zero bytes and the 44 bytes of the rule. A change to WestEuropeRule has to change
  // this number too.
  bytes += Le({{2, 1}, {1, 1}, {0x3E, 2}, {3, 2}, {2007, 2}}) + std::string(14, '\0');
  return bytes + WestEuropeRule();
}

// A verb stream of two voting options, as older writers end it.
std::string TwoOptions() {
  std::string bytes = Le({{0x0102, 2}, {2, 4}});
  uint32_t id = 1;
  for (const std::string_view name : {"Yes", "No"}) {
    // The option's name has its length in one byte before it and is written twice, with the
    // message class "IPM.Note" and an empty string in between. The 8 before the class is its
    // length.
    std::string text(1, static_cast<char>(name.size()));
    text += name;
    bytes += Le({{4, 4}});
    bytes += text;
    bytes += std::string("\x08IPM.Note", 9);
    bytes += std::string(1, '\0');  // no Internal1String
    bytes += text;
    // The second last field numbers the options, 1 for "Yes" and 2 for "No". Nothing follows the
    // last option.
    bytes += Le({{0, 4}, {0, 1}, {0, 4}, {1, 4}, {2, 4}, {0, 4}, {id++, 4}, {0, 4}});
  }
  return bytes;
}

// The format's own recurrence example: every three days, 2011-04-07 to
// 2011-05-04, 8:00 to 8:30, two occurrences deleted.
const std::string kRecurrence = FromHex(
    "043004300A2000000000A0050000E010000000000000212000000A0000000000000002000000A0C1DC0C80D2DC0C"
    "00000000207EDC0C0016DD0C0630000009300000E0010000FE01000000000000000000000000");

// The structures an appointment stores, decoded into the json keys; a
// damaged one gives no key and a notice.
TEST_F(ExtendedTest, JsonDecodesTheAppointmentAndVotingStructures) {
  struct Case {
    const char *name;
    std::string recurrence;
    bool definition;
    std::string expected;  // the keys from "kind" up to the fields
    std::vector<std::string> notices;
  };
  const std::string rules =
      R"j("standard_bias": 0, "daylight_bias": -60, "bias": -60, )j"
      R"j("standard_rule": {"month": 10, "week": "last", "day_of_week": "sunday", "hour": 3, "minute": 0}, )j"
      R"j("daylight_rule": {"month": 3, "week": "last", "day_of_week": "sunday", "hour": 2, "minute": 0}})j";
  const std::string voting = R"j(, "voting_options": ["Yes", "No"], "voting_response": "Yes")j";
  // The cut pattern keeps 40 bytes. Its count of deleted dates ends at byte 38, so two bytes
  // remain where two dates of four bytes are due, which is what the notice says. In the monthly
  // case 0x3E sets bits 1 to 5, Monday to Friday with Sunday as bit 0, and 5 stands for the last
  // one. The dates are minutes since 1601: 222475680 / 1440 is day 154497, 2024-01-01.
  const std::vector<Case> cases = {
      {"definition",
       kRecurrence,
       true,
       R"j("kind": "appointment", "subject": "Stand-up", "recurrence_pattern": {"frequency": "daily", )j"
       R"j("pattern": "day", "interval": 3, "end": "date", "end_date": "2011-05-04", )j"
       R"j("first_day_of_week": "sunday", "start_date": "2011-04-07", )j"
       R"j("deleted": ["2011-04-19", "2011-04-22"], "start_time": "08:00", "end_time": "08:30"}, )j"
       R"j("time_zone": {"key": "W. Europe Standard Time", )j" +
           rules + voting,
       {}},
      {"struct and a cut pattern",
       kRecurrence.substr(0, 40),
       false,
       R"j("kind": "appointment", "subject": "Stand-up", )j"
       R"j("time_zone": {"key": "(UTC+01:00) Amsterdam, Berlin", )j" +
           rules + voting,
       {"recurrence: 2 deleted instance dates declared, with 2 bytes left"}},
      // Monthly on the last weekday, six times, 2024-01-01 on; no
      // appointment part.
      {"month-nth",
       Le({{0x3004, 2},
           {0x3004, 2},
           {0x200C, 2},
           {3, 2},
           {0, 2},
           {0, 4},
           {1, 4},
           {0, 4},
           {0x3E, 4},
           {5, 4},
           {0x2022, 4},
           {6, 4},
           {1, 4},
           {0, 4},
           {0, 4},
           {222475680, 4},
           {223001280, 4}}),
       false,
       R"j("kind": "appointment", "subject": "Stand-up", "recurrence_pattern": {"frequency": "monthly", )j"
       R"j("pattern": "month_nth", "interval": 1, )j"
       R"j("days": ["monday", "tuesday", "wednesday", "thursday", "friday"], "nth": "last", )j"
       R"j("end": "count", "count": 6, "first_day_of_week": "monday", "start_date": "2024-01-01"}, )j"
       R"j("time_zone": {"key": "(UTC+01:00) Amsterdam, Berlin", )j" +
           rules + voting,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StorageNode root;
    Properties props(32);
    props.String(0x001A001E, "IPM.Appointment")
        .String(0x0037001E, "Stand-up")
        .Binary(0x80000102, c.recurrence)
        .Binary(0x80010102, WestEuropeStruct())
        .String(0x8002001E, "(UTC+01:00) Amsterdam, Berlin")
        .Binary(0x80040102, TwoOptions())
        .String(0x8005001E, "Yes");
    // The struct and its description are stored in each case. With a definition present the key is
    // the definition's "W. Europe Standard Time"; without one the description takes its place,
    // while the rules come out the same.
    if (c.definition) props.Binary(0x80030102, WestEuropeDefinition());
    props.Into(root);
    // The pairs follow the order of the properties: recurrence, time zone struct, its description,
    // time zone definition, voting options and response, for 0x8000 to 0x8005. The definition
    // keeps its pair even when no value is stored for it, as the two after it would otherwise move
    // down by one.
    viewertest::NamedMap(root, {{0x02, 0x8216},
                                {0x02, 0x8233},
                                {0x02, 0x8234},
                                {0x02, 0x825E},
                                {0x08, 0x8520},
                                {0x08, 0x8524}});
    std::string json;
    msgview::Diagnostics details;
    ASSERT_TRUE(
        Render(Write(std::string(c.name) + ".msg", root), Format::kJson, &json, nullptr, &details));
    const std::size_t kind = json.find("\"kind\"");
    ASSERT_NE(kind, std::string::npos) << json;
    // The "kind" key is the start because "file" and "schema" before it do not matter here, and
    // the comparison ends where the labelled fields begin.
    EXPECT_EQ(json.substr(kind, json.find(", \"fields\"") - kind), c.expected);
    // The sizes have to match before the loop, which uses one index for both lists. For the cases
    // without a notice this is the check that nothing was reported.
    ASSERT_EQ(details.lines.size(), c.notices.size());
    for (std::size_t i = 0; i < c.notices.size(); ++i) {
      EXPECT_EQ(details.lines[i].text, c.notices[i]);
    }
  }
}

}  // namespace
