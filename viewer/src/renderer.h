// The output routines of the host: one renderer per output format, each a set
// of routines registered by number, with the renderer itself as user1.
#ifndef MSGVIEW_RENDERER_H
#define MSGVIEW_RENDERER_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "msgfilter/entry.h"
#include "msgview/viewer.h"

namespace msgview {

class Renderer {
 public:
  using BreakAnswer = std::function<int32_t(uint32_t kind)>;

  explicit Renderer(OutputSink &out) : out_(out) {}
  virtual ~Renderer() = default;
  Renderer(const Renderer &) = delete;
  Renderer &operator=(const Renderer &) = delete;

  // Registers the renderer's routines on `proc` (call after localUp) and sets
  // the user words: user1 is this renderer, user2 is 0.
  void Register(const FilterRtns &rtns, FilterProc *proc);

  // Decides the answers of routine 5. The default answers kind 1 with 0 and
  // kind 2 with 1, so one VwStreamRead renders the whole message. A caller's
  // answer sees all output up to the break in the sink.
  void SetBreakAnswer(BreakAnswer answer) { answer_ = std::move(answer); }
  int32_t AnswerBreak(uint32_t kind);

  // Completes the output and flushes it; called once, after the last read.
  void Finish() {
    Complete();
    Flush();
  }

  // Hands what the renderer has buffered to the sink. The session calls it
  // when an entry point returns and before a caller's break answer, so that
  // the sink never lags behind a call that has returned.
  void Flush() {
    if (used_ != 0) Drain();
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

 protected:
  // The routine numbers this renderer handles; routine 5 is always added.
  virtual std::vector<int16_t> Numbers() const = 0;
  // What a format writes at the end (Finish).
  virtual void Complete() {}
  // The routine registered for `number`; by default the one that turns the
  // call into the virtual call of the same name.
  virtual VwRoutine Routine(int16_t number) const;

  // Output goes through a buffer of kBufferSize bytes.
  void Write(std::string_view bytes) {
    if (bytes.size() > kBufferSize - used_) {
      Flush();
      if (bytes.size() >= kBufferSize) return out_.Write(bytes);
    }
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void WriteByte(char byte) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = byte;
  }
  // The per-character fast path: false, writing nothing, when the buffer is
  // full (the caller's slow path flushes it).
  bool TryWriteByte(char byte) {
    if (used_ == kBufferSize) return false;
    buffer_[used_++] = byte;
    return true;
  }

 private:
  static constexpr std::size_t kBufferSize = 8192;

  // Out of line, so that the per-character paths stay small.
  void Drain();

  OutputSink &out_;
  BreakAnswer answer_;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

std::unique_ptr<Renderer> MakeRenderer(Format format, const RenderOptions &options,
                                       OutputSink &out);

// Escaping, shared with the tests. Code points come from routine 1.
void AppendUtf8(std::string *out, uint32_t code);
void AppendHtmlEscaped(std::string *out, uint32_t code);
void AppendJsonEscaped(std::string *out, uint32_t code);
// Bytes of `text` as UTF-8 where valid, else Latin-1, escaped for json.
std::string JsonString(std::string_view text);
std::string HtmlText(std::string_view text);

}  // namespace msgview

#endif  // MSGVIEW_RENDERER_H
