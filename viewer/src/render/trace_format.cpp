// The trace format: one line per call, the routine number and its own
// arguments in unsigned decimal; a record pointed to is written as its words
// in brackets. It shows the calls themselves, so it takes them undecoded.
#include <initializer_list>
#include <string>

#include "formats.h"

namespace msgview {
namespace {

// Turns each call it overrides into one finished line through Line, with records and paths first
// made into text by Words and Path. It keeps no state between calls, so the two halves of a
// surrogate pair show as two lines, each with its own number.
class TraceRenderer final : public Renderer {
 public:
  using Renderer::Renderer;

  void Char(uint32_t ch) override { Line({VW_SO_CHAR, ch}); }
  void Tab(uint32_t count) override { Line({VW_SO_TAB, count}); }
  void Layout(const LayoutRecord *layout) override {
    // A null record is shown as the word null, which keeps the call visible in the trace and
    // avoids reading through the pointer.
    if (layout == nullptr) return Line({VW_SO_LAYOUT}, "null");
    Line({VW_SO_LAYOUT}, Words({layout->word1, layout->word2, layout->word3, layout->width}));
  }
  // As routine 5, a break of kind 2 gives the line "5 2 0".
  void Break(uint32_t kind, uint32_t zero) override { Line({VW_SO_BREAK, kind, zero}); }
  void SectionStart(uint32_t a, uint32_t b, uint32_t c) override {
    Line({VW_SO_SECTION_START, a, b, c});
  }
  void DefineBegin(uint32_t tag, uint32_t index, const DefinitionRecord *d) override {
    if (d == nullptr) return Line({VW_SO_DEFINE_BEGIN, tag, index}, "null");
    Line({VW_SO_DEFINE_BEGIN, tag, index},
         Words({d->size, d->index, d->word3, d->word4, d->word5, d->word6, d->word7}));
  }
  void DefineEnd(uint32_t tag, uint32_t index) override { Line({VW_SO_DEFINE_END, tag, index}); }
  void SectionFormat(uint32_t format) override { Line({VW_SO_SECTION_FORMAT, format}); }
  void Label(uint32_t label) override { Line({VW_SO_LABEL, label}); }
  void Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
    Line({VW_SO_STYLE, a, b, c, d});
  }
  // The extended rendering's calls (registered only for it).
  void SpanBegin(uint32_t kind, uint32_t value) override { Line({VW_SO_SPAN_BEGIN, kind, value}); }
  void SpanEnd(uint32_t kind, uint32_t zero) override { Line({VW_SO_SPAN_END, kind, zero}); }
  void Attachment(const AttachmentRecord *r) override {
    if (r == nullptr) return Line({VW_SO_ATTACHMENT}, "null");
    std::string record = Words({r->size, r->index, r->method, r->flags, r->dataSize, r->reserved});
    // The quotes keep an empty path visible as "" and mark where a path with spaces ends.
    record += " \"" + Path(r->storage) + "\" \"" + Path(r->data) + "\"";
    Line({VW_SO_ATTACHMENT}, record);
  }
  void Notice(uint32_t kind, uint32_t index) override { Line({VW_SO_NOTICE, kind, index}); }

 protected:
  // The break and the extended routines are not listed because Register adds them itself.
  std::vector<int16_t> HandledRoutines() const override {
    return {VW_SO_CHAR,           VW_SO_TAB,          VW_SO_LAYOUT,
            VW_SO_SECTION_START,  VW_SO_DEFINE_BEGIN, VW_SO_DEFINE_END,
            VW_SO_SECTION_FORMAT, VW_SO_LABEL,        VW_SO_STYLE};
  }

 private:
  // A record's path, to its zero or its room; a byte outside printable ASCII
  // (or a quote) as \xHH.
  static std::string Path(const char *path) {
    std::string text;
    // The bound is tested before the byte is read, so a path that fills its room without a zero
    // ends there.
    for (std::size_t i = 0; i < VW_ATTACH_PATH_SIZE && path[i] != '\0'; ++i) {
      // Plain char may be signed; without the cast a byte of 0x80 or more could turn negative and
      // index outside kHex below.
      const auto byte = static_cast<unsigned char>(path[i]);
      // The backslash is escaped too, so a backslash in the output always begins an escape.
      if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
        text += static_cast<char>(byte);
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        // The high half comes first: 0xE9 gives digits 0xE and 0x9, written \xE9.
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
      }
    }
    return text;
  }
  static std::string Words(std::initializer_list<uint32_t> words) {
    std::string text = "[";
    for (uint32_t word : words) {
      // The text starts as "[", so a size above 1 means a word is already there; 3 and 0 give "[3
      // 0]".
      if (text.size() > 1) text += ' ';
      text += std::to_string(word);
    }
    return text + "]";
  }
  void Line(std::initializer_list<uint32_t> words, std::string_view record = {}) {
    std::string line;
    for (uint32_t word : words) {
      if (!line.empty()) line += ' ';
      line += std::to_string(word);
    }
    // An empty record means the call has none, and then no space is left at the end of the line.
    if (!record.empty()) {
      line += ' ';
      line += record;
    }
    line += '\n';
    out_.Write(line);
  }
};

}  // namespace

std::unique_ptr<Renderer> MakeTraceRenderer(const RenderOptions &, OutputSink &out) {
  return std::make_unique<TraceRenderer>(out);
}

}  // namespace msgview
