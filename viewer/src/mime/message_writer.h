// Writes one RFC 5322 message with its MIME structure from what a message
// holds: parties, dates, ids, the text body, the HTML body as stored, and the
// attachments' bytes (an embedded message as a message of its own, already
// written). Lines end with LF (see mime.h).
#ifndef MSGVIEW_MIME_MESSAGE_WRITER_H
#define MSGVIEW_MIME_MESSAGE_WRITER_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mime.h"

namespace msgview::mime {

// A name and an address, both UTF-8; either may be empty.
using Party = std::pair<std::string, std::string>;

struct MessageAttachment {
  std::string fileName;   // UTF-8, may be empty
  std::string mimeType;   // as stored, may be empty
  std::string contentId;  // as stored, without brackets or with
  bool isInline = false;
  // The data: the attached bytes, or for an embedded message (isMessage) the
  // message as this writer wrote it.
  std::string data;
  bool isMessage = false;
  // Instead of `data`, for attached bytes too large to hold: hands the bytes
  // to the sink in chunks, each time it is called (the writer calls it
  // twice: for the boundary, then for the lines); false when they cannot be
  // read whole.
  std::function<bool(const ChunkSink &)> source;
  // The URL an HTML body may show it by (RFC 2557), UTF-8, or "".
  std::string contentLocation;
};

struct MessageParts {
  std::optional<Party> from;
  std::vector<Party> to, cc, bcc, replyTo;
  std::string subject;
  std::string date;                              // RFC 3339 UTC, or ""
  std::string messageId, inReplyTo, references;  // as stored, or ""
  // The original internet headers as stored, or "": written instead of the
  // rebuilt ones when `keepHeaders` (as KeptHeaders keeps them).
  std::string transportHeaders;
  std::string body;  // the text body, UTF-8, lines ending with LF
  // The HTML body's bytes as stored and their charset, when it has one.
  std::optional<std::pair<std::string, std::string>> html;
  std::vector<MessageAttachment> attachments;
};

struct WriteOptions {
  bool bcc = false;          // write Bcc:
  bool keepHeaders = false;  // the stored transport headers, when present
                             // (their Bcc too with `bcc`)
};

// The message: headers, a blank line, the body. Multipart when there is an
// HTML body (multipart/alternative; multipart/related around the HTML and the
// inline parts with content ids) or attachments (multipart/mixed). Written
// into `out` piece by piece, an attachment with a source encoded as it is
// read: the attachments' bytes are not held once more. False when a source
// failed: the message is then cut short.
bool WriteMessage(MessageParts message, const WriteOptions &options, const ChunkSink &out);

// The same into one string.
std::string WriteMessage(const MessageParts &message, const WriteOptions &options);

}  // namespace msgview::mime

#endif  // MSGVIEW_MIME_MESSAGE_WRITER_H
