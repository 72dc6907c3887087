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

#include "body/references.h"
#include "body/shown_body.h"
#include "call_decoder.h"
#include "document_access.h"
#include "escape.h"
#include "formats.h"
#include "mime/header_fields.h"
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

// The first line of `text` that holds more than spaces, trimmed, at most
// kMaxFirstLine bytes (cut at a character): a sticky note's subject.
constexpr std::size_t kMaxFirstLine = 120;
std::string FirstLine(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line = Trimmed(text.substr(0, end));
    if (!line.empty()) {
      if (line.size() > kMaxFirstLine) {
        std::size_t at = kMaxFirstLine;
        while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
        line.resize(at);
      }
      return line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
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
  void Area(const VwExtendedArea &area) override {
    codePage_ = area.codePage;
    kind_ = area.kind;
  }
  void Part(const PartRecord &record) override {
    const std::string_view path = PathOf(record.path);
    if (access_ == nullptr || path.empty()) return;
    bodies_.Add(record);
    // Only the parts the headers are written from are read here.
    if (record.kind != VW_PART_TRANSPORT_HEADERS && record.kind != VW_PART_MESSAGE_ID &&
        record.kind != VW_PART_IN_REPLY_TO && record.kind != VW_PART_REFERENCES) {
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
      case VW_PART_REFERENCES:
        message_.references = std::move(*bytes);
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
    NoteExchangeAddresses(parties);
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
      case VW_LABEL_FULL_NAME:
      case VW_XLABEL_DISPLAY_NAME:
        // An item that has no subject (a contact) is named by its name.
        if (displayName_.empty()) displayName_ = value;
        break;
      case VW_XLABEL_SENT:
        sent_ = value;
        break;
      case VW_XLABEL_RECEIVED:
        received_ = value;
        break;
      case VW_XLABEL_CREATED:
        created_ = value;
        break;
      case VW_XLABEL_MODIFIED:
        modified_ = value;
        break;
      case VW_XLABEL_REPLY_TO:
        Recipients(value, parties, &message_.replyTo);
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
    // An item never sent (a contact, a note, a draft) is dated by its last
    // change, else its creation.
    for (const std::string *date : {&sent_, &received_, &modified_, &created_}) {
      if (message_.date.empty()) message_.date = *date;
    }
    if (message_.subject.empty()) message_.subject = displayName_;
    ResolveAddresses();
    ShowBody();
    if (access_ != nullptr && access_->Damaged()) return;
    // A sticky note has its text only; a message without a subject has none.
    if (message_.subject.empty() && kind_ == VW_XKIND_STICKY_NOTE) {
      message_.subject = FirstLine(message_.body);
    }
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

  // The parties without an internet address take the one the transport
  // headers give the same person, where they give one. An Exchange party the headers do not name
  // takes the address found for another party with the same X.500 address.
  void ResolveAddresses() {
    const std::vector<mime::HeaderField> headers = mime::HeaderFields(message_.transportHeaders);
    std::vector<mime::Party *> parties;
    if (message_.from) parties.push_back(&*message_.from);
    for (std::vector<mime::Party> *list :
         {&message_.to, &message_.cc, &message_.bcc, &message_.replyTo}) {
      for (mime::Party &party : *list) parties.push_back(&party);
    }
    std::vector<std::pair<std::string, std::string>> known = std::move(known_);
    for (mime::Party *party : parties) {
      if (mime::IsInternetAddress(party->second)) continue;
      std::string found = mime::AddressFromHeaders(headers, party->first, party->second);
      if (found.empty()) continue;
      if (mime::IsX500Address(party->second)) known.emplace_back(party->second, found);
      party->second = std::move(found);
    }
    for (mime::Party *party : parties) {
      std::string found = mime::KnownExchangeAddress(known, party->second);
      if (!found.empty()) party->second = std::move(found);
    }
  }

  // The X.500 addresses of the parties shown by their internet addresses
  // (each a small stream the filter names within the party).
  void NoteExchangeAddresses(const std::vector<MessageParty> &parties) {
    for (const MessageParty &party : parties) {
      const std::string address = Trimmed(party.address);
      if (party.x500Path.empty() || access_ == nullptr || !mime::IsInternetAddress(address) ||
          known_.size() >= kMaxKnown) {
        continue;
      }
      std::optional<std::string> bytes = access_->ReadStream(party.x500Path, kMaxX500);
      if (!bytes) continue;
      std::string x500 = party.x500Wide ? Utf8OfUtf16(*bytes) : std::move(*bytes);
      while (!x500.empty() && x500.back() == '\0') x500.pop_back();
      known_.emplace_back(std::move(x500), address);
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
      const bool referred = BodyRefersTo(shown, part.contentId, part.contentLocation);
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
    if (access_ != nullptr) {
      part.contentLocation = ReadContentLocation(*access_, entries.ContentLocation(at));
    }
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
  uint32_t kind_ = VW_XKIND_MESSAGE;
  mime::MessageParts message_;
  // Per attachment of message_: whether the message hides it.
  std::vector<bool> hidden_;
  BodyParts bodies_;
  std::string sent_, received_, created_, modified_, displayName_;
  // The bytes the message may gather from its streams and embedded
  // messages, and those gathered: beyond the limit, parts are left out.
  std::size_t limit_ = 0;
  std::size_t used_ = 0;

  // X.500 addresses with the internet address a party shows for them.
  static constexpr std::size_t kMaxKnown = 1024;
  static constexpr std::size_t kMaxX500 = 4 << 10;
  std::vector<std::pair<std::string, std::string>> known_;

  MessageValue *value_ = nullptr;
  bool damaged_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakeEmlRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<EmlFormat>(options, out);
}

}  // namespace msgview
