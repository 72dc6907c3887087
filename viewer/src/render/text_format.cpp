// The text format: label text and ":", a tab, the characters, a newline per
// line break, and a final newline at each closing break unless the output
// already ends so. It transcribes the calls as they come, so it takes the
// calls themselves, not the decoded fields. In an extended document a line
// break within a field's value is a newline and a tab, so that every line of
// the value stays under its label: a break is known to be one only when the
// value goes on after it, so breaks in the header wait for the next call.
// A time (sent, received, start, ...) is held until its field ends and shown
// as people read it (people_time.h). From an extended document's first time
// on, the header is held until it ends (up to kHeadLimit bytes): the item's
// stored structures come after its fields, and give the zone its times are
// shown in and labelled fields of their own (item_structures.h), placed
// after the appointment's lines or at the header's end (header_slots.h).
// A message whose body is stored only as RTF gets that body's text after its
// header (body/shown_body.h).
// An Exchange party (no internet address of its own) is shown as html and
// json find its address (party_addresses.h): from its party on, the output
// is held until the message's parts have come (the transport headers among
// them), then each such party's text is written in its place.
#include <string>

#include "body/shown_body.h"
#include "render/document_access.h"

#include "escape.h"
#include "formats.h"
#include "header_slots.h"
#include "item_structures.h"
#include "mime/mime.h"
#include "msgunicode/utf8.h"
#include "party_addresses.h"
#include "people_time.h"
#include "utf16.h"

namespace msgview {
namespace {

// The sink under the text format: what is written passes on, except while an
// Exchange party waits for its address: then it is held, the party's place
// marked, until Release fills the places (or the held bytes pass kLimit,
// when each place takes the text it was marked with).
class HoldingSink final : public OutputSink {
 public:
  explicit HoldingSink(OutputSink &out) : out_(out) {}
  void Write(std::string_view bytes) override {
    if (places_.empty()) return out_.Write(bytes);
    held_ += bytes;
    if (held_.size() > kLimit) Release({});
  }
  bool holding() const { return !places_.empty(); }
  // A place at the end of what is held (what the renderer buffered written
  // first), and its text when it is released unfilled.
  void Mark(std::string fallback) { places_.push_back({held_.size(), std::move(fallback)}); }
  // Writes what is held, the places filled with `texts` in order (where
  // there is no text, with their own).
  void Release(const std::vector<std::string> &texts) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
      out_.Write(std::string_view(held_).substr(from, places_[i].at - from));
      out_.Write(i < texts.size() ? texts[i] : places_[i].fallback);
      from = places_[i].at;
    }
    out_.Write(std::string_view(held_).substr(from));
    held_.clear();
    places_.clear();
  }

 private:
  static constexpr std::size_t kLimit = 1 << 20;
  struct Place {
    std::size_t at;
    std::string fallback;
  };
  OutputSink &out_;
  std::string held_;
  std::vector<Place> places_;
};

// The holding sink, made before the renderer that writes into it.
struct HoldingSinkMember {
  explicit HoldingSinkMember(OutputSink &out) : sink_(out) {}
  HoldingSink sink_;
};

class TextRenderer final : private HoldingSinkMember, public Renderer {
 public:
  explicit TextRenderer(OutputSink &out) : HoldingSinkMember(out), Renderer(sink_) {}

