// The output routines of the host: a renderer is the set of routines that one
// output format registers by number, with the renderer itself as user1. The
// formats live in render/, one unit each; the table that names them is
// render/formats.cpp.
#ifndef MSGVIEW_RENDERER_H
#define MSGVIEW_RENDERER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/attachment_entries.h"
#include "msgfilter/entry.h"
#include "msgfilter/extended.h"
#include "msgview/viewer.h"
#include "render/char_run.h"
#include "render/document_access.h"
#include "render/escape.h"
#include "render/output_buffer.h"

namespace msgview {

class Renderer {
 public:
  using BreakAnswer = std::function<int32_t(uint32_t kind)>;

  explicit Renderer(OutputSink &sink) : out_(sink) {}
  virtual ~Renderer() = default;
  Renderer(const Renderer &) = delete;
  Renderer &operator=(const Renderer &) = delete;

  // Where the notices of an extended document go (one call each), whatever
  // the format.
  using NoticeSink = std::function<void(uint32_t kind, uint32_t index)>;

  // Registers the renderer's routines on `proc` (call after localUp) and sets
  // the user words: user1 is this renderer, user2 is 0. With `extended`, the
  // routines of the extended rendering (100 to 104) too.
  void Register(const FilterRtns &rtns, FilterProc *proc, bool extended = false);
  void SetNoticeSink(NoticeSink sink) { notices_ = std::move(sink); }
  // Renders an embedded message (an attachment of method 5 whose storage
  // opened) as a json object; nullopt when it cannot. Only the formats that
  // show embedded messages as documents of their own keep it.
  using EmbeddedRender = std::function<std::optional<std::string>(const AttachmentRecord &)>;
  virtual void SetEmbeddedRender(const EmbeddedRender & /*render*/) {}
  // What the format may read of the document beside the calls (the streams
  // the filter names); the session's, valid for the renderer's life. Only
  // the formats that copy stored parts keep it.
  virtual void SetDocumentAccess(DocumentAccess * /*access*/) {}
  bool extended() const { return extended_; }
  // The answer words of the extended rendering, as the filter wrote them by
  // now (all zero for a classic document).
  VwExtendedArea Area() const;

  // Decides the answers of routine 5. The default answers kind 1 with 0 and
  // kind 2 with 1, so one VwStreamRead renders the whole message. A caller's
  // answer sees all output up to the break in the sink.
  void SetBreakAnswer(BreakAnswer answer) { answer_ = std::move(answer); }
  int32_t AnswerBreak(uint32_t kind);

  // Completes the output and flushes it; called once, after the last read.
  void Finish() {
    Settle();
    WriteEnd();
    Flush();
  }
  // The same for a document whose damage was found part-way: the format says
  // so with what it rendered (`error` is as RenderMessage gives it).
  void FinishWithError(std::string_view error) {
    Settle();
    WriteError(error);
    WriteEnd();
    Flush();
  }

  // Hands what the renderer has buffered to the sink. The session calls it
  // when an entry point returns and before a caller's break answer, so that
  // the sink never lags behind a call that has returned.
  void Flush() {
    Settle();
    out_.Flush();
  }

  // Renders the characters waiting in the run (see render/char_run.h). Every
  // trampoline but routine 1's calls it before its own call, so the format
  // and the attachments see the characters before the call that follows them.
  void Settle() {
    if (!run_.empty()) DeliverRun();
  }

  // The calls, as the filter makes them (own arguments only).
  virtual void Char(uint32_t /*ch*/) {}
  virtual void Tab(uint32_t /*count*/) {}
  virtual void Layout(const LayoutRecord * /*layout*/) {}
  virtual void Break(uint32_t /*kind*/, uint32_t /*zero*/) {}
  virtual void SectionStart(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
  virtual void DefineBegin(uint32_t /*tag*/, uint32_t /*index*/,
                           const DefinitionRecord * /*definition*/) {}
  virtual void DefineEnd(uint32_t /*tag*/, uint32_t /*index*/) {}
  virtual void SectionFormat(uint32_t /*format*/) {}
  virtual void Label(uint32_t /*label*/) {}
  virtual void Style(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/) {}
  // The extended rendering's calls.
  virtual void SpanBegin(uint32_t /*kind*/, uint32_t /*value*/) {}
  virtual void SpanEnd(uint32_t /*kind*/, uint32_t /*zero*/) {}
  virtual void Attachment(const AttachmentRecord * /*record*/) {}
  virtual void Notice(uint32_t /*kind*/, uint32_t /*index*/) {}
  virtual void Part(const PartRecord * /*record*/) {}
  // Routine 105, made only for a format that asks for the property dump.
  virtual void Property(const PropertyRecord * /*record*/) {}
  // The request flags the format adds to the extended rendering's
  // (VW_EXTENDED_PROPERTIES: the property dump in place of the fields).
  virtual uint32_t RequestFlags() const { return 0; }
  // Routine 103: the attachment entries, the format's Notice, then the
  // notice sink.
  void NoticeCall(uint32_t kind, uint32_t index) {
    attachments_.Notice(kind, index);
    Notice(kind, index);
    if (notices_) notices_(kind, index);
  }

  // The attachments announced so far, whatever the format shows of them:
  // the trampolines of routines 1, 100, 101, 102, 103 and 104 feed it, and that
  // of the labels where the format takes them.
  AttachmentEntries &attachments() { return attachments_; }
  const AttachmentEntries &attachments() const { return attachments_; }

  // The renderer that a routine's user1 names.
  static Renderer *FromUser(VwWord user1) { return reinterpret_cast<Renderer *>(user1); }

 protected:
  // The routine numbers this renderer handles; routine 5 is always added.
  virtual std::vector<int16_t> HandledRoutines() const = 0;
  // What a format writes at the end (Finish).
  virtual void WriteEnd() {}
  // What a format writes for a damage found part-way, before WriteEnd.
  virtual void WriteError(std::string_view /*error*/) {}
  // The routine registered for `number`; by default the trampoline that
  // turns the call into the virtual call of the same name.
  virtual VwRoutine RoutineFor(int16_t number) const;
  // The characters of the run, in order (Settle). By default each is a
  // virtual Char.
  virtual void TakeRun(const uint32_t *units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Char(units[i]);
  }

  OutputBuffer out_;
  AttachmentEntries attachments_;
  // Filled only by the formats whose routine 1 takes its characters in runs.
  CharRun run_;

 private:
  [[gnu::noinline]] void DeliverRun();

  BreakAnswer answer_;
  NoticeSink notices_;
  const FilterProc *proc_ = nullptr;
  bool extended_ = false;
};

// The renderer of `format`, writing into `out` (see render/formats.cpp).
std::unique_ptr<Renderer> MakeRenderer(Format format, const RenderOptions &options,
                                       OutputSink &out);

}  // namespace msgview

#endif  // MSGVIEW_RENDERER_H
