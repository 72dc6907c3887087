// The eml format: one RFC 5322 message with its MIME parts per document
// (mime/message_writer.h), from the extended rendering's fields, spans,
// attachment and part records. The streams the filter names (attachment
// data, the HTML body, the ids, the transport headers) are read as stored
// through the document's access; embedded messages are rendered the same
// way, as message/rfc822 parts. Everything is written at the end of the
// document: a message's parts need their boundaries, which must not occur in
// them. A document damaged part-way writes nothing at all: a message with
// its text or a part cut short is not one a mail reader can tell from a
// whole one, and in an mbox it would stand as one.
#include <cstring>
#include <string>
#include <vector>

#include "call_decoder.h"
#include "document_access.h"
#include "escape.h"
#include "formats.h"
#include "mime/message_writer.h"
#include "mime/mime.h"
#include "msgfilter/output.h"

namespace msgview {
namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return std::string(text.substr(first, last - first + 1));
}

// UTF-16LE bytes as UTF-8 (a lone surrogate as U+FFFD, an odd last byte
// dropped).
std::string Utf8OfUtf16(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  uint32_t high = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (high != 0) AppendUtf8(&out, 0xFFFD);
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      AppendUtf8(&out, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
      high = 0;
      continue;
    }
    if (high != 0) AppendUtf8(&out, 0xFFFD);
    high = 0;
    AppendUtf8(&out, unit);
  }
  if (high != 0) AppendUtf8(&out, 0xFFFD);
  return out;
}

std::string_view PathOf(const char *path) { return {path, strnlen(path, VW_ATTACH_PATH_SIZE)}; }

class EmlFormat final : public DocumentEvents {
 public:
  EmlFormat(OutputBuffer &out, const RenderOptions &options) : out_(out) {
    options_.bcc = options.bcc;
    options_.keepHeaders = options.keepHeaders;
    streamed_ = options.sinkDropsFailed;
  }

  void SetDocumentAccess(DocumentAccess *access) override {
    access_ = access;
    limit_ = access == nullptr ? 0 : access->SizeLimit();
  }
  void Area(const VwExtendedArea &area) override { codePage_ = area.codePage; }