  void SetDocumentAccess(DocumentAccess *access) override { access_ = access; }
  void Part(const PartRecord *record) override {
    if (record == nullptr) return;
    bodies_.Add(*record);
    if (access_ != nullptr && Area().accepted != 0) structures_.Part(*record, *access_);
    const std::string_view path(record->path, strnlen(record->path, VW_ATTACH_PATH_SIZE));
    if (record->kind == VW_PART_TRANSPORT_HEADERS) {
      headersPath_ = path;
      headersWide_ = (record->flags & VW_PART_WIDE) != 0;
    } else if (record->kind == VW_PART_X500 && inParty_) {
      partyValue_.x500Path = path;
      partyValue_.x500Wide = (record->flags & VW_PART_WIDE) != 0;
    }
  }
  void Char(uint32_t ch) override {
    if (Held(ch)) return;
    Continue();
    Unit(ch);
  }
  void Tab(uint32_t) override {
    // The field header's tab follows its label at once.
    if (!afterLabel_) {
      WriteHeld();
      Continue();
    }
    afterLabel_ = false;
    Put("\t");
  }
  void Label(uint32_t label) override {
    WriteHeld();
    Join();
    WriteParty();
    inEntry_ = false;
    EndBreaks();
    const bool extended = !inBody_ && Area().accepted != 0;
    // The structures' fields follow the appointment's last line.
    const bool schedule = extended && HeaderSlots::IsScheduleLabel(label);
    if (schedule) {
      slots_.NoFieldsPlace();
    } else if (afterSchedule_ && heldHead_) {
      slots_.Fields(head_.size());
    }
    afterSchedule_ = schedule;
    if (!inBody_) afterLabel_ = true;
    holding_ = extended && IsTimeLabel(label);
    timeLabel_ = label;
    if (holding_ && !headEnded_ && !headGaveUp_) heldHead_ = true;
    Put(LabelText(label) + ":");
  }
  void Style(uint32_t a, uint32_t, uint32_t c, uint32_t) override {
    if (a == VW_STYLE_USE && c == VW_DEFINITION_BODY && !inBody_) {
      WriteHeld();
      EndHead();
      EndBreaks();
      ShowExchangeParties();
      inBody_ = true;
    }
  }
  void SpanBegin(uint32_t kind, uint32_t value) override {
    WriteHeld();
    Continue();
    Join();
    if (kind == VW_SPAN_ATTACHMENT) {
      inEntry_ = true;
    } else if (kind == VW_SPAN_PARTY) {
      WriteParty();
      // An attachment's entry keeps its text whole, as its list shows it.
      inParty_ = !inEntry_;
      partyValue_ = MessageParty{};
    } else if (inParty_ && (kind == VW_SPAN_NAME || kind == VW_SPAN_ADDRESS)) {
      partSpan_ = kind;
      if (kind == VW_SPAN_ADDRESS) partyValue_.addressKind = value;
    }
  }
  void SpanEnd(uint32_t kind, uint32_t) override {
    WriteHeld();
    Join();
    if (kind == VW_SPAN_ATTACHMENT) {
      inEntry_ = false;
    } else if (kind == VW_SPAN_PARTY) {
      // A name that is the address itself is shown once.
      const bool same = !address_.empty() && mime::NameIsAddress(name_, address_);
      if (same) party_ = address_;
      if (inParty_) {
        partyValue_.address = address_;
        if (IsExchangeParty(partyValue_)) return MarkParty();
      }
      if (inParty_) NoteParty();
      WriteParty();
    } else if (kind == partSpan_) {
      partSpan_ = 0;
    }
  }
  void Break(uint32_t kind, uint32_t) override {
    WriteHeld();
    Join();
    WriteParty();
    afterLabel_ = false;
    if (kind == VW_BREAK_LINE) {
      if (!inBody_ && Area().accepted != 0) {
        ++breaks_;
        return;
      }
      Put("\n");
    } else if (kind == VW_BREAK_PASS) {
      EndBreaks();
      if (last_ != '\n' && last_ != '\0') Put("\n");
    }
  }

