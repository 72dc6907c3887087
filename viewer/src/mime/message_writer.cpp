#include "message_writer.h"

#include "kept_headers.h"
#include "mime.h"

namespace msgview::mime {
namespace {

// The multipart of `parts`: its Content-Type line and the parts between
// their delimiters, the parts' pieces moved in.
Pieces Multipart(std::string_view subtype, std::vector<Pieces> parts, std::uint64_t *counter,
                 std::string_view parameter = {}) {
  std::vector<std::string_view> all;
  for (const Pieces &part : parts) all.insert(all.end(), part.begin(), part.end());
  const std::string boundary = Boundary(all, counter);
  std::string head = "Content-Type: multipart/" + std::string(subtype) + ";";
  if (!parameter.empty()) head += " " + std::string(parameter) + ";";
  head += "\n boundary=\"" + boundary + "\"\n\n";
  Pieces out;
  out.push_back(std::move(head));
  for (Pieces &part : parts) {
    out.push_back("--" + boundary + "\n");
    for (std::string &piece : part) out.push_back(std::move(piece));
    out.emplace_back("\n");
  }
  out.push_back("--" + boundary + "--\n");
  return out;
}

Pieces TextPart(std::string_view body) {
  return {
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
      "quoted-printable\n\n",
      QuotedPrintable(body)};
}

Pieces HtmlPart(const std::pair<std::string, std::string> &html) {
  std::string head = "Content-Type: text/html";
  if (!html.second.empty()) head += "; charset=" + html.second;
  head += "\nContent-Transfer-Encoding: quoted-printable\n\n";
  return {std::move(head), QuotedPrintable(html.first)};
}

bool HasEightBit(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

Pieces AttachmentPart(MessageAttachment &attachment) {
  const std::string disposition = attachment.isInline ? "inline" : "attachment";
  const bool named = !attachment.fileName.empty();
  std::string out;
  if (attachment.isMessage) {
    out = "Content-Type: message/rfc822\n";
    if (HasEightBit(attachment.data)) out += "Content-Transfer-Encoding: 8bit\n";
  } else {
    out = "Content-Type: " + ContentTypeFor(attachment.mimeType, attachment.fileName);
    if (named) out += FileNameParameter("name", attachment.fileName);
    out += "\nContent-Transfer-Encoding: base64\n";
  }
  out += "Content-Disposition: " + disposition;
  if (named) out += FileNameParameter("filename", attachment.fileName);
  out += "\n";
  if (const auto id = MessageIdValue(attachment.contentId); id && !attachment.isMessage) {
    out += "Content-ID: " + *id + "\n";
  }
  out += "\n";
  Pieces pieces{std::move(out)};
  if (!attachment.isMessage) {
    pieces.push_back(Base64Lines(attachment.data));
  } else {
    if (!attachment.data.empty() && attachment.data.back() != '\n') attachment.data += '\n';
    pieces.push_back(std::move(attachment.data));
  }
  return pieces;
}

std::string RebuiltHeaders(const MessageParts &message, const WriteOptions &options) {
  std::string out;
  if (message.from) out += AddressHeaderLine("From", {*message.from});
  out += AddressHeaderLine("To", message.to);
  out += AddressHeaderLine("Cc", message.cc);
  if (options.bcc) out += AddressHeaderLine("Bcc", message.bcc);
  out += AddressHeaderLine("Reply-To", message.replyTo);
  if (!message.subject.empty()) out += HeaderLine("Subject", message.subject);
  if (const auto date = Rfc5322Date(message.date)) out += "Date: " + *date + "\n";
  std::vector<std::string> ids = MessageIds(message.messageId);
  if (ids.size() > 1) ids.resize(1);
  out += IdHeaderLine("Message-ID", ids);
  out += IdHeaderLine("In-Reply-To", MessageIds(message.inReplyTo));
  out += IdHeaderLine("References", MessageIds(message.references));
  return out;
}

}  // namespace

Pieces WriteMessagePieces(MessageParts message, const WriteOptions &options) {
  std::uint64_t counter = 0;
  std::string headers;
  if (options.keepHeaders) headers = KeptHeaders(message.transportHeaders, options.bcc);
  if (headers.empty()) headers = RebuiltHeaders(message, options);
  headers += "MIME-Version: 1.0\n";

  std::vector<MessageAttachment *> related;
  std::vector<MessageAttachment *> mixed;
  for (MessageAttachment &attachment : message.attachments) {
    const bool referred = attachment.isInline && !attachment.isMessage &&
                          MessageIdValue(attachment.contentId).has_value();
    (message.html && referred ? related : mixed).push_back(&attachment);
  }

  Pieces content = TextPart(message.body);
  if (message.html) {
    Pieces html = HtmlPart(*message.html);
    if (!related.empty()) {
      std::vector<Pieces> parts;
      parts.push_back(std::move(html));
      for (MessageAttachment *attachment : related) parts.push_back(AttachmentPart(*attachment));
      html = Multipart("related", std::move(parts), &counter, "type=\"text/html\"");
    }
    std::vector<Pieces> parts;
    parts.push_back(std::move(content));
    parts.push_back(std::move(html));
    content = Multipart("alternative", std::move(parts), &counter);
  }
  if (!mixed.empty()) {
    std::vector<Pieces> parts;
    parts.push_back(std::move(content));
    for (MessageAttachment *attachment : mixed) parts.push_back(AttachmentPart(*attachment));
    content = Multipart("mixed", std::move(parts), &counter);
  }
  content.insert(content.begin(), std::move(headers));
  return content;
}

std::string WriteMessage(const MessageParts &message, const WriteOptions &options) {
  std::string out;
  for (const std::string &piece : WriteMessagePieces(message, options)) out += piece;
  return out;
}

}  // namespace msgview::mime
