// The text format: label text and ":", a tab, the characters, a newline per
// line break, and a final newline at each closing break unless the output
// already ends so. It transcribes the calls as they come (a break that ends a
// field is a newline like any other), so it takes the calls themselves, not
// the decoded fields.
#include <string>

#include "escape.h"
#include "formats.h"

namespace msgview {
namespace {

class TextRenderer final : public Renderer {
 public:
  using Renderer::Renderer;

  void Char(uint32_t ch) override { PutChar(ch); }
  void Tab(uint32_t) override { Put("\t"); }
  void Label(uint32_t label) override { Put(LabelText(label) + ":"); }
  void Break(uint32_t kind, uint32_t) override {
    if (kind == VW_BREAK_LINE) {
      Put("\n");
    } else if (kind == VW_BREAK_PASS && last_ != '\n' && last_ != '\0') {
      Put("\n");
    }
  }

 protected:
  std::vector<int16_t> HandledRoutines() const override {
    return {VW_SO_CHAR, VW_SO_TAB, VW_SO_LABEL};
  }
  VwRoutine RoutineFor(int16_t number) const override {
    if (number == VW_SO_CHAR) return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnChar));
    return Renderer::RoutineFor(number);
  }

 private:
  // Routine 1: straight into the buffer, without a virtual call. The common
  // case needs no stack frame; everything else (a full buffer, a character
  // that is not plain) leaves through one tail call.
  static int32_t OnChar(uint32_t ch, VwWord user1, VwWord) {
    auto *self = static_cast<TextRenderer *>(FromUser(user1));
    if (TextEscape::IsPlain(ch) && self->out_.TryWriteByte(static_cast<char>(ch))) {
      self->last_ = static_cast<char>(ch);
      return 0;
    }
    return self->SlowChar(ch);
  }
  [[gnu::noinline]] int32_t SlowChar(uint32_t ch) {
    PutChar(ch);
    return 0;
  }
  void PutChar(uint32_t ch) { last_ = WriteEscaped<TextEscape>(out_, scratch_, ch); }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    out_.Write(bytes);
    last_ = bytes.back();
  }

  char last_ = '\0';
  std::string scratch_;
};

}  // namespace

std::unique_ptr<Renderer> MakeTextRenderer(const RenderOptions &, OutputSink &out) {
  return std::make_unique<TextRenderer>(out);
}

}  // namespace msgview
