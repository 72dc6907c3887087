// The html format: a page with the fields as a table and the body below,
// built from the decoded fields. The header fields are held back until the
// body opens (the title, which comes first, is the subject), then the body is
// streamed. A header beyond kHeadLimit bytes is written out early, titled with
// what is known by then. A time (sent, received, start, ...) is shown as
// people read it (people_time.h), in the item's zone: the stored structures
// that give it come after the fields (item_structures.h), so each time's
// place in the held rows is filled when the header ends, and the
// structures' own fields go after the appointment's lines or at the end of
// the table (header_slots.h).
//
// A message with a formatted body (body/shown_body.h) shows it below the
// table in place of the filter's text, sanitized, its pictures by content
// id or content location as data: URLs, remote images as placeholders; such
// a page carries a Content-Security-Policy of its own: no script, nothing
// from the network, images from data: only, inline styles.
#include <cstring>
#include <string>
#include <string_view>

#include "body/inline_images.h"
#include "body/prepare_html.h"
#include "body/references.h"
#include "body/shown_body.h"
#include "call_decoder.h"
#include "document_access.h"
#include "escape.h"
#include "formats.h"
#include "header_slots.h"
#include "item_structures.h"
#include "languages.h"
#include "mime/mime.h"
#include "party_addresses.h"
#include "people_time.h"

namespace msgview {
namespace {

constexpr std::string_view kStyle =
    "body{font:15px/1.45 sans-serif;margin:2em;color:#1d1d1d;background:#fff}\n"
    "table.fields{border-collapse:collapse;margin:0 0 1.5em}\n"
    "table.fields th{text-align:left;vertical-align:top;padding:.2em 1.2em .2em 0;"
    "color:#555;font-weight:600;white-space:nowrap}\n"
    "table.fields td{padding:.2em 0;white-space:pre-wrap}\n"
    "div.body{white-space:pre-wrap;border-top:1px solid #ccc;padding-top:1em}\n";

// What a page with a formatted body adds: the policy, and the body's look.
constexpr std::string_view kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n";
constexpr std::string_view kFormattedStyle =
    "div.body.formatted{white-space:normal}\n"
    "span.msgview-remote-image{display:inline-block;border:1px dashed #999;color:#666;"
    "padding:0 .3em;font-size:.9em}\n";
// The class of the formatted body's element, to which its own rules keep.
constexpr std::string_view kScope = "msgview-message";

class HtmlFormat final : public DocumentEvents {
 public:
  HtmlFormat(OutputBuffer &out, const RenderOptions &options) : out_(out) {
    const std::string &name = options.displayName;
    const std::size_t slash = name.find_last_of('/');
    fileName_ = slash == std::string::npos ? name : name.substr(slash + 1);
    if (fileName_.empty()) fileName_ = "message";
  }

