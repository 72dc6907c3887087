// The json format, one line per message (docs/json.md), built from the
// decoded fields. A classic document gives {"file", "fields": [{"id",
// "label", "value"}...], "body"}, streamed as it comes. An extended one adds
// the keys of its header lines and attachments (json_keys.cpp), which come
// before "fields": the fields are held back until the body opens (or up to
// kHeldLimit bytes), then the body is streamed.
#include <cstring>
#include <string>

#include "body/prepare_html.h"
#include "body/references.h"
#include "body/shown_body.h"
#include "call_decoder.h"
#include "document_access.h"
#include "escape.h"
#include "formats.h"
#include "json_keys.h"

namespace msgview {
namespace {

class JsonFormat : public DocumentEvents {
 public:
  // `file` is the "file" key, or null for an embedded message's object,
  // which has neither "file" nor the newline.
  JsonFormat(OutputBuffer &out, const std::string *file) : out_(out) {
    if (file != nullptr) {
      file_ = *file;
      top_ = true;
    }
  }

  void SetEmbeddedRender(const Renderer::EmbeddedRender &render) override { embedded_ = render; }
  void SetMessage(MessageValue *value) override { value_ = value; }
  void SetDocumentAccess(DocumentAccess *access) override { access_ = access; }
  // The ids and the transport headers, read before the keys are written.
  void Part(const PartRecord &record) override {
    bodies_.Add(record);
    if (!extended_ || headWritten_ || access_ == nullptr) return;
    const std::string_view path(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
    switch (record.kind) {
      case VW_PART_RECURRENCE:
      case VW_PART_TIME_ZONE:
      case VW_PART_ZONE_START:
      case VW_PART_ZONE_END:
      case VW_PART_VERBS: {
        std::optional<std::string> bytes = access_->ReadStream(path, kStructureLimit);
        if (!bytes) return;
        std::string notice = keys_.Structure(record.kind, *bytes);
        if (!notice.empty()) access_->Warn(std::move(notice));
        return;
      }
      case VW_PART_TIME_ZONE_TEXT:
      case VW_PART_VERB_RESPONSE: {
        std::optional<std::string> bytes = access_->ReadStream(path, kStructureLimit);
        if (!bytes) return;
        if ((record.flags & VW_PART_WIDE) != 0) *bytes = Utf8OfUtf16(*bytes);
        while (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
        keys_.Part(record.kind, std::move(*bytes));
        return;
      }
      case VW_PART_MESSAGE_ID:
      case VW_PART_IN_REPLY_TO:
      case VW_PART_REFERENCES:
      case VW_PART_TRANSPORT_HEADERS:
        break;
      default:
        return;
    }
    // Headers beyond kPartLimit are left out (HeaderFields bounds the rest).
    std::optional<std::string> bytes = access_->ReadStream(path, kPartLimit);
    if (!bytes) return;
    if ((record.flags & VW_PART_WIDE) != 0) *bytes = Utf8OfUtf16(*bytes);
    keys_.Part(record.kind, std::move(*bytes));
  }

  void Area(const VwExtendedArea &area) override {
    codePage_ = area.codePage;
    if (!begun_) {
      extended_ = area.accepted != 0;
      keys_.SetKind(area.kind);
      // The keys are read from the message value.
      if (extended_) value_->Collect();
    }
  }
  void FieldBegin(uint32_t label) override {
    Begin();
    // Built in a string kept from field to field, then put as one piece.
    std::string &text = fieldText_;
    text = fields_ == 0 ? "{\"id\": " : ", {\"id\": ";
    text += std::to_string(label);
    text += ", \"label\": ";
    AppendJsonString(&text, label == 0 ? std::string() : LabelText(label));
    text += ", \"value\": \"";
    Put(text);
    ++fields_;
  }
  void FieldText(uint32_t code) override {
    if (!extended_ || headWritten_) {
      WriteEscaped<JsonEscape>(out_, scratch_, code);
      return;
    }
    AppendJsonEscaped(&held_, code);
    if (held_.size() > kHeldLimit) WriteHead();
  }
  void FieldRun(const uint32_t *codes, std::size_t count) override {
    if (!extended_ || headWritten_)
      return WriteEscapedRun<JsonEscape>(out_, scratch_, codes, count);
    // Where the run might take the held fields past the limit, the head goes
    // out at the very character that does, as FieldText writes it.
    if (held_.size() + kMaxEscaped * count > kHeldLimit) {
      for (std::size_t i = 0; i < count; ++i) FieldText(codes[i]);
      return;
    }
    AppendEscapedRun<JsonEscape>(&held_, codes, count);
  }
  void FieldEnd() override {
    Put("\"}");
    if (!extended_) return;
    if (value_->field().label == VW_XLABEL_ATTACHMENT && value_->field().entry &&
        access_ != nullptr) {
      std::string location = ReadContentLocation(
          *access_, value_->attachments().ContentLocation(*value_->field().entry));
      if (!location.empty()) locations_.push_back(location);
      keys_.SetLocation(std::move(location));
    }
    bool x500 = false;
    for (const MessageParty &party : value_->field().parties)
      x500 = x500 || !party.x500Path.empty();
    if (!x500 || access_ == nullptr) return keys_.FieldEnd(value_->field());
    // The X.500 addresses of the parties shown by their SMTP ones.
    MessageField field = value_->field();
    for (MessageParty &party : field.parties) {
      if (party.x500Path.empty()) continue;
      std::optional<std::string> bytes = access_->ReadStream(party.x500Path, kX500Limit);
      if (!bytes) continue;
      party.x500 = party.x500Wide ? Utf8OfUtf16(*bytes) : std::move(*bytes);
      while (!party.x500.empty() && party.x500.back() == '\0') party.x500.pop_back();
    }
    keys_.FieldEnd(field);
  }
  void Attachment(const AttachmentRecord &record) override {
    if (!extended_ || headWritten_) return;
    std::optional<std::string> message;
    if (record.method == VW_ATTACH_EMBEDDED_MESSAGE && (record.flags & VW_ATTACH_HAS_DATA) != 0 &&
        embedded_) {
      message = embedded_(record);
    }
    keys_.SetMessage(std::move(message));
  }
  void BodyBegin() override {
    Begin();
    ReadBody(true);
    WriteHead();
    out_.Write("], \"body\": \"");
  }
  void BodyText(uint32_t code) override { WriteEscaped<JsonEscape>(out_, scratch_, code); }
  void BodyRun(const uint32_t *codes, std::size_t count) override {
    WriteEscapedRun<JsonEscape>(out_, scratch_, codes, count);
  }
  void DocumentError(std::string_view error) override { error_ = std::string(error); }
  void DocumentEnd(bool hadBody) override {
    if (!extended_) {
      if (!hadBody) BodyBegin();
      out_.Write("\"");
    } else if (hadBody) {
      out_.Write("\"");
    } else {
      Begin();
      ReadBody(false);
      WriteHead();
      out_.Write("]");
      // A body stored only as RTF gives its text.
      if (!shown_.text.empty()) {
        out_.Write(", \"body\": ");
        WriteJsonString(out_, shown_.text);
      }
    }
    if (!html_.empty()) {
      out_.Write(", \"html\": ");
      WriteJsonString(out_, html_);
    }
    if (!error_.empty()) out_.Write(", \"error\": " + JsonString(error_));
    out_.Write(top_ ? "}\n" : "}");
  }

 private:
  // The shown body, once: the attachments it refers to, and its sanitized
  // HTML, its references to them left for the consumer to resolve.
  void ReadBody(bool hasPlain) {
    if (bodyRead_ || !extended_ || access_ == nullptr) return;
    bodyRead_ = true;
    shown_ = ReadShownBody(*access_, bodies_, hasPlain, codePage_, access_->SizeLimit(),
                           /*findReferences=*/false);
    keys_.SetShownBody(&shown_);
    if (shown_.kind != ShownBody::Kind::kHtml) return;
    // A cid: reference stays; so does a relative URL that names an
    // attachment's content_location (an absolute one is a placeholder: a
    // consumer that shows it as it is would fetch it).
    const std::vector<std::string> &locations = locations_;
    const ImageResolver keep = [&locations](std::string_view url) -> std::string {
      if (url.size() > 4 && (url.substr(0, 4) == "cid:" || url.substr(0, 4) == "CID:")) {
        return std::string(url);
      }
      for (const std::string &location : locations) {
        if (LocationMatches(location, url)) return std::string(url);
      }
      return {};
    };
    if (std::optional<PreparedHtml> prepared = PrepareShownHtml(shown_.html, keep)) {
      // What the bounds cut of it is told, as -f html tells it.
      for (const std::string &notice : prepared->notices) access_->Warn("HTML body: " + notice);
      html_ = std::move(prepared->html);
    }
  }
  void Begin() {
    if (begun_) return;
    begun_ = true;
    std::string text = "{";
    if (top_) text += "\"file\": " + JsonString(file_);
    if (extended_) {
      // The keys come before the fields: those wait in held_.
      held_ = "\"fields\": [";
    } else {
      text += top_ ? ", \"fields\": [" : "\"fields\": [";
    }
    out_.Write(text);
  }
  void Put(std::string_view text) {
    if (extended_ && !headWritten_) {
      held_ += text;
      if (held_.size() > kHeldLimit) WriteHead();
    } else {
      out_.Write(text);
    }
  }
  // An extended document's keys and its held fields.
  void WriteHead() {
    if (!extended_ || headWritten_) return;
    headWritten_ = true;
    std::string keys = keys_.Json(*value_);
    if (top_) {
      out_.Write(", ");
    }
    if (!keys.empty()) {
      out_.Write(keys);
      out_.Write(", ");
    }
    out_.Write(held_);
    held_.clear();
  }

  // The attachments' content locations, for the references html keeps.
  std::vector<std::string> locations_;

  // A header beyond this many bytes is written out early, with the keys
  // known by then; the rest of the fields stream.
  static constexpr std::size_t kHeldLimit = 1 << 20;
  // The most bytes of a stored part read for the keys.
  static constexpr std::size_t kPartLimit = 4 << 20;
  // The most bytes of an appointment or voting structure read.
  static constexpr std::size_t kStructureLimit = 64 << 10;
  // The most bytes of a party's X.500 address read.
  static constexpr std::size_t kX500Limit = 4 << 10;
  // The most bytes one code point takes escaped (a surrogate pair's two \u).
  static constexpr std::size_t kMaxEscaped = 12;

  OutputBuffer &out_;
  std::string file_;
  bool top_ = false;
  std::string scratch_;
  std::string fieldText_;
  std::string held_;
  std::string error_;
  JsonKeys keys_;
  MessageValue *value_ = nullptr;
  DocumentAccess *access_ = nullptr;
  BodyParts bodies_;
  ShownBody shown_;
  std::string html_;
  uint32_t codePage_ = 0;
  bool bodyRead_ = false;
  Renderer::EmbeddedRender embedded_;
  bool begun_ = false;
  bool extended_ = false;
  bool headWritten_ = false;
  std::size_t fields_ = 0;
};

// An embedded message's object: no "file", no newline.
class EmbeddedJsonFormat final : public JsonFormat {
 public:
  EmbeddedJsonFormat(OutputBuffer &out, const RenderOptions &) : JsonFormat(out, nullptr) {}
};

class TopJsonFormat final : public JsonFormat {
 public:
  TopJsonFormat(OutputBuffer &out, const RenderOptions &options)
      : JsonFormat(out, &options.displayName) {}
};

}  // namespace

std::unique_ptr<Renderer> MakeJsonRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<TopJsonFormat>(options, out);
}

std::unique_ptr<Renderer> MakeEmbeddedJsonRenderer(OutputSink &out) {
  return MakeDecodingRenderer<EmbeddedJsonFormat>(RenderOptions{}, out);
}

}  // namespace msgview
