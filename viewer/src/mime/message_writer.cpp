#include "message_writer.h"

#include "mime.h"

namespace msgview::mime {
namespace {

// "Content-Type: multipart/SUBTYPE" with its parts.
std::string Multipart(std::string_view subtype, const std::vector<std::string> &parts,
                      std::uint64_t *counter, std::string_view parameter = {}) {
  const std::string boundary = Boundary(parts, counter);
  std::string out = "Content-Type: multipart/" + std::string(subtype) + ";";
  if (!parameter.empty()) out += " " + std::string(parameter) + ";";
  out += "\n boundary=\"" + boundary + "\"\n\n";
  for (const std::string &part : parts) out += "--" + boundary + "\n" + part + "\n";
  out += "--" + boundary + "--\n";
  return out;
}

std::string TextPart(std::string_view body) {
  return "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
         "quoted-printable\n\n" +
         QuotedPrintable(body);
}

std::string HtmlPart(const std::pair<std::string, std::string> &html) {
  std::string out = "Content-Type: text/html";
  if (!html.second.empty()) out += "; charset=" + html.second;
  out += "\nContent-Transfer-Encoding: quoted-printable\n\n";
  return out + QuotedPrintable(html.first);
}

bool HasEightBit(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string AttachmentPart(const MessageAttachment &attachment) {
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
  out += attachment.isMessage ? attachment.data : Base64Lines(attachment.data);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string RebuiltHeaders(const MessageParts &message, const WriteOptions &options) {
  std::string out;
  if (message.from) out += AddressHeaderLine("From", {*message.from});
  out += AddressHeaderLine("To", message.to);
  out += AddressHeaderLine("Cc", message.cc);
  if (options.bcc) out += AddressHeaderLine("Bcc", message.bcc);
  if (!message.subject.empty()) out += HeaderLine("Subject", message.subject);
  if (const auto date = Rfc5322Date(message.date)) out += "Date: " + *date + "\n";
  if (const auto id = MessageIdValue(message.messageId)) out += "Message-ID: " + *id + "\n";
  if (const auto id = MessageIdValue(message.inReplyTo)) out += "In-Reply-To: " + *id + "\n";
  return out;
}

}  // namespace

std::string KeptHeaders(std::string_view stored) {
  std::string out;
  bool dropping = false;
  while (!stored.empty()) {
    std::size_t end = stored.find('\n');
    std::string_view line = stored.substr(0, end);
    stored.remove_prefix(end == std::string_view::npos ? stored.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty()) break;
    const bool continuation = line.front() == ' ' || line.front() == '\t';
    if (!continuation) {
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        dropping = true;  // not a header line: left out, with its continuations
        continue;
      }
      std::string name(line.substr(0, colon));
      for (char &c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      dropping = name == "mime-version" || name.rfind("content-", 0) == 0 ||
                 name.find_first_of(" \t") != std::string::npos;
    } else if (out.empty()) {
      dropping = true;  // a continuation of nothing
    }
    if (dropping) continue;
    out.append(line);
    out += '\n';
  }
  return out;
}

std::string WriteMessage(const MessageParts &message, const WriteOptions &options) {
  std::uint64_t counter = 0;
  std::string headers;
  if (options.keepHeaders) headers = KeptHeaders(message.transportHeaders);
  if (headers.empty()) headers = RebuiltHeaders(message, options);
  headers += "MIME-Version: 1.0\n";

  std::vector<const MessageAttachment *> related;
  std::vector<const MessageAttachment *> mixed;
  for (const MessageAttachment &attachment : message.attachments) {
    const bool referred = attachment.isInline && !attachment.isMessage &&
                          MessageIdValue(attachment.contentId).has_value();
    (message.html && referred ? related : mixed).push_back(&attachment);
  }

  std::string content = TextPart(message.body);
  if (message.html) {
    std::string html = HtmlPart(*message.html);
    if (!related.empty()) {
      std::vector<std::string> parts{std::move(html)};
      for (const MessageAttachment *attachment : related)
        parts.push_back(AttachmentPart(*attachment));
      html = Multipart("related", parts, &counter, "type=\"text/html\"");
    }
    content = Multipart("alternative", {content, html}, &counter);
  }
  if (!mixed.empty()) {
    std::vector<std::string> parts{std::move(content)};
    for (const MessageAttachment *attachment : mixed) parts.push_back(AttachmentPart(*attachment));
    content = Multipart("mixed", parts, &counter);
  }
  return headers + content;
}

}  // namespace msgview::mime