  void Area(const VwExtendedArea &area) override {
    locale_ = area.locale;
    extended_ = area.accepted != 0;
    codePage_ = area.codePage;
  }
  void SetDocumentAccess(DocumentAccess *access) override { access_ = access; }
  // The attachments' content ids and streams are read from the message
  // value.
  void SetMessage(MessageValue *value) override {
    value_ = value;
    value_->Collect();
  }
  void Part(const PartRecord &record) override {
    bodies_.Add(record);
    if (extended_ && access_ != nullptr) structures_.Part(record, *access_);
    const std::string_view path(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
    if (record.kind == VW_PART_TRANSPORT_HEADERS) {
      headersPath_ = path;
      headersWide_ = (record.flags & VW_PART_WIDE) != 0;
    } else if (record.kind == VW_PART_X500 && inParty_) {
      party_.x500Path = path;
      party_.x500Wide = (record.flags & VW_PART_WIDE) != 0;
    }
  }
  void DocumentError(std::string_view error) override {
    // After what was rendered, in the host's voice, not as message text.
    error_ = "<p class=\"error\">msgview: " + HtmlText(error) + "</p>\n";
  }
  void FieldBegin(uint32_t label) override {
    if (!tableOpen_) {
      tableOpen_ = true;
      rows_ += "<table class=\"fields\">\n";
    }
    // The structures' fields follow the appointment's last line.
    const bool schedule = extended_ && HeaderSlots::IsScheduleLabel(label);
    if (schedule) {
      slots_.NoFieldsPlace();
    } else if (afterSchedule_ && !headWritten_) {
      slots_.Fields(rows_.size());
    }
    afterSchedule_ = schedule;
    timeLabel_ = label;
    rows_ += "<tr><th>";
    rows_ += label == 0 ? std::string() : HtmlText(LabelText(label));
    rows_ += "</th><td>";
    inSubject_ = label == VW_LABEL_SUBJECT && !subjectSeen_;
    subjectSeen_ = subjectSeen_ || inSubject_;
    holding_ = extended_ && IsTimeLabel(label);
    held_.clear();
  }
  void SpanBegin(uint32_t kind) {
    if (kind == VW_SPAN_ATTACHMENT) {
      inEntry_ = true;
    } else if (kind == VW_SPAN_PARTY && !headWritten_ && !inEntry_) {
      // An attachment's entry keeps its text whole, as its list shows it.
      inParty_ = true;
      partyStart_ = rows_.size();
      name_.clear();
      address_.clear();
      party_ = MessageParty{};
    } else if (inParty_ && (kind == VW_SPAN_NAME || kind == VW_SPAN_ADDRESS)) {
      partSpan_ = kind;
    }
  }
  void SpanBegin(uint32_t kind, uint32_t value) override {
    if (kind == VW_SPAN_ADDRESS && inParty_) party_.addressKind = value;
    SpanBegin(kind);
  }
  void SpanEnd(uint32_t kind) override {
    if (kind == VW_SPAN_ATTACHMENT) {
      inEntry_ = false;
    } else if (kind == VW_SPAN_PARTY && inParty_) {
      inParty_ = false;
      // A name that is the address itself is shown once.
      if (!address_.empty() && mime::NameIsAddress(name_, address_) && !headWritten_ &&
          partyStart_ <= rows_.size()) {
        rows_.resize(partyStart_);
        rows_ += HtmlText(address_);
      }
      NoteParty();
    } else if (kind == partSpan_) {
      partSpan_ = 0;
    }
  }
  void FieldText(uint32_t code) override {
    if (inParty_ && partSpan_ != 0) {
      std::string &part = partSpan_ == VW_SPAN_NAME ? name_ : address_;
      if (part.size() < kMaxParty) AppendUtf8(&part, code);
    }
    if (holding_) {
      // A time is short and ASCII: anything else ends the holding.
      if (code < 0x80 && held_.size() < kMaxHeld) {
        held_ += static_cast<char>(code);
        return;
      }
      WriteHeld();
    }
    if (inSubject_) {
      AppendHtmlEscaped(&subject_, code == '\n' || code == '\t' ? ' ' : code);
    }
    AppendHtmlEscaped(&rows_, code);
    if (headWritten_) {
      out_.Write(rows_);
      rows_.clear();
    } else if (rows_.size() > kHeadLimit) {
      WriteHead();
    }
  }
  void FieldRun(const uint32_t *codes, std::size_t count) override {
    if (holding_ || inParty_) {
      for (std::size_t i = 0; i < count; ++i) FieldText(codes[i]);
      return;
    }
    if (headWritten_) {
      WriteHeldRows();
      if (inSubject_) AppendSubject(codes, count);
      return WriteEscapedRun<HtmlEscape>(out_, scratch_, codes, count);
    }
    // Where the run might take the rows past the limit, the head goes out
    // at the very character that does, as FieldText writes it.
    if (rows_.size() + kMaxEscaped * count > kHeadLimit) {
      for (std::size_t i = 0; i < count; ++i) FieldText(codes[i]);
      return;
    }
    if (inSubject_) AppendSubject(codes, count);
    AppendEscapedRun<HtmlEscape>(&rows_, codes, count);
  }
  void FieldEnd() override {
    WriteHeld();
    inParty_ = false;
    inEntry_ = false;
    partSpan_ = 0;
    if (value_->field().label == VW_XLABEL_ATTACHMENT && value_->field().entry) {
      const AttachmentEntries &entries = value_->attachments();
      const std::size_t at = *value_->field().entry;
      const AttachmentRecord &record = entries.entries()[at].record;
      if (record.method == VW_ATTACH_BY_VALUE && (record.flags & VW_ATTACH_HAS_DATA) != 0) {
        std::string location;
        if (access_ != nullptr)
          location = ReadContentLocation(*access_, entries.ContentLocation(at));
        images_.Add(entries.ContentId(at), std::move(location), entries.MimeType(at),
                    entries.FileName(at),
                    std::string(record.data, strnlen(record.data, VW_ATTACH_PATH_SIZE)));
      }
    }
    inSubject_ = false;
    rows_ += "</td></tr>\n";
    if (headWritten_) WriteHeldRows();
  }
  void BodyBegin() override {
    EndHead();
    ReadBody(true);
    WriteHead();
    CloseTable();
    if (!formatted_.empty()) {
      WriteFormatted();
      return;
    }
    out_.Write("<div class=\"body\">");
  }
  void BodyText(uint32_t code) override {
    if (formatted_.empty()) WriteEscaped<HtmlEscape>(out_, scratch_, code);
  }
  void BodyRun(const uint32_t *codes, std::size_t count) override {
    if (formatted_.empty()) WriteEscapedRun<HtmlEscape>(out_, scratch_, codes, count);
  }
  void DocumentEnd(bool hadBody) override {
    if (hadBody) {
      if (formatted_.empty()) out_.Write("</div>\n");
    } else {
      EndHead();
      ReadBody(false);
      WriteHead();
      CloseTable();
      if (!formatted_.empty()) WriteFormatted();
    }
    out_.Write(error_);
    out_.Write("</body>\n</html>\n");
  }

 private:
  static constexpr std::size_t kHeadLimit = 1 << 20;
  static constexpr std::size_t kMaxHeld = 64;
  static constexpr std::size_t kMaxParty = 4096;
  // The parties noted for their addresses.
  static constexpr std::size_t kMaxParties = 8192;
  // The most bytes one code point takes escaped ("&quot;").
  static constexpr std::size_t kMaxEscaped = 6;

  // The held time as people read it, or as it came when it is none; in
  // the held rows its place, filled when the header ends.
  void WriteHeld() {
    if (!holding_) return;
    holding_ = false;
    if (!headWritten_ && slots_.Time(rows_.size(), held_, timeLabel_)) {
      held_.clear();
      return;
    }
    const std::optional<std::string> shown = PeopleTime(held_);
    const std::string text = shown ? *shown : held_;
    held_.clear();
    for (char c : text) FieldText(static_cast<unsigned char>(c));
  }

  void AppendSubject(const uint32_t *codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const uint32_t code = codes[i];
      AppendHtmlEscaped(&subject_, code == '\n' || code == '\t' ? ' ' : code);
    }
  }

