// The text format: label text and ":", a tab, the characters, a newline per
// line break, and a final newline at each closing break unless the output
// already ends so. It transcribes the calls as they come (a break that ends a
// field is a newline like any other), so it takes the calls themselves, not
// the decoded fields. A message whose body is stored only as RTF gets that
// body's text after its header (body/shown_body.h).
#include <string>

#include "body/shown_body.h"
#include "render/document_access.h"

#include "escape.h"
#include "formats.h"
#include "utf16.h"

namespace msgview {
namespace {

class TextRenderer final : public Renderer {
 public:
  using Renderer::Renderer;

  void Char(uint32_t ch) override { Unit(ch); }
  void Tab(uint32_t) override { Put("\t"); }
  void Label(uint32_t label) override { Put(LabelText(label) + ":"); }
  void SetDocumentAccess(DocumentAccess *access) override { access_ = access; }
  void Part(const PartRecord *record) override {
    if (record != nullptr) bodies_.Add(*record);
  }
  void Style(uint32_t a, uint32_t, uint32_t c, uint32_t) override {
    if (a == VW_STYLE_USE && c == VW_DEFINITION_BODY) hadBody_ = true;
  }
  void SpanBegin(uint32_t, uint32_t) override { Join(); }
  void SpanEnd(uint32_t, uint32_t) override { Join(); }
  void Break(uint32_t kind, uint32_t) override {
    Join();
    if (kind == VW_BREAK_LINE) {
      Put("\n");
    } else if (kind == VW_BREAK_PASS && last_ != '\n' && last_ != '\0') {
      Put("\n");
    }
  }

 protected:
  // Damage found part-way: a last line of its own, in the host's voice.
  void WriteError(std::string_view error) override {
    Join();
    if (last_ != '\n' && last_ != '\0') Put("\n");
    Put("msgview: " + std::string(error) + "\n");
  }
  void WriteEnd() override {
    Join();
    if (hadBody_ || access_ == nullptr || bodies_.parts().empty() || access_->Damaged()) return;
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
    if (TextEscape::IsPlain(ch) && !self->attachments().TakesUnits() && self->joiner_.Passes(ch) &&
        self->out_.TryWriteByte(static_cast<char>(ch))) {
      self->last_ = static_cast<char>(ch);
      return 0;
    }
    return self->SlowChar(ch);
  }
  [[gnu::noinline]] int32_t SlowChar(uint32_t ch) {
    attachments().Unit(ch);
    Unit(ch);
    return 0;
  }
  // A code unit: surrogates are joined into their character.
  void Unit(uint32_t unit) {
    if (joiner_.Passes(unit)) return PutChar(unit);
    joiner_.Unit(unit, [this](uint32_t code) { PutChar(code); });
  }
  void Join() {
    joiner_.Flush([this](uint32_t code) { PutChar(code); });
  }
  void PutChar(uint32_t ch) { last_ = WriteEscaped<TextEscape>(out_, scratch_, ch); }
  void Put(std::string_view bytes) {
    Join();
    if (bytes.empty()) return;
    out_.Write(bytes);
    last_ = bytes.back();
  }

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
  bool hadBody_ = false;
  char last_ = '\0';
  std::string scratch_;
  Utf16Joiner joiner_;
};

}  // namespace

std::unique_ptr<Renderer> MakeTextRenderer(const RenderOptions &, OutputSink &out) {
  return std::make_unique<TextRenderer>(out);
}

}  // namespace msgview
