/*
 * Lays a message out as a list of pieces, nesting multiparts from the inside out, then hands the
 * list to a sink in order. Each body or part begins with its own Content-Type line, so the same
 * pieces can open the message's body or stand between the delimiters of an outer multipart. Texts
 * and encoded bodies are held as strings, while an attachment with a source is held as a pointer
 * and read twice, first for its digest and again for the output. One counter runs through the
 * boundary choices of a message.
 */
#include "message_writer.h"

#include "kept_headers.h"
#include "mime.h"

namespace msgview::mime {
namespace {

// One piece of the message: text, or the base64 lines of an attachment's
// source, with the digest a boundary is chosen from.
struct Piece {
  std::string text;
  // Not owned: points at one of the attachments of the message being written, so that vector must
  // not grow or shrink while pieces exist. Null marks a text piece.
  MessageAttachment *source = nullptr;
  PartDigest digest;  // of a source's lines
};
using Pieces = std::vector<Piece>;

Piece TextPiece(std::string text) {
  Piece piece;
  piece.text = std::move(text);
  return piece;
}

// The braces make an initializer list, from which the piece is copied into the vector. That suits
// short heads; long bodies are pushed on as pieces of their own.
Pieces Text(std::string text) { return {TextPiece(std::move(text))}; }

// Runs `source` into base64 lines handed to `out`.
bool EncodeSource(MessageAttachment &source, const ChunkSink &out) {
  Base64Writer writer(out);
  const ChunkSink chunk = [&writer](std::string_view bytes) { writer.Write(bytes); };
  // A failed source skips Finish, so the base64 stays incomplete; blocks already handed to `out`
  // are not taken back.
  if (!source.source(chunk)) return false;
  writer.Finish();
  return true;
}

// The multipart of `parts`: its Content-Type line and the parts between
// their delimiters, the parts' pieces moved in.
Pieces Multipart(std::string_view subtype, std::vector<Pieces> parts, std::uint64_t *counter,
                 std::string_view parameter = {}) {
  // The digests are taken before any piece is moved: a moved-from text no longer shows its bytes,
  // and a digest may view the text instead of copying it.
  std::vector<PartDigest> all;
  for (const Pieces &part : parts) {
    for (const Piece &piece : part)
      all.push_back(piece.source ? piece.digest : DigestOf(piece.text));
  }
  const std::string boundary = BoundaryOf(all, counter);
  std::string head = "Content-Type: multipart/" + std::string(subtype) + ";";
  if (!parameter.empty()) head += " " + std::string(parameter) + ";";
  head += "\n boundary=\"" + boundary + "\"\n\n";
  Pieces out = Text(std::move(head));
  for (Pieces &part : parts) {
    out.push_back(TextPiece("--" + boundary + "\n"));
    for (Piece &piece : part) out.push_back(std::move(piece));
    // In MIME the line end before a delimiter belongs to the delimiter, so one is added even after
    // a part that ends with its own.
    out.push_back(TextPiece("\n"));
  }
  out.push_back(TextPiece("--" + boundary + "--\n"));
  return out;
}

Pieces TextPart(std::string_view body) {
  Pieces pieces = Text(
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
      "quoted-printable\n\n");
  pieces.push_back(TextPiece(QuotedPrintable(body)));
  return pieces;
}

Pieces HtmlPart(const std::pair<std::string, std::string> &html) {
  std::string head = "Content-Type: text/html";
  // The bytes are written unconverted, so without a stored charset the parameter is left out.
  if (!html.second.empty()) head += "; charset=" + html.second;
  head += "\nContent-Transfer-Encoding: quoted-printable\n\n";
  Pieces pieces = Text(std::move(head));
  pieces.push_back(TextPiece(QuotedPrintable(html.first)));
  return pieces;
}

bool HasEightBit(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// False when the attachment's source failed.
bool AttachmentPart(MessageAttachment &attachment, Pieces *pieces) {
  const std::string disposition = attachment.isInline ? "inline" : "attachment";
  const bool named = !attachment.fileName.empty();
  std::string out;
  if (attachment.isMessage) {
    out = "Content-Type: message/rfc822\n";
    // MIME does not allow base64 for message/rfc822, so the embedded message goes in as it is,
    // labelled 8bit when it holds a byte of 0x80 or above. This check must come before the data is
    // moved out below.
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
  if (const auto location = ContentLocationValue(attachment.contentLocation);
      location && !attachment.isMessage) {
    out += "Content-Location: " + *location + "\n";
  }
  out += "\n";
  *pieces = Text(std::move(out));
  if (attachment.isMessage) {
    // The line end that Multipart adds counts as the delimiter's, so a message lacking a final one
    // gets its own here.
    if (!attachment.data.empty() && attachment.data.back() != '\n') attachment.data += '\n';
    pieces->push_back(TextPiece(std::move(attachment.data)));
  } else if (attachment.source) {
    // Read once for the digest; written from a second read.
    Piece lines;
    lines.source = &attachment;
    DigestSink digest;
    if (!EncodeSource(attachment, [&digest](std::string_view bytes) { digest.Write(bytes); }))
      return false;
    lines.digest = digest.Digest();
    pieces->push_back(std::move(lines));
  } else {
    pieces->push_back(TextPiece(Base64Lines(attachment.data)));
  }
  return true;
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
  // From "<a@x> <b@x>" just "<a@x>" is written. A value without a valid id gives an empty list,
  // for which IdHeaderLine returns "".
  std::vector<std::string> ids = MessageIds(message.messageId);
  if (ids.size() > 1) ids.resize(1);
  out += IdHeaderLine("Message-ID", ids);
  out += IdHeaderLine("In-Reply-To", MessageIds(message.inReplyTo));
  out += IdHeaderLine("References", MessageIds(message.references));
  return out;
}

}  // namespace

// `message` is taken by value because embedded messages' data is moved out of it and pieces point
// into its attachments.
bool WriteMessage(MessageParts message, const WriteOptions &options, const ChunkSink &out) {
  std::uint64_t counter = 0;
  std::string headers;
  if (options.keepHeaders) headers = KeptHeaders(message.transportHeaders, options.bcc);
  // Reached without `keepHeaders`, and also when no stored header was kept, so the two sets are
  // never mixed.
  if (headers.empty()) headers = RebuiltHeaders(message, options);
  headers += "MIME-Version: 1.0\n";

  std::vector<MessageAttachment *> related;
  std::vector<MessageAttachment *> mixed;
  for (MessageAttachment &attachment : message.attachments) {
    // An embedded message goes to `mixed` even when inline, as AttachmentPart writes no Content-ID
    // or Content-Location for it that the HTML could refer to. Without an HTML body everything
    // goes there.
    const bool referred = attachment.isInline && !attachment.isMessage &&
                          (MessageIdValue(attachment.contentId).has_value() ||
                           ContentLocationValue(attachment.contentLocation).has_value());
    (message.html && referred ? related : mixed).push_back(&attachment);
  }
  const auto parts = [](const std::vector<MessageAttachment *> &attachments,
                        std::vector<Pieces> *into) {
    for (MessageAttachment *attachment : attachments) {
      into->emplace_back();
      if (!AttachmentPart(*attachment, &into->back())) return false;
    }
    return true;
  };

  Pieces content = TextPart(message.body);
  if (message.html) {
    Pieces html = HtmlPart(*message.html);
    if (!related.empty()) {
      std::vector<Pieces> inner;
      inner.push_back(std::move(html));
      if (!parts(related, &inner)) return false;
      html = Multipart("related", std::move(inner), &counter, "type=\"text/html\"");
    }
    // Alternatives run from the plainest to the richest, and readers show the last one they can,
    // so the text must come before the HTML.
    std::vector<Pieces> inner;
    inner.push_back(std::move(content));
    inner.push_back(std::move(html));
    content = Multipart("alternative", std::move(inner), &counter);
  }
  if (!mixed.empty()) {
    std::vector<Pieces> inner;
    inner.push_back(std::move(content));
    if (!parts(mixed, &inner)) return false;
    content = Multipart("mixed", std::move(inner), &counter);
  }
  // Nothing has reached `out` before this line, so a source that fails its first read leaves the
  // output empty; a failure in the loop below comes after the headers are out.
  out(headers);
  for (Piece &piece : content) {
    if (piece.source == nullptr) {
      out(piece.text);
      // Drops each text once it is written, so memory use falls as the output proceeds.
      piece.text = std::string();
    } else if (!EncodeSource(*piece.source, out)) {
      return false;
    }
  }
  return true;
}

// The call copies `message` into its by-value parameter, so the caller's attachments keep their
// data.
std::string WriteMessage(const MessageParts &message, const WriteOptions &options) {
  std::string out;
  WriteMessage(message, options, [&out](std::string_view bytes) { out += bytes; });
  return out;
}

}  // namespace msgview::mime