  // The shown body, once, before the head is written: a page whose head
  // went out early (a huge header) keeps the filter's text.
  void ReadBody(bool hasPlain) {
    if (bodyRead_ || headWritten_ || access_ == nullptr || bodies_.parts().empty()) return;
    bodyRead_ = true;
    std::size_t budget = access_->SizeLimit();
    const ShownBody shown = ReadShownBody(*access_, bodies_, hasPlain, codePage_, budget);
    if (access_->Damaged()) return;
    if (shown.kind == ShownBody::Kind::kText && !hasPlain) {
      formatted_ = "<div class=\"body\">" + HtmlText(shown.text) + "</div>\n";
      return;
    }
    if (shown.kind != ShownBody::Kind::kHtml) return;
    DocumentAccess &access = *access_;
    const InlineImages &images = images_;
    std::optional<PreparedHtml> prepared = PrepareShownHtml(
        shown.html,
        [&access, &images, &budget](std::string_view url) {
          return images.DataUrl(url, access, &budget);
        },
        kScope);
    if (!prepared) return;
    for (const std::string &notice : prepared->notices) access_->Warn("HTML body: " + notice);
    formatted_ = "<div class=\"body formatted ";
    formatted_ += kScope;
    formatted_ += "\">\n";
    formatted_ += prepared->html;
    if (!prepared->html.empty() && prepared->html.back() != '\n') formatted_ += '\n';
    formatted_ += "</div>\n";
  }
  void WriteFormatted() { out_.Write(formatted_); }

  // The header ends: the structures' fields at their place in the held
  // rows, or at the table's end, and the times in the item's zone.
  void EndHead() {
    if (headEnded_ || !extended_) return;
    headEnded_ = true;
    std::string fields;
    for (const PeopleField &field : structures_.Fields()) {
      fields +=
          "<tr><th>" + HtmlText(field.label) + "</th><td>" + HtmlText(field.value) + "</td></tr>\n";
    }
    // The Exchange parties' texts first: the places after them move.
    ShowExchangeParties();
    const bool placed = !headWritten_ && slots_.HasFieldsPlace();
    if (!headWritten_) rows_ = slots_.Fill(rows_, &structures_, placed ? fields : "");
    if (fields.empty() || placed) return;
    if (!tableOpen_) {
      tableOpen_ = true;
      rows_ += "<table class=\"fields\">\n";
    }
    rows_ += fields;
  }