  void FieldBegin(uint32_t label) override {
    label_ = label;
    value_.clear();
    spans_.clear();
    parties_.clear();
    inParty_ = false;
    attachment_.reset();
  }
  void FieldText(uint32_t code) override {
    AppendUtf8(&value_, code);
    if (std::string *text = SpanText()) AppendUtf8(text, code);
  }
  void SpanBegin(uint32_t kind, uint32_t /*value*/) override {
    if (spans_.size() >= 16) return;
    if (kind == VW_SPAN_PARTY && !attachment_) {
      parties_.emplace_back();
      inParty_ = true;
    }
    spans_.push_back(kind);
  }
  void SpanEnd(uint32_t kind) override {
    if (spans_.empty() || spans_.back() != kind) return;
    spans_.pop_back();
    if (kind == VW_SPAN_PARTY) inParty_ = false;
  }
  void Attachment(const AttachmentRecord &record) override {
    if (label_ != VW_XLABEL_ATTACHMENT) return;
    attachment_.emplace();
    std::memcpy(&attachment_->record, &record, sizeof record);
  }
  void Part(const PartRecord &record) override {
    const std::string_view path = PathOf(record.path);
    if (access_ == nullptr || path.empty() || record.kind == VW_PART_RTF_BODY) return;
    std::optional<std::string> bytes = Read(path, record.dataSize);
    if (!bytes) return;
    const bool wide = (record.flags & VW_PART_WIDE) != 0;
    if (wide) *bytes = Utf8OfUtf16(*bytes);
    switch (record.kind) {
      case VW_PART_HTML_BODY: {
        std::string charset =
            wide ? "utf-8" : std::string(mime::CharsetOfCodePage(record.codePage));
        if (charset.empty()) charset = mime::CharsetOfCodePage(codePage_);
        // The stream may end with the terminator of a string.
        while (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
        message_.html = std::make_pair(std::move(*bytes), std::move(charset));
        break;
      }
      case VW_PART_TRANSPORT_HEADERS:
        message_.transportHeaders = std::move(*bytes);
        break;
      case VW_PART_MESSAGE_ID:
        message_.messageId = std::move(*bytes);
        break;
      case VW_PART_IN_REPLY_TO:
        message_.inReplyTo = std::move(*bytes);
        break;
      default:
        break;
    }
  }
  void FieldEnd() override {
    if (label_ == VW_XLABEL_ATTACHMENT) {
      if (attachment_) AddAttachment(*attachment_);
      attachment_.reset();
      return;
    }
    const std::string value = Trimmed(value_);
    switch (label_) {
      case VW_LABEL_SUBJECT:
        if (message_.subject.empty()) message_.subject = value;
        break;
      case VW_XLABEL_FROM:
        if (!message_.from) {
          if (!parties_.empty()) {
            message_.from = parties_.front();
          } else if (!value.empty()) {
            message_.from = mime::Party{value, {}};
          }
        }
        break;
      case VW_XLABEL_SENT:
        sent_ = value;
        break;
      case VW_XLABEL_RECEIVED:
        received_ = value;
        break;
      case VW_LABEL_TO:
        Recipients(value, &message_.to);
        break;
      case VW_LABEL_CC:
        Recipients(value, &message_.cc);
        break;
      case VW_XLABEL_BCC:
        Recipients(value, &message_.bcc);
        break;
      default:
        break;
    }
  }
  void BodyText(uint32_t code) override { AppendUtf8(&message_.body, code); }
  void DocumentError(std::string_view /*error*/) override { damaged_ = true; }
  void DocumentEnd(bool /*hadBody*/) override {
    if (damaged_) return;
    message_.date = !sent_.empty() ? sent_ : received_;
    if (!message_.body.empty() && message_.body.back() != '\n') message_.body += '\n';
    // An attachment's source that fails now has told its damage: the render
    // fails, and the sink drops what was written.
    mime::WriteMessage(std::move(message_), options_,
                       [this](std::string_view bytes) { out_.Write(bytes); });
  }

 private:
  struct Attached {
    AttachmentRecord record;
    std::string name, subject, mime, contentId;
  };

  std::string *SpanText() {
    for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
      switch (*it) {
        case VW_SPAN_NAME:
          return inParty_ && !parties_.empty() ? &parties_.back().first : nullptr;
        case VW_SPAN_ADDRESS:
          return inParty_ && !parties_.empty() ? &parties_.back().second : nullptr;
        case VW_SPAN_FILE_NAME:
          return attachment_ ? &attachment_->name : nullptr;
        case VW_SPAN_SUBJECT:
          return attachment_ ? &attachment_->subject : nullptr;
        case VW_SPAN_MIME_TYPE:
          return attachment_ ? &attachment_->mime : nullptr;
        case VW_SPAN_CONTENT_ID:
          return attachment_ ? &attachment_->contentId : nullptr;
        default:
          break;
      }
    }
    return nullptr;
  }

