#include "mime/message_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace msgview::mime {
namespace {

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
  message.attachments.push_back({"img.png", "image/png", "img1@x", true, "PNGDATA", false, {}});
  message.attachments.push_back({"notes.txt", "", "", false, "notes", false, {}});
  message.attachments.push_back({"", "", "", false, "From: a@b\nSubject: inner\n\nhi\n", true, {}});
  const std::string text = WriteMessage(message, {});
  EXPECT_EQ(ContentTypes(text),
            (std::vector<std::string>{"multipart/mixed", "multipart/alternative", "text/plain",
                                      "multipart/related", "text/html", "image/png", "text/plain",
                                      "message/rfc822"}));
  EXPECT_NE(text.find("Content-Type: text/html; charset=windows-1252\n"), std::string::npos);
  EXPECT_NE(
      text.find("Content-Disposition: inline;\n filename=\"img.png\"\nContent-ID: <img1@x>\n"),
      std::string::npos);
  EXPECT_NE(text.find("Content-Disposition: attachment;\n filename=\"notes.txt\"\n\nbm90ZXM=\n"),
            std::string::npos);
  EXPECT_NE(text.find("multipart/related; type=\"text/html\";\n boundary="), std::string::npos);
  // Each boundary is opened and closed once.
  for (std::size_t at = text.find("boundary=\""); at != std::string::npos;
       at = text.find("boundary=\"", at + 1)) {
    const std::string boundary = text.substr(at + 10, text.find('"', at + 10) - at - 10);
    EXPECT_NE(text.find("\n--" + boundary + "--\n"), std::string::npos) << boundary;
  }
}

TEST(WriteMessage, InlineWithoutHtmlStaysInMixed) {
  MessageParts message;
  message.body = "x\n";
  message.attachments.push_back({"img.png", "", "img1@x", true, "P", false, {}});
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
  EXPECT_EQ(KeptHeaders(stored), "Received: from a\n\tby b; Wed, 1 Nov 2023\nSubject: kept\n");
  MessageParts message;
  message.subject = "rebuilt";
  message.transportHeaders = stored;
  WriteOptions keep;
  keep.keepHeaders = true;
  EXPECT_EQ(
      WriteMessage(message, keep).substr(0, 70),
      std::string("Received: from a\n\tby b; Wed, 1 Nov 2023\nSubject: kept\nMIME-Version: 1.0\n")
          .substr(0, 70));
  // Nothing stored: rebuilt.
  message.transportHeaders.clear();
  EXPECT_EQ(WriteMessage(message, keep).rfind("Subject: rebuilt\n", 0), 0u);
}

}  // namespace
}  // namespace msgview::mime
