// Turns the filter's call stream back into what it shows: fields, each begun
// by a header (routine 97), and the body, opened by a line break followed by
// the use of the body definition (routine 99 with 28, 0, VW_DEFINITION_BODY,
// 0). A format that works on fields rather than on calls implements
// DocumentEvents and is driven by a DecodingRenderer.
#ifndef MSGVIEW_RENDER_CALL_DECODER_H
#define MSGVIEW_RENDER_CALL_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "../renderer.h"
#include "message_value.h"
#include "utf16.h"

namespace msgview {

// What the decoder reports, in order. Every event has an empty default, so a
// new kind of event reaches only the formats that override it.
class DocumentEvents {
 public:
  virtual ~DocumentEvents() = default;

  // A field begins; label 0 stands for text before the first header.
  virtual void FieldBegin(uint32_t /*label*/) {}
  // One unit of a field's value: a character, '\t' for a tab, '\n' for a line
  // break inside the value (the break that ends the field is not part of it).
  virtual void FieldText(uint32_t /*code*/) {}
  // Units of a field's value in a row (count > 0): what FieldText of each in
  // turn would do, which is what it does unless a format writes them at once.
  virtual void FieldRun(const uint32_t *codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) FieldText(codes[i]);
  }
  virtual void FieldEnd() {}
  virtual void BodyBegin() {}
  // One unit of the body, as for FieldText.
  virtual void BodyText(uint32_t /*code*/) {}
  // Units of the body in a row (count > 0), as for FieldRun.
  virtual void BodyRun(const uint32_t *codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) BodyText(codes[i]);
  }
  // The document ends (once, at Finish); `hadBody` tells whether BodyBegin
  // came.
  virtual void DocumentEnd(bool /*hadBody*/) {}

  // The extended rendering. The answer words of the filter, as known by now:
  // before each field, before the body and before the end (all zero in a
  // classic document).
  virtual void Area(const VwExtendedArea & /*area*/) {}
  // A span of the current field's text begins or ends (routines 100, 101).
  virtual void SpanBegin(uint32_t /*kind*/, uint32_t /*value*/) {}
  virtual void SpanEnd(uint32_t /*kind*/) {}
  // An attachment's record (routine 102), after its field began.
  virtual void Attachment(const AttachmentRecord & /*record*/) {}
  // A stream the message stores that a converting host copies (routine 104),
  // between the header fields and the body.
  virtual void Part(const PartRecord & /*record*/) {}
  // What the format may read of the document (Renderer::SetDocumentAccess).
  virtual void SetDocumentAccess(DocumentAccess * /*access*/) {}
  // Damage found part-way, before DocumentEnd.
  virtual void DocumentError(std::string_view /*error*/) {}
  // How to render an embedded message, for a format that shows them.
  virtual void SetEmbeddedRender(const Renderer::EmbeddedRender & /*render*/) {}
  // The message value the decoder fills before each event reaches the
  // format (message_value.h), for a format that reads it: it calls
  // value->Collect() once it wants it. Valid for the format's life.
  virtual void SetMessage(MessageValue * /*value*/) {}
};

class CallDecoder {
 public:
  // The events go to `value` (while it collects), then to `events`.
  CallDecoder(DocumentEvents &events, MessageValue &value) : events_(events), value_(value) {}

  // Routine 1; inline, as the per-character path.
  void Char(uint32_t code) {
    afterLabel_ = false;
    if (mode_ == Mode::kBody) return Body(code);
    if (mode_ == Mode::kNone) {
      mode_ = Mode::kField;
      FieldBegin(0);
    }
    for (; pending_ > 0; --pending_) FieldText('\n');
    FieldText(code);
  }
  // Routine 1's units in a row (count > 0), no surrogate among them: what
  // Char of each in turn does.
  void Chars(const uint32_t *codes, std::size_t count) {
    afterLabel_ = false;
    if (mode_ == Mode::kBody) {
      lastBody_ = codes[count - 1];
      return events_.BodyRun(codes, count);
    }
    if (mode_ == Mode::kNone) {
      mode_ = Mode::kField;
      FieldBegin(0);
    }
    for (; pending_ > 0; --pending_) FieldText('\n');
    if (value_.collecting()) value_.Run(codes, count);
    events_.FieldRun(codes, count);
  }
  void Tab();
  void Label(uint32_t label);
  void Break(uint32_t kind);
  void Style(uint32_t a, uint32_t c);
  void SpanBegin(uint32_t kind, uint32_t value);
  void SpanEnd(uint32_t kind);
  void Attachment(const AttachmentRecord *record);
  void Part(const PartRecord *record) {
    if (record == nullptr) return;
    if (value_.collecting()) value_.Part(*record);
    events_.Part(*record);
  }
  // Ends the document; later calls of Finish do nothing.
  void Finish();

 private:
  enum class Mode { kNone, kField, kBody };

  void Body(uint32_t code) {
    lastBody_ = code;
    events_.BodyText(code);
  }
  void CloseField();
  // The field events, to the value first.
  void FieldBegin(uint32_t label) {
    if (value_.collecting()) value_.FieldBegin(label);
    events_.FieldBegin(label);
  }
  void FieldText(uint32_t code) {
    if (value_.collecting()) value_.Text(code);
    events_.FieldText(code);
  }