 protected:
  // Damage found part-way: a last line of its own, in the host's voice.
  void WriteError(std::string_view error) override {
    WriteHeld();
    Join();
    WriteParty();
    EndHead();
    EndBreaks();
    ShowExchangeParties();
    if (last_ != '\n' && last_ != '\0') Put("\n");
    Put("msgview: " + std::string(error) + "\n");
  }
  void WriteEnd() override {
    WriteHeld();
    Join();
    WriteParty();
    EndHead();
    EndBreaks();
    ShowExchangeParties();
    if (inBody_ || access_ == nullptr || bodies_.parts().empty() || access_->Damaged()) return;
    const ShownBody shown =
        ReadShownBody(*access_, bodies_, false, Area().codePage, access_->SizeLimit());
    if (shown.text.empty()) return;
    // After the header's blank line, as the filter opens a body.
    if (last_ != '\0') Put("\n");
    Put(Printable(shown.text));
  }
  std::vector<int16_t> HandledRoutines() const override {
    return {VW_SO_CHAR, VW_SO_TAB, VW_SO_LABEL, VW_SO_STYLE};
  }
  VwRoutine RoutineFor(int16_t number) const override {
    if (number == VW_SO_CHAR) return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnChar));
    return Renderer::RoutineFor(number);
  }

 private:
  // Routine 1: straight into the buffer, without a virtual call. The common
  // case needs no stack frame; everything else (a full buffer, a character
  // that is not plain, an attachment entry's character, which the entries
  // take first as the shared trampoline feeds them) leaves through one tail
  // call.
  static int32_t OnChar(uint32_t ch, VwWord user1, VwWord) {
    auto *self = static_cast<TextRenderer *>(FromUser(user1));
    if (TextEscape::IsPlain(ch) && self->breaks_ == 0 && !self->holding_ && !self->inParty_ &&
        !self->heldHead_ && !self->attachments().TakesUnits() && self->joiner_.Passes(ch) &&
        self->out_.TryWriteByte(static_cast<char>(ch))) {
      self->last_ = static_cast<char>(ch);
      return 0;
    }
    return self->SlowChar(ch);
  }
  [[gnu::noinline]] int32_t SlowChar(uint32_t ch) {
    attachments().Unit(ch);
    if (Held(ch)) return 0;
    Continue();
    Unit(ch);
    return 0;
  }
  // The header's waiting breaks, before the value they are part of goes on:
  // each a newline and the tab of a continuation line.
  void Continue() {
    for (; breaks_ > 0; --breaks_) Put("\n\t");
  }
  // A time's character, held while the field lasts (a time is short: one
  // that is not ends the holding).
  bool Held(uint32_t ch) {
    if (!holding_) return false;
    if (ch >= 0x80 || held_.size() >= kMaxHeld) {
      WriteHeld();
      return false;
    }
    held_ += static_cast<char>(ch);
    return true;
  }
  // The held time as people read it, or as it came when it is none; in a
  // held header its place, filled when the zone is known.
  void WriteHeld() {
    if (!holding_) return;
    holding_ = false;
    if (heldHead_) {
      Join();
      if (slots_.Time(head_.size(), held_, timeLabel_)) {
        held_.clear();
        return;
      }
    }
    const std::optional<std::string> shown = PeopleTime(held_);
    const std::string text = shown ? *shown : held_;
    held_.clear();
    for (char c : text) Unit(static_cast<unsigned char>(c));
  }
  // The waiting breaks, before a new field, the body or the end: newlines.
  void EndBreaks() {
    for (; breaks_ > 0; --breaks_) Put("\n");
  }
  // A code unit: surrogates are joined into their character.
  void Unit(uint32_t unit) {
    if (joiner_.Passes(unit)) return PutChar(unit);
    joiner_.Unit(unit, [this](uint32_t code) { PutChar(code); });
  }
  void Join() {
    joiner_.Flush([this](uint32_t code) { PutChar(code); });
  }
  void PutChar(uint32_t ch) {
    if (inParty_) {
      // A party is held until it ends: its name may be its address.
      TextEscape::Append(&party_, ch);
      if (partSpan_ == VW_SPAN_NAME) TextEscape::Append(&name_, ch);
      if (partSpan_ == VW_SPAN_ADDRESS) TextEscape::Append(&address_, ch);
      if (party_.size() > kMaxParty) WriteParty();
      return;
    }
    if (heldHead_) {
      TextEscape::Append(&head_, ch);
      last_ = head_.back();
      return CheckHead();
    }
    last_ = WriteEscaped<TextEscape>(out_, scratch_, ch);
  }
  // Bytes of the output: into the held header while it is held.
  void Emit(std::string_view bytes) {
    if (!heldHead_) return out_.Write(bytes);
    head_ += bytes;
    CheckHead();
  }
  // A held header beyond kHeadLimit goes out with its times in UTC; the
  // rest of the header is written as it comes.
  void CheckHead() {
    if (head_.size() <= kHeadLimit) return;
    heldHead_ = false;
    headGaveUp_ = true;
    WriteHead(slots_.Fill(head_, nullptr, {}));
    head_.clear();
  }
  // The header ends (the body, the end, damage): the structures' fields at
  // their place, or here on lines of their own, then the held header with
  // its times in the item's zone.
  void EndHead() {
    if (headEnded_ || Area().accepted == 0) return;
    headEnded_ = true;
    std::string fields;
    for (const PeopleField &field : structures_.Fields()) {
      fields += field.label;
      fields += ":\t";
      for (std::size_t at = 0; at < field.value.size();) {
        TextEscape::Append(&fields, msgunicode::NextCodePointOrLatin1(field.value, &at));
      }
      fields += '\n';
    }
    const bool placed = heldHead_ && slots_.HasFieldsPlace();
    if (!fields.empty() && !placed) {
      if (breaks_ > 0) {
        --breaks_;
        Put("\n");
      } else if (last_ != '\n' && last_ != '\0') {
        Put("\n");
      }
      Put(fields);
    }
    if (!heldHead_) return;
    heldHead_ = false;
    const std::string text = slots_.Fill(head_, &structures_, placed ? fields : "");
    head_.clear();
    WriteHead(text);
    if (!text.empty()) last_ = text.back();
  }
  // The held header's text, each Exchange party's place in it (kPartyPlace)
  // marked in the sink as it is reached.
  void WriteHead(std::string_view text) {
    std::size_t next = 0;
    for (std::size_t from = 0;;) {
      const std::size_t at = text.find(kPartyPlace, from);
      out_.Write(text.substr(from, at == std::string_view::npos ? at : at - from));
      if (at == std::string_view::npos) break;
      if (next < deferred_.size()) PlaceParty(deferred_[next++]);
      from = at + 1;
    }
    deferred_.clear();
  }
  // A party that has ended, kept for the X.500 addresses it tells of.
  std::size_t NoteParty() {
    if (parties_.size() >= kMaxParties) return parties_.size();
    partyValue_.name = name_;
    partyValue_.address = address_;
    parties_.push_back(std::move(partyValue_));
    partyValue_ = MessageParty{};
    return parties_.size() - 1;
  }
  // An Exchange party: its place is held until its address may be found.
  void MarkParty() {
    const std::size_t index = NoteParty();
    if (index == parties_.size()) return WriteParty();
    const std::string fallback = ExchangePartyText(parties_[index], "");
    inParty_ = false;
    partSpan_ = 0;
    party_.clear();
    name_.clear();
    address_.clear();
    if (!fallback.empty()) last_ = fallback.back();
    // Within a held header its place is kept in the header, and marked in
    // the sink when the header goes out.
    if (heldHead_) {
      head_ += kPartyPlace;
      deferred_.push_back(index);
      return CheckHead();
    }
    PlaceParty(index);
  }
  // The party's place at the end of what was written, held in the sink.
  void PlaceParty(std::size_t index) {
    out_.Flush();
    // Places the sink let go of (too much held) are no longer waiting.
    if (!sink_.holding()) pending_.clear();
    sink_.Mark(ExchangePartyText(parties_[index], ""));
    pending_.push_back(index);
  }
  // The held output, each Exchange party's place filled as the transport
  // headers and the other parties name its address.
  void ShowExchangeParties() {
    out_.Flush();
    if (!sink_.holding()) {
      pending_.clear();
      return;
    }
    const PartyAddresses addresses =
        ReadPartyAddresses(access_, headersPath_, headersWide_, parties_);
    std::vector<std::string> texts;
    for (const std::size_t index : pending_) {
      texts.push_back(ExchangePartyText(parties_[index], addresses.Found(parties_[index])));
    }
    sink_.Release(texts);
    pending_.clear();
  }
  // The held party, as it came or as SpanEnd settled it.
  void WriteParty() {
    if (!inParty_) return;
    inParty_ = false;
    partSpan_ = 0;
    std::string text = std::move(party_);
    party_.clear();
    name_.clear();
    address_.clear();
    if (text.empty()) return;
    Emit(text);
    last_ = text.back();
  }
  void Put(std::string_view bytes) {
    Join();
    if (bytes.empty()) return;
    if (inParty_) {
      party_ += bytes;
      return;
    }
    Emit(bytes);
    last_ = bytes.back();
  }

  static constexpr std::size_t kMaxHeld = 64;
  // An Exchange party's place in a held header: a byte text never holds
  // (TextEscape writes control characters as U+FFFD).
  static constexpr char kPartyPlace = '\0';
  // The most bytes of a header held for its item's zone.
  static constexpr std::size_t kHeadLimit = 1 << 20;
  // A party longer than this is written as it comes.
  static constexpr std::size_t kMaxParty = 4096;
  // The parties kept for their addresses.
  static constexpr std::size_t kMaxParties = 8192;

  // UTF-8 text without its control characters but line ends and tabs.
  static std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
          static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        ++i;  // U+0080 to U+009F
        continue;
      }
      if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) continue;
      out += text[i];
    }
    return out;
  }

  DocumentAccess *access_ = nullptr;
  BodyParts bodies_;
  ItemStructures structures_;
  // The header held from its first time on, and its open places.
  std::string head_;
  HeaderSlots slots_;
  bool heldHead_ = false;
  bool headEnded_ = false;
  bool headGaveUp_ = false;
  uint32_t timeLabel_ = 0;
  // The last label was one of the appointment's lines.
  bool afterSchedule_ = false;
  char last_ = '\0';
  std::string held_;
  bool holding_ = false;
  // The party being held: its text, and its name's and address's.
  std::string party_, name_, address_;
  uint32_t partSpan_ = 0;
  bool inParty_ = false;
  // The party open now as a value; the parties so far; those whose places
  // wait in the holding sink; the transport headers' stream.
  MessageParty partyValue_;
  std::vector<MessageParty> parties_;
  std::vector<std::size_t> pending_;
  // Exchange parties whose places wait in the held header (kPartyPlace).
  std::vector<std::size_t> deferred_;
  std::string headersPath_;
  bool headersWide_ = false;
  bool inEntry_ = false;
  // Line breaks of an extended document's header not written yet.
  uint32_t breaks_ = 0;
  bool afterLabel_ = false;
  bool inBody_ = false;
  std::string scratch_;
  Utf16Joiner joiner_;
};

}  // namespace

std::unique_ptr<Renderer> MakeTextRenderer(const RenderOptions &, OutputSink &out) {
  return std::make_unique<TextRenderer>(out);
}

}  // namespace msgview
