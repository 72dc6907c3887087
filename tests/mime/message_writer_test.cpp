/*
 * Checks how a message's parts become mail text: WriteMessage builds the whole message, and
 * KeptHeaders filters a stored header block. The two meet when keepHeaders is set: the stored
 * transport headers then go through the filter and stand in for the rebuilt ones, while the MIME
 * headers are still written from the parts. Expected texts use LF line ends even where the stored
 * input has CR LF. Most checks compare exact output, so a change in header order, folding or
 * encoding shows up here.
 */
#include "mime/message_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "mime/kept_headers.h"

namespace msgview::mime {
namespace {

using namespace std::string_literals;

TEST(WriteMessage, PlainTextMessageHeadersInOrder) {
  MessageParts message;
  message.from = Party{"Bob Jones", "bob@example.com"};
  message.to = {{"Ann Smith", "ann@example.com"}};
  message.cc = {{"Carol", "carol@example.com"}};
  message.bcc = {{"Dan", "dan@example.com"}};
  message.subject = "Hi";
  message.date = "2023-11-01T00:48:31Z";
  message.messageId = "id1@example.com";
  message.inReplyTo = "<id0@example.com>";
  message.body = "Hello=you\n";
  // Default options leave Bcc out although the message has a recipient there. The body's '=' comes
  // out as =3D because the text is quoted-printable.
  EXPECT_EQ(WriteMessage(message, {}),
            "From: Bob Jones <bob@example.com>\n"
            "To: Ann Smith <ann@example.com>\n"
            "Cc: Carol <carol@example.com>\n"
            "Subject: Hi\n"
            "Date: Wed, 01 Nov 2023 00:48:31 +0000\n"
            "Message-ID: <id1@example.com>\n"
            "In-Reply-To: <id0@example.com>\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n"
            "\n"
            "Hello=3Dyou\n");
  // With the option set, Bcc takes its place between Cc and Subject; the search string spans all
  // three lines to pin that order.
  WriteOptions withBcc;
  withBcc.bcc = true;
  EXPECT_NE(WriteMessage(message, withBcc)
                .find("Cc: Carol <carol@example.com>\nBcc: Dan "
                      "<dan@example.com>\nSubject: Hi\n"),
            std::string::npos);
}

// The structure: the content types of the parts, in order, and the
// boundaries each multipart names.
std::vector<std::string> ContentTypes(const std::string &text) {
  std::vector<std::string> types;
  for (std::size_t at = text.find("Content-Type: "); at != std::string::npos;
       at = text.find("Content-Type: ", at + 1)) {
    // Searching from `at` stops at the first ';' or line end, so parameters such as charset are
    // cut off. "Content-Type: " is 14 characters long, hence the 14 in the next line.
    const std::size_t end = text.find_first_of(";\n", at);
    types.push_back(text.substr(at + 14, end - at - 14));
  }
  return types;
}

TEST(WriteMessage, HtmlWithInlineImagesIsAlternativeAroundRelated) {
  MessageParts message;
  message.subject = "Pictures";
  message.body = "See the picture.\n";
  message.html =
      std::make_pair(std::string("<img src=\"cid:img1@x\">\r\n"), std::string("windows-1252"));
  // The content id matches the cid: link in the HTML, which puts this image beside the HTML in
  // multipart/related. The next attachment has no stored type and gets text/plain from its .txt
  // name; the last, with the flag after its data set, becomes message/rfc822.
  message.attachments.push_back({"img.png", "image/png", "img1@x", true, "PNGDATA", false, {}, {}});
  message.attachments.push_back({"notes.txt", "", "", false, "notes", false, {}, {}});
  message.attachments.push_back(
      {"", "", "", false, "From: a@b\nSubject: inner\n\nhi\n", true, {}, {}});
  const std::string text = WriteMessage(message, {});
  // The list is flat and in document order: mixed holds alternative, which holds the plain text
  // and related, which holds the HTML and its image. The other two attachments follow in mixed.
  EXPECT_EQ(ContentTypes(text),
            (std::vector<std::string>{"multipart/mixed", "multipart/alternative", "text/plain",
                                      "multipart/related", "text/html", "image/png", "text/plain",
                                      "message/rfc822"}));
  EXPECT_NE(text.find("Content-Type: text/html; charset=windows-1252\n"), std::string::npos);
  EXPECT_NE(
      text.find("Content-Disposition: inline;\n filename=\"img.png\"\nContent-ID: <img1@x>\n"),
      std::string::npos);
  // bm90ZXM= is "notes" in base64.
  EXPECT_NE(text.find("Content-Disposition: attachment;\n filename=\"notes.txt\"\n\nbm90ZXM=\n"),
            std::string::npos);
  EXPECT_NE(text.find("multipart/related; type=\"text/html\";\n boundary="), std::string::npos);
  // Each boundary is opened and closed once.
  for (std::size_t at = text.find("boundary=\""); at != std::string::npos;
       at = text.find("boundary=\"", at + 1)) {
    // boundary=" is 10 characters, so the value starts at at + 10 and runs to the next quote. The
    // closing delimiter must stand at the start of a line and end in two more dashes.
    const std::string boundary = text.substr(at + 10, text.find('"', at + 10) - at - 10);
    EXPECT_NE(text.find("\n--" + boundary + "--\n"), std::string::npos) << boundary;
  }
}

TEST(WriteMessage, InlineWithoutHtmlStaysInMixed) {
  MessageParts message;
  message.body = "x\n";
  message.attachments.push_back({"img.png", "", "img1@x", true, "P", false, {}, {}});
  // The image is marked inline, but without HTML there is nothing to relate it to, so neither
  // alternative nor related is written.
  EXPECT_EQ(ContentTypes(WriteMessage(message, {})),
            (std::vector<std::string>{"multipart/mixed", "text/plain", "image/png"}));
}

TEST(KeptHeaders, DropsMimeAndContentFieldsWithTheirContinuations) {
  const std::string stored =
      "Received: from a\r\n\tby b; Wed, 1 Nov 2023\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed;\r\n\tboundary=\"x\"\r\n"
      "Subject: kept\r\n"
      "content-transfer-encoding: 7bit\r\n"
      "\r\n"
      "Body: not a header\r\n";
  // Names match in any letter case, the continuation holding the boundary goes with its header,
  // and the empty line ends the block, so the Body line is not taken as a header.
  EXPECT_EQ(KeptHeaders(stored), "Received: from a\n\tby b; Wed, 1 Nov 2023\nSubject: kept\n");
  MessageParts message;
  message.subject = "rebuilt";
  message.transportHeaders = stored;
  WriteOptions keep;
  keep.keepHeaders = true;
  // The expected text is 72 characters long; both sides are cut to 70, which still covers the
  // stored headers and "MIME-Version: 1.". The subject "rebuilt" must not appear among them.
  EXPECT_EQ(
      WriteMessage(message, keep).substr(0, 70),
      std::string("Received: from a\n\tby b; Wed, 1 Nov 2023\nSubject: kept\nMIME-Version: 1.0\n")
          .substr(0, 70));
  // Nothing stored: rebuilt.
  message.transportHeaders.clear();
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the rebuilt subject.
  EXPECT_EQ(WriteMessage(message, keep).rfind("Subject: rebuilt\n", 0), 0u);
}

TEST(KeptHeaders, EveryLineEndSplitsAndEachHeaderIsFiltered) {
  struct Row {
    std::string stored, kept;
  };
  const std::vector<Row> rows = {
      // A lone CR or LF ends a line as CR LF does: what follows is a header
      // of its own, filtered as every other.
      {"X-A: a\rBcc: x@y\r\nSubject: s\r\n", "X-A: a\nSubject: s\n"},
      {"X-B: b\rContent-Type: text/html\r\n\tcharset=x\r\nX-C: c\r\n", "X-B: b\nX-C: c\n"},
      {"X-A: a\nMIME-Version: 2.0\nX-D: d", "X-A: a\nX-D: d\n"},
      {"X-A: a\r b\rX-B: b", "X-A: a\n b\nX-B: b\n"},
      {"Resent-Bcc: r@y\r\nbcc: z@y\r\n\tw@y\r\nX-K: k\r\n", "X-K: k\n"},
      // CR CR LF is two line ends: an empty line, where the headers end.
      {"X-A: a\r\r\nX-B: b\r\n", "X-A: a\n"},
      {"X-A: a\n\rX-B: b\r\n", "X-A: a\n"},
      // NUL bytes dropped.
      {"Subject: a\0b\r\nX\0-N: c\r\n\0\0\r\nX-Z: after\r\n"s, "Subject: ab\nX-N: c\n"},
      // Not header lines, left out with their continuations; a continuation
      // of nothing.
      {" lead\r\nno colon\r\n cont\r\n: no name\r\nX\x01Y: c\r\nX\xC3\xA9: c\r\nX Y: c\r\nX-K: "
       "k\r\n",
       "X-K: k\n"},
      // Ids: kept as stored when they are ids only, else written again from
      // the ids they hold, or left out.
      {"Message-ID: <a@b>\r\nReferences: <a@b>\r\n\t<c@d>\r\n",
       "Message-ID: <a@b>\nReferences: <a@b>\n\t<c@d>\n"},
      {"In-Reply-To: <=?utf-8?q?a=0D=0ABcc=3A_x@y?=>\r\nX-K: k\r\n", "X-K: k\n"},
      {"In-Reply-To: Your note\r\n <a@b> of Tuesday\r\n", "In-Reply-To: <a@b>\n"},
      {"Message-ID: <a@b> <c@d>\r\nmessage-id: e@f\r\n", "Message-ID: <a@b>\nmessage-id: <e@f>\n"},
  };
  for (const Row &row : rows) EXPECT_EQ(KeptHeaders(row.stored), row.kept) << row.stored;
  // With --bcc, Bcc is kept like any header.
  EXPECT_EQ(KeptHeaders("X-A: a\rBcc: x@y\r\n\t z@y\r\n", true), "X-A: a\nBcc: x@y\n\t z@y\n");
}

TEST(KeptHeaders, LinesBeyond998FoldedAtWhiteSpaceElseTheHeaderLeftOut) {
  std::string words = "X-Long:";
  while (words.size() < 2500) words += " word" + std::to_string(words.size());
  // The three trailing spaces are expected to vanish, as the comparison with words below shows.
  const std::string kept = KeptHeaders(words + "   \r\nX-K: k\r\n");
  std::string unfolded;
  std::size_t lines = 0;
  for (std::size_t start = 0; start < kept.size(); ++lines) {
    const std::size_t end = kept.find('\n', start);
    // The length leaves out the line end. Folding adds nothing but line ends, so joining the lines
    // gives back the original header.
    EXPECT_LE(end - start, 998u);
    unfolded += kept.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(lines, 4u);  // three of the header, X-K
  EXPECT_EQ(unfolded, words + "X-K: k");
  // One word longer than a line: the whole header goes, continuations too.
  const std::string word(999, 'w');
  // The word leaves no white space to fold at within 998 characters. In the second case the short
  // first line goes too, since a header is kept or dropped whole.
  EXPECT_EQ(KeptHeaders("X-A: a\r\nX-W: " + word + "\r\n next\r\nX-B: b\r\n"), "X-A: a\nX-B: b\n");
  EXPECT_EQ(KeptHeaders("X-A: a\r\nX-W: short\r\n " + word + "\r\nX-B: b\r\n"), "X-A: a\nX-B: b\n");
  // A continuation of white space only, too long: left out, never an empty
  // line that would end the headers.
  EXPECT_EQ(KeptHeaders("X-A: a\r\n" + std::string(1000, ' ') + "\r\nX-B: b\r\n"),
            "X-A: a\nX-B: b\n");
  // 998 octets is a line still.
  const std::string full = "X-F: " + std::string(993, 'f');
  // "X-F: " is 5 characters, and 5 + 993 = 998.
  EXPECT_EQ(KeptHeaders(full + "\r\n"), full + "\n");
}

TEST(WriteMessage, IdsOnlyAsMsgIdsAndNoHeaderSlipsPastTheRebuiltOnes) {
  MessageParts message;
  // Decoded, this would hold CR LF followed by "Bcc: x@y". No id can be taken from it, so the
  // expected text has no Message-ID line.
  message.messageId = "=?utf-8?q?a=0D=0ABcc=3A_x@y?=";
  message.inReplyTo = "<=?utf-8?q?a=0D=0ABcc=3A_x@y?=> <orig@example.com>\r\nBcc: x@y";
  message.body = "b\n";
  // From inReplyTo just the one valid id is left; the encoded one and the Bcc line after the break
  // are gone. Fields that were never set, such as subject and date, give no header.
  EXPECT_EQ(WriteMessage(message, {}),
            "In-Reply-To: <orig@example.com>\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n"
            "\n"
            "b\n");
  // Each lone CR starts a new header, so Content-Type and Bcc are seen and dropped. The message's
  // own inReplyTo is not written either, because the stored headers take its place.
  message.transportHeaders = "X-B: b\rContent-Type: text/html\r\nX-A: a\rBcc: x@y\r\n";
  WriteOptions keep;
  keep.keepHeaders = true;
  EXPECT_EQ(WriteMessage(message, keep),
            "X-B: b\nX-A: a\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n"
            "\n"
            "b\n");
}

}  // namespace
}  // namespace msgview::mime