  // The parties of a recipient line, or the names of its display string
  // (split at ';') when the message has no recipient table.
  void Recipients(const std::string &value, std::vector<mime::Party> *list) {
    if (!list->empty()) return;
    if (!parties_.empty()) {
      for (mime::Party &party : parties_) {
        party.first = Trimmed(party.first);
        party.second = Trimmed(party.second);
        list->push_back(std::move(party));
      }
      return;
    }
    std::string_view rest = value;
    while (true) {
      const std::size_t at = rest.find(';');
      std::string name = Trimmed(rest.substr(0, at));
      if (!name.empty()) list->emplace_back(std::move(name), std::string());
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
  }

  // A stream's bytes within what is left of the message's budget.
  std::optional<std::string> Read(std::string_view path, std::size_t size) {
    if (size > limit_ - used_) {
      access_->Warn("left out " + std::string(path) + ": the message would exceed " +
                    std::to_string(limit_ >> 20) + " MiB");
      return std::nullopt;
    }
    std::optional<std::string> bytes = access_->ReadStream(path, limit_ - used_);
    if (bytes) used_ += bytes->size();
    return bytes;
  }

  // Read's checks and count for attached bytes that are not held: they are
  // read through once here, and then in the writer (mime::MessageAttachment's
  // source) for the boundary and for the lines. Their size, or nullopt as
  // Read.
  std::optional<std::uint64_t> Stream(std::string_view path, std::size_t size,
                                      mime::MessageAttachment *part) {
    if (size > limit_ - used_) {
      access_->Warn("left out " + std::string(path) + ": the message would exceed " +
                    std::to_string(limit_ >> 20) + " MiB");
      return std::nullopt;
    }
    std::size_t count = 0;
    if (!access_->ReadStreamChunks(path, limit_ - used_,
                                   [&count](std::string_view bytes) { count += bytes.size(); })) {
      return std::nullopt;
    }
    used_ += count;
    part->source = [access = access_, path = std::string(path),
                    count](const mime::ChunkSink &sink) {
      return access->ReadStreamChunks(path, count, sink);
    };
    return count;
  }

  void AddAttachment(const Attached &attached) {
    const AttachmentRecord &record = attached.record;
    mime::MessageAttachment part;
    part.fileName = Trimmed(attached.name);
    part.mimeType = Trimmed(attached.mime);
    part.contentId = Trimmed(attached.contentId);
    part.isInline = (record.flags & VW_ATTACH_INLINE) != 0;
    const bool hasData = (record.flags & VW_ATTACH_HAS_DATA) != 0 && access_ != nullptr;
    const std::string_view data = PathOf(record.data);
    if (record.method == VW_ATTACH_EMBEDDED_MESSAGE) {
      // Named by its subject when it has no file name, as json names it.
      if (part.fileName.empty()) part.fileName = Trimmed(attached.subject);
      if (!hasData || data.empty()) return;
      std::optional<std::string> message = access_->RenderEmbedded(data, limit_ - used_);
      if (!message) return;  // left out, with the access's warning
      used_ += message->size();
      part.isMessage = true;
      part.data = std::move(*message);
    } else if (hasData && !data.empty()) {
      // Held, or read again as the message is written when the sink drops
      // what a failed render wrote.
      std::optional<std::string> bytes;
      const bool read = streamed_ ? Stream(data, record.dataSize, &part).has_value()
                                  : (bytes = Read(data, record.dataSize)).has_value();
      if (!read) {
        // Beyond the limit (Read told), damaged (the render fails), or not
        // a stream that reads whole.
        if (record.dataSize <= limit_ - used_ && !access_->Damaged()) {
          access_->Warn("left out attachment " + std::to_string(record.index) + ": " +
                        std::string(data) + " cannot be read");
        }
        return;
      }
      if (bytes) part.data = std::move(*bytes);
    }
    message_.attachments.push_back(std::move(part));
  }

  OutputBuffer &out_;
  mime::WriteOptions options_;
  bool streamed_ = false;  // attachments read as they are written, not held
  DocumentAccess *access_ = nullptr;
  uint32_t codePage_ = 0;
  mime::MessageParts message_;
  std::string sent_, received_;
  // The bytes the message may gather from its streams and embedded
  // messages, and those gathered: beyond the limit, parts are left out.
  std::size_t limit_ = 0;
  std::size_t used_ = 0;

  uint32_t label_ = 0;
  std::string value_;
  std::vector<uint32_t> spans_;
  std::vector<mime::Party> parties_;
  bool inParty_ = false;
  std::optional<Attached> attachment_;
  bool damaged_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakeEmlRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<EmlFormat>(options, out);
}

}  // namespace msgview
