/*
 * Builds a message from the inside out: the text part comes first, is wrapped together with the
 * HTML part when there is one, then with the remaining attachments. A part is a list of strings
 * that opens with its own Content-Type line, so a finished multipart can itself be a part of the
 * next. The message's headers are put in front last and end without a blank line, because the
 * outermost part's header lines continue them. One boundary counter serves the whole message.
 */
#include "message_writer.h"

#include "mime.h"

namespace msgview::mime {
namespace {

// The multipart of `parts`: its Content-Type line and the parts between
// their delimiters, the parts' pieces moved in.
Pieces Multipart(std::string_view subtype, std::vector<Pieces> parts, std::uint64_t *counter,
                 std::string_view parameter = {}) {
  // These views point into strings that the loop below moves away, so Boundary has to run first
  // and `all` must not be read after that. Nested multiparts are searched with their delimiters,
  // which keeps the outer boundary distinct from the inner ones.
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
    // MIME counts the line break before a delimiter as part of the delimiter, so this extra one
    // leaves the part's own last line end in its content.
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

// The reference is mutable because an embedded message's data is moved out: call this once per
// attachment. MIME does not allow base64 on message/rfc822, hence the bytes go out as they are,
// labelled 8bit when one of them is 0x80 or above.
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
    // Keeps the rule that a piece ends at a line end. The empty check must come first, as back()
    // on an empty string is undefined.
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
  if (!message.subject.empty()) out += HeaderLine("Subject", message.subject);
  if (const auto date = Rfc5322Date(message.date)) out += "Date: " + *date + "\n";
  if (const auto id = MessageIdValue(message.messageId)) out += "Message-ID: " + *id + "\n";
  if (const auto id = MessageIdValue(message.inReplyTo)) out += "In-Reply-To: " + *id + "\n";
  return out;
}

}  // namespace

std::string KeptHeaders(std::string_view stored) {
  std::string out;
  // The decision on the latest header line, which its continuation lines inherit: "Content-Type:
  // text/plain;" sets it, so the following " charset=x" is left out too.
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
      // A name with a space in it is no field name. This catches an mbox line such as "From a Mon
      // Jan 1 10:00:00", whose first colon sits inside the time.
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

Pieces WriteMessagePieces(MessageParts message, const WriteOptions &options) {
  std::uint64_t counter = 0;
  std::string headers;
  if (options.keepHeaders) headers = KeptHeaders(message.transportHeaders);
  // Also reached when headers were to be kept but nothing of them was left.
  if (headers.empty()) headers = RebuiltHeaders(message, options);
  headers += "MIME-Version: 1.0\n";

  std::vector<MessageAttachment *> related;
  std::vector<MessageAttachment *> mixed;
  for (MessageAttachment &attachment : message.attachments) {
    // The same test decides in AttachmentPart whether a Content-ID line is written; without that
    // line the HTML could not refer to the part.
    const bool referred = attachment.isInline && !attachment.isMessage &&
                          MessageIdValue(attachment.contentId).has_value();
    (message.html && referred ? related : mixed).push_back(&attachment);
  }

  Pieces content = TextPart(message.body);
  if (message.html) {
    Pieces html = HtmlPart(*message.html);
    if (!related.empty()) {
      std::vector<Pieces> parts;
      // The HTML goes first because readers take the first part of a multipart/related as its
      // root.
      parts.push_back(std::move(html));
      for (MessageAttachment *attachment : related) parts.push_back(AttachmentPart(*attachment));
      html = Multipart("related", std::move(parts), &counter, "type=\"text/html\"");
    }
    // Alternatives run from the plainest to the preferred one, so the text must precede the HTML.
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

// Copies the whole message, attachments included, since WriteMessagePieces takes it by value and
// consumes it.
std::string WriteMessage(const MessageParts &message, const WriteOptions &options) {
  std::string out;
  for (const std::string &piece : WriteMessagePieces(message, options)) out += piece;
  return out;
}

}  // namespace msgview::mime