  DocumentEvents &events_;
  MessageValue &value_;
  Mode mode_ = Mode::kNone;
  // A break's meaning is known only at the next call, so line breaks wait
  // here until then.
  uint32_t pending_ = 0;
  uint32_t lastBody_ = '\n';  // a header in an empty body needs no line of its own
  bool afterLabel_ = false;
  bool finished_ = false;
};

// A renderer whose format consumes decoded events: the calls go to a
// CallDecoder, the events to the format. Routine 1 only adds its unit to the
// run (render/char_run.h); the run reaches the decoder, surrogates joined,
// before the next other call, so a format gets the text between two other
// calls as a few runs.
class DecodingRenderer final : public Renderer {
 public:
  using MakeFormat = std::unique_ptr<DocumentEvents> (*)(OutputBuffer &out,
                                                         const RenderOptions &options);
  DecodingRenderer(OutputSink &sink, const RenderOptions &options, MakeFormat make)
      : Renderer(sink),
        value_(attachments_),
        format_(make(out_, options)),
        decoder_(*format_, value_) {
    format_->SetMessage(&value_);
  }

  void Char(uint32_t ch) override {
    if (ch >= kFirstSurrogate || !run_.TryAdd(ch)) OtherUnit(ch);
  }
  void Tab(uint32_t) override {
    Join();
    decoder_.Tab();
  }
  void Label(uint32_t label) override {
    Join();
    format_->Area(Area());
    decoder_.Label(label);
  }
  void Break(uint32_t kind, uint32_t) override {
    Join();
    decoder_.Break(kind);
  }
  void Style(uint32_t a, uint32_t, uint32_t c, uint32_t) override {
    Join();
    format_->Area(Area());
    decoder_.Style(a, c);
  }
  void SpanBegin(uint32_t kind, uint32_t value) override {
    Join();
    decoder_.SpanBegin(kind, value);
  }
  void SpanEnd(uint32_t kind, uint32_t) override {
    Join();
    decoder_.SpanEnd(kind);
  }
  void Attachment(const AttachmentRecord *record) override {
    Join();
    decoder_.Attachment(record);
  }
  void Part(const PartRecord *record) override {
    Join();
    decoder_.Part(record);
  }
  void SetEmbeddedRender(const EmbeddedRender &render) override {
    format_->SetEmbeddedRender(render);
  }
  void SetDocumentAccess(DocumentAccess *access) override { format_->SetDocumentAccess(access); }

 protected:
  std::vector<int16_t> HandledRoutines() const override;
  void WriteEnd() override {
    Join();
    format_->Area(Area());
    decoder_.Finish();
  }
  void WriteError(std::string_view error) override {
    Join();
    format_->DocumentError(error);
  }
  VwRoutine RoutineFor(int16_t number) const override;
  // The run's units: the ones outside the surrogates pass to the decoder in
  // runs, surrogates through the joiner.
  void TakeRun(const uint32_t *units, std::size_t count) override;

 private:
  static constexpr uint32_t kFirstSurrogate = 0xD800;

  // Routine 1 without the virtual Char: a unit below the surrogates into the
  // run. Only a full run and the units from the surrogates up leave through
  // a call.
  static int32_t OnChar(uint32_t ch, VwWord user1, VwWord) {
    auto *self = static_cast<DecodingRenderer *>(FromUser(user1));
    if (ch < kFirstSurrogate && self->run_.TryAdd(ch)) [[likely]]
      return 0;
    self->OtherUnit(ch);
    return 0;
  }
  // A unit into a full run (handed on first), or one from the surrogates up,
  // which marks the run as one that may hold surrogates.
  [[gnu::noinline]] void OtherUnit(uint32_t ch) {
    if (!run_.TryAdd(ch)) {
      Settle();
      run_.TryAdd(ch);
    }
    if (Utf16Joiner::IsSurrogate(ch)) surrogates_ = true;
  }
  // A surrogate, or any unit after a high surrogate: through the joiner.
  [[gnu::noinline]] void JoinUnit(uint32_t unit);
  // Before any other call: the run, then a high surrogate left waiting is
  // lone.
  void Join() {
    Settle();
    joiner_.Flush([this](uint32_t code) { decoder_.Char(code); });
  }

  Utf16Joiner joiner_;
  // Whether a surrogate came since the run was last handed on; without one
  // (and no high surrogate waiting) the run goes to the decoder whole.
  bool surrogates_ = false;

  MessageValue value_;
  std::unique_ptr<DocumentEvents> format_;
  CallDecoder decoder_;
};

// The renderer of a DocumentEvents format constructed as
// Format(OutputBuffer &, const RenderOptions &).
template <typename Format>
std::unique_ptr<Renderer> MakeDecodingRenderer(const RenderOptions &options, OutputSink &out) {
  return std::make_unique<DecodingRenderer>(
      out, options,
      [](OutputBuffer &buffer, const RenderOptions &o) -> std::unique_ptr<DocumentEvents> {
        return std::make_unique<Format>(buffer, o);
      });
}

}  // namespace msgview

#endif  // MSGVIEW_RENDER_CALL_DECODER_H
