// The eml format: one RFC 5322 message with its MIME parts per document
// (mime/message_writer.h), from the extended rendering's fields, spans,
// attachment and part records. The streams the filter names (attachment
// data, the HTML body, the ids, the transport headers) are read as stored
// through the document's access; embedded messages are rendered the same
// way, as message/rfc822 parts. The HTML part is the shown body
// (body/shown_body.h): an HTML stream as stored, or the HTML an RTF body
// carries or gives; an attachment is inline when that body refers to it or
// the message hides it. Everything is written at the end of the
// document: a message's parts need their boundaries, which must not occur in
// them. A document damaged part-way writes nothing at all: a message with
// its text or a part cut short is not one a mail reader can tell from a
// whole one, and in an mbox it would stand as one. Where the sink drops what
// a failed render wrote (RenderOptions::sinkDropsFailed), the attachments
// are not held but read again as the message is written, and their damage
// then may come after a part of the message.
#include <cstring>
#include <string>
#include <vector>

#include "body/shown_body.h"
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
  // The headers and the attachments are read from the message value.
  void SetMessage(MessageValue *value) override {
    value_ = value;
    value_->Collect();
  }
  void Area(const VwExtendedArea &area) override { codePage_ = area.codePage; }
  void Part(const PartRecord &record) override {
    const std::string_view path = PathOf(record.path);
    if (access_ == nullptr || path.empty()) return;
    bodies_.Add(record);
    if (record.kind != VW_PART_TRANSPORT_HEADERS && record.kind != VW_PART_MESSAGE_ID &&
        record.kind != VW_PART_IN_REPLY_TO) {
      return;
    }
    std::optional<std::string> bytes = Read(path, record.dataSize);
    if (!bytes) return;
    if ((record.flags & VW_PART_WIDE) != 0) *bytes = Utf8OfUtf16(*bytes);
    switch (record.kind) {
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
    const MessageField &field = value_->field();
    if (field.label == VW_XLABEL_ATTACHMENT) {
      if (field.entry) AddAttachment(value_->attachments(), *field.entry);
      return;
    }
    const std::string value = Trimmed(field.text);
    const std::vector<MessageParty> &parties = field.parties;
    switch (field.label) {
      case VW_LABEL_SUBJECT:
        if (message_.subject.empty()) message_.subject = value;
        break;
      case VW_XLABEL_FROM:
        if (!message_.from) {
          if (!parties.empty()) {
            message_.from = mime::Party{parties.front().name, parties.front().address};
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
        Recipients(value, parties, &message_.to);
        break;
      case VW_LABEL_CC:
        Recipients(value, parties, &message_.cc);
        break;
      case VW_XLABEL_BCC:
        Recipients(value, parties, &message_.bcc);
        break;
      default:
        break;
    }
  }
  void BodyText(uint32_t code) override { AppendUtf8(&message_.body, code); }
  void DocumentError(std::string_view /*error*/) override { damaged_ = true; }
  void DocumentEnd(bool /*hadBody*/) override {
    // The last field's attachment is read only now, when the document has
    // no body: its damage fails the message as well.
    if (damaged_ || (access_ != nullptr && access_->Damaged())) return;
    message_.date = !sent_.empty() ? sent_ : received_;
    ShowBody();
    if (access_ != nullptr && access_->Damaged()) return;
    if (!message_.body.empty() && message_.body.back() != '\n') message_.body += '\n';
    // An attachment's source that fails now has told its damage: the render
    // fails, and the sink drops what was written.
    mime::WriteMessage(std::move(message_), options_,
                       [this](std::string_view bytes) { out_.Write(bytes); });
  }

 private:
  // The parties of a recipient line, or the names of its display string
  // (split at ';') when the message has no recipient table.
  static void Recipients(const std::string &value, const std::vector<MessageParty> &parties,
                         std::vector<mime::Party> *list) {
    if (!list->empty()) return;
    if (!parties.empty()) {
      for (const MessageParty &party : parties) {
        list->emplace_back(Trimmed(party.name), Trimmed(party.address));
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

  // The shown body: the HTML part, the text where the message has no plain
  // one, and which attachments are inline.
  void ShowBody() {
    ShownBody shown;
    if (access_ != nullptr) {
      shown = ReadShownBody(*access_, bodies_, !message_.body.empty(), codePage_, limit_ - used_);
    }
    if (shown.kind == ShownBody::Kind::kHtml && shown.sourceKind == VW_PART_HTML_BODY) {
      used_ += shown.storedHtml.size();
      const BodyPart *part = bodies_.Shown();
      std::string charset = (part->flags & VW_PART_WIDE) != 0
                                ? "utf-8"
                                : std::string(mime::CharsetOfCodePage(part->codePage));
      if (charset.empty()) charset = mime::CharsetOfCodePage(codePage_);
      message_.html = std::make_pair(std::move(shown.storedHtml), std::move(charset));
    } else if (shown.kind == ShownBody::Kind::kHtml && !shown.html.empty()) {
      used_ += shown.html.size();
      message_.html = std::make_pair(std::move(shown.html), std::string("utf-8"));
    }
    if (message_.body.empty()) message_.body = std::move(shown.text);
    for (std::size_t i = 0; i < message_.attachments.size(); ++i) {
      mime::MessageAttachment &part = message_.attachments[i];
      bool referred = false;
      for (const std::string &reference : shown.references) {
        referred = referred || ContentIdMatches(part.contentId, reference);
      }
      part.isInline = hidden_[i] || (message_.html && referred);
    }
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

  // Entry `at` of `entries` as a part.
  void AddAttachment(const AttachmentEntries &entries, std::size_t at) {
    const AttachmentRecord &record = entries.entries()[at].record;
    mime::MessageAttachment part;
    part.fileName = Trimmed(entries.FileName(at));
    part.mimeType = Trimmed(entries.MimeType(at));
    part.contentId = Trimmed(entries.ContentId(at));
    const bool hidden = (record.flags & VW_ATTACH_HIDDEN) != 0;
    const bool hasData = (record.flags & VW_ATTACH_HAS_DATA) != 0 && access_ != nullptr;
    const std::string_view data = PathOf(record.data);
    if (record.method == VW_ATTACH_EMBEDDED_MESSAGE) {
      // Named by its subject when it has no file name, as json names it.
      if (part.fileName.empty()) part.fileName = Trimmed(entries.Subject(at));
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
    hidden_.push_back(hidden);
  }

  OutputBuffer &out_;
  mime::WriteOptions options_;
  bool streamed_ = false;  // attachments read as they are written, not held
  DocumentAccess *access_ = nullptr;
  uint32_t codePage_ = 0;
  mime::MessageParts message_;
  // Per attachment of message_: whether the message hides it.
  std::vector<bool> hidden_;
  BodyParts bodies_;
  std::string sent_, received_;
  // The bytes the message may gather from its streams and embedded
  // messages, and those gathered: beyond the limit, parts are left out.
  std::size_t limit_ = 0;
  std::size_t used_ = 0;

  MessageValue *value_ = nullptr;
  bool damaged_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakeEmlRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<EmlFormat>(options, out);
}

}  // namespace msgview