  // A party that has ended: every party tells of the X.500 addresses; an
  // Exchange one's text waits in the rows for the internet address the
  // message gives it elsewhere.
  void NoteParty() {
    if (parties_.size() >= kMaxParties) return;
    party_.name = name_;
    party_.address = address_;
    if (IsExchangeParty(party_) && !headWritten_ && partyStart_ <= rows_.size()) {
      exchange_.push_back({partyStart_, rows_.size(), parties_.size()});
    }
    parties_.push_back(std::move(party_));
    party_ = MessageParty{};
  }
  // The Exchange parties' texts, as the transport headers and the other
  // parties name them, in place of the filter's (the rows not written yet).
  void ShowExchangeParties() {
    if (exchange_.empty()) return;
    const PartyAddresses addresses =
        ReadPartyAddresses(access_, headersPath_, headersWide_, parties_);
    // From the last, so that the earlier places stay where they are.
    for (auto it = exchange_.rbegin(); it != exchange_.rend(); ++it) {
      const MessageParty &party = parties_[it->party];
      const std::string text = HtmlText(ExchangePartyText(party, addresses.Found(party)));
      rows_.replace(it->begin, it->end - it->begin, text);
      slots_.Replaced(it->begin, it->end, text.size());
    }
    exchange_.clear();
  }

  // The page's head (once), then the rows held so far.
  void WriteHead() {
    if (!headWritten_) {
      ShowExchangeParties();
      headWritten_ = true;
      // Whitespace-only subjects make no title.
      const bool useSubject = subject_.find_first_not_of(' ') != std::string::npos;
      std::string head = "<!DOCTYPE html>\n<html lang=\"";
      head += LanguageTag(locale_);
      head += "\">\n<head>\n<meta charset=\"utf-8\">\n";
      if (!formatted_.empty()) head += kPolicy;
      head += "<title>";
      head += useSubject ? subject_ : HtmlText(fileName_);
      head += "</title>\n<style>\n";
      head += kStyle;
      if (!formatted_.empty()) head += kFormattedStyle;
      head += "</style>\n</head>\n<body>\n";
      out_.Write(head);
      // Written early: the times known so far in UTC.
      if (!slots_.empty()) rows_ = slots_.Fill(rows_, nullptr, {});
    }
    WriteHeldRows();
  }
  void CloseTable() {
    WriteHeldRows();
    if (tableOpen_ && !closedTable_) {
      closedTable_ = true;
      out_.Write("</table>\n");
    }
  }
  void WriteHeldRows() {
    if (!rows_.empty()) {
      out_.Write(rows_);
      rows_.clear();
    }
  }

  OutputBuffer &out_;
  DocumentAccess *access_ = nullptr;
  MessageValue *value_ = nullptr;
  BodyParts bodies_;
  ItemStructures structures_;
  HeaderSlots slots_;
  uint32_t timeLabel_ = 0;
  // The last field was one of the appointment's lines.
  bool afterSchedule_ = false;
  bool headEnded_ = false;
  InlineImages images_;
  // The formatted body's element, when it is shown.
  std::string formatted_;
  uint32_t codePage_ = 0;
  bool bodyRead_ = false;
  std::string fileName_;
  std::string scratch_;
  std::string rows_;
  std::string subject_;
  std::string error_;
  uint32_t locale_ = 0;
  std::string held_;
  bool holding_ = false;
  // The party open now: where its row text began, its name and address.
  std::string name_, address_;
  MessageParty party_;
  // The parties so far, and where each Exchange party's text lies in rows_.
  struct Exchange {
    std::size_t begin, end, party;
  };
  std::vector<MessageParty> parties_;
  std::vector<Exchange> exchange_;
  std::string headersPath_;
  bool headersWide_ = false;
  std::size_t partyStart_ = 0;
  uint32_t partSpan_ = 0;
  bool inParty_ = false;
  bool inEntry_ = false;
  bool extended_ = false;
  bool inSubject_ = false;
  bool subjectSeen_ = false;
  bool headWritten_ = false;
  bool tableOpen_ = false;
  bool closedTable_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakeHtmlRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<HtmlFormat>(options, out);
}

}  // namespace msgview
