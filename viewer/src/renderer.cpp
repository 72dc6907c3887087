#include "renderer.h"

#include <cstdio>
#include <string_view>

namespace msgview {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

Renderer *Self(VwWord user1) { return reinterpret_cast<Renderer *>(user1); }

// One trampoline per routine number: the C signature the filter calls, turned
// into a call on the renderer that user1 names.
int32_t OnChar(uint32_t ch, VwWord user1, VwWord) {
  Self(user1)->Char(ch);
  return 0;
}
int32_t OnTab(uint32_t count, VwWord user1, VwWord) {
  Self(user1)->Tab(count);
  return 0;
}
int32_t OnLayout(const LayoutRecord *layout, VwWord user1, VwWord) {
  Self(user1)->Layout(layout);
  return 0;
}
int32_t OnBreak(uint32_t kind, uint32_t zero, VwWord user1, VwWord) {
  Self(user1)->Break(kind, zero);
  return Self(user1)->AnswerBreak(kind);
}
int32_t OnSectionStart(uint32_t a, uint32_t b, uint32_t c, VwWord user1, VwWord) {
  Self(user1)->SectionStart(a, b, c);
  return 0;
}
int32_t OnDefineBegin(uint32_t tag, uint32_t index, const DefinitionRecord *definition,
                      VwWord user1, VwWord) {
  Self(user1)->DefineBegin(tag, index, definition);
  return 0;
}
int32_t OnDefineEnd(uint32_t tag, uint32_t index, VwWord user1, VwWord) {
  Self(user1)->DefineEnd(tag, index);
  return 0;
}
int32_t OnSectionFormat(uint32_t format, VwWord user1, VwWord) {
  Self(user1)->SectionFormat(format);
  return 0;
}
int32_t OnLabel(uint32_t label, VwWord user1, VwWord) {
  Self(user1)->Label(label);
  return 0;
}
int32_t OnStyle(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord user1, VwWord) {
  Self(user1)->Style(a, b, c, d);
  return 0;
}

VwRoutine Trampoline(int16_t number) {
  switch (number) {
    case VW_SO_CHAR:
      return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnChar));
    case VW_SO_TAB:
      return reinterpret_cast<VwRoutine>(static_cast<SoTabFn>(OnTab));
    case VW_SO_LAYOUT:
      return reinterpret_cast<VwRoutine>(static_cast<SoLayoutFn>(OnLayout));
    case VW_SO_BREAK:
      return reinterpret_cast<VwRoutine>(static_cast<SoBreakFn>(OnBreak));
    case VW_SO_SECTION_START:
      return reinterpret_cast<VwRoutine>(static_cast<SoSectionStartFn>(OnSectionStart));
    case VW_SO_DEFINE_BEGIN:
      return reinterpret_cast<VwRoutine>(static_cast<SoDefineBeginFn>(OnDefineBegin));
    case VW_SO_DEFINE_END:
      return reinterpret_cast<VwRoutine>(static_cast<SoDefineEndFn>(OnDefineEnd));
    case VW_SO_SECTION_FORMAT:
      return reinterpret_cast<VwRoutine>(static_cast<SoSectionFormatFn>(OnSectionFormat));
    case VW_SO_LABEL:
      return reinterpret_cast<VwRoutine>(static_cast<SoLabelFn>(OnLabel));
    case VW_SO_STYLE:
      return reinterpret_cast<VwRoutine>(static_cast<SoStyleFn>(OnStyle));
    default:
      return nullptr;
  }
}

bool IsHeaderOpening(uint32_t a, uint32_t c) { return a == VW_STYLE_USE && c == 5; }

// ---------------------------------------------------------------- text

// Label text and ":", a tab, the characters, a newline per line break, and a
// final newline at each closing break unless the output already ends so.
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
  std::vector<int16_t> Numbers() const override { return {VW_SO_CHAR, VW_SO_TAB, VW_SO_LABEL}; }
  VwRoutine Routine(int16_t number) const override {
    if (number == VW_SO_CHAR) return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnText));
    return Renderer::Routine(number);
  }

 private:
  // Routine 1: straight into the buffer, without a virtual call. The common
  // case needs no stack frame; everything else (a full buffer, a character
  // outside 0x20..0x7F) leaves through one tail call.
  static int32_t OnText(uint32_t ch, VwWord user1, VwWord) {
    auto *self = static_cast<TextRenderer *>(Self(user1));
    if (ch - 0x20 < 0x60 && self->TryWriteByte(static_cast<char>(ch))) {
      self->last_ = static_cast<char>(ch);
      return 0;
    }
    return self->SlowText(ch);
  }
  [[gnu::noinline]] int32_t SlowText(uint32_t ch) {
    PutChar(ch);
    return 0;
  }
  // Text is written as it comes; only what would steer a terminal is
  // replaced.
  void PutChar(uint32_t ch) {
    if (ch >= 0x20 && ch < 0x80) {
      WriteByte(static_cast<char>(ch));
      last_ = static_cast<char>(ch);
      return;
    }
    PutOther(ch);
  }
  [[gnu::noinline]] void PutOther(uint32_t ch) {
    scratch_.clear();
    AppendUtf8(&scratch_, ch < 0x20 ? kReplacement : ch);
    Put(scratch_);
  }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    Write(bytes);
    last_ = bytes.back();
  }
  char last_ = '\0';
  std::string scratch_;
};

// ---------------------------------------------------------------- trace

// One line per call: the routine number and its own arguments in unsigned
// decimal; a record pointed to is written as its words in brackets.
class TraceRenderer final : public Renderer {
 public:
  using Renderer::Renderer;

  void Char(uint32_t ch) override { Line({VW_SO_CHAR, ch}); }
  void Tab(uint32_t count) override { Line({VW_SO_TAB, count}); }
  void Layout(const LayoutRecord *layout) override {
    if (layout == nullptr) return Line({VW_SO_LAYOUT}, "null");
    Line({VW_SO_LAYOUT}, Words({layout->word1, layout->word2, layout->word3, layout->width}));
  }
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

 protected:
  std::vector<int16_t> Numbers() const override {
    return {VW_SO_CHAR,           VW_SO_TAB,          VW_SO_LAYOUT,
            VW_SO_SECTION_START,  VW_SO_DEFINE_BEGIN, VW_SO_DEFINE_END,
            VW_SO_SECTION_FORMAT, VW_SO_LABEL,        VW_SO_STYLE};
  }

 private:
  static std::string Words(std::initializer_list<uint32_t> words) {
    std::string text = "[";
    for (uint32_t word : words) {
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
    if (!record.empty()) {
      line += ' ';
      line += record;
    }
    line += '\n';
    Write(line);
  }
};

// ---------------------------------------------------------------- fields

// Turns the call stream into fields and a body for the structured formats.
// A field runs from its header (routine 97) to the next header or to the body
// opening (a line break followed by routine 99 with 28, 0, 5, 0). Line breaks
// inside a value are kept as "\n"; the break that ends the field is not part
// of it. A break's meaning is known only at the next call, so breaks wait in
// `pending_` until then.
class FieldRenderer : public Renderer {
 public:
  using Renderer::Renderer;

  void Char(uint32_t ch) override { Text(ch); }
  void Tab(uint32_t) override {
    if (afterLabel_) {
      afterLabel_ = false;  // the tab of the field header
      return;
    }
    Text('\t');
  }
  void Label(uint32_t label) override {
    if (mode_ == Mode::kBody) {
      // Nothing follows the body in a single pass; after a restored position
      // the header shows as text so that nothing is lost.
      if (lastBody_ != '\n') Body('\n');
      for (char c : LabelText(label) + ":") Body(static_cast<unsigned char>(c));
      return;
    }
    CloseField();
    mode_ = Mode::kField;
    afterLabel_ = true;
    FieldStart(label);
  }
  void Break(uint32_t kind, uint32_t) override {
    if (kind != VW_BREAK_LINE) return;
    afterLabel_ = false;
    if (mode_ == Mode::kBody) {
      Body('\n');
    } else {
      ++pending_;
    }
  }
  void Style(uint32_t a, uint32_t, uint32_t c, uint32_t) override {
    if (!IsHeaderOpening(a, c) || mode_ == Mode::kBody) return;
    if (pending_ > 0) --pending_;  // the break of the body opening
    CloseField();
    mode_ = Mode::kBody;
    BodyStart();
  }

 protected:
  void Complete() override {
    if (finished_) return;
    finished_ = true;
    if (mode_ != Mode::kBody) CloseField();
    End(mode_ == Mode::kBody);
  }
  std::vector<int16_t> Numbers() const override {
    return {VW_SO_CHAR, VW_SO_TAB, VW_SO_LABEL, VW_SO_STYLE};
  }
  VwRoutine Routine(int16_t number) const override {
    if (number == VW_SO_CHAR) return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnText));
    return Renderer::Routine(number);
  }
  // Label 0 stands for text before the first header.
  virtual void FieldStart(uint32_t label) = 0;
  virtual void FieldChar(uint32_t code) = 0;
  virtual void FieldEnd() = 0;
  virtual void BodyStart() = 0;
  virtual void BodyChar(uint32_t code) = 0;
  virtual void End(bool hadBody) = 0;

 private:
  enum class Mode { kNone, kField, kBody };

  // Routine 1 without the virtual Char.
  static int32_t OnText(uint32_t ch, VwWord user1, VwWord) {
    static_cast<FieldRenderer *>(Self(user1))->Text(ch);
    return 0;
  }
  void Body(uint32_t code) {
    lastBody_ = code;
    BodyChar(code);
  }
  void Text(uint32_t code) {
    afterLabel_ = false;
    if (mode_ == Mode::kBody) return Body(code);
    if (mode_ == Mode::kNone) {
      mode_ = Mode::kField;
      FieldStart(0);
    }
    for (; pending_ > 0; --pending_) FieldChar('\n');
    FieldChar(code);
  }
  void CloseField() {
    if (mode_ != Mode::kField) {
      pending_ = 0;
      return;
    }
    // All but the last waiting break belong to the value.
    for (; pending_ > 1; --pending_) FieldChar('\n');
    pending_ = 0;
    FieldEnd();
  }

  Mode mode_ = Mode::kNone;
  uint32_t pending_ = 0;
  uint32_t lastBody_ = '\n';  // a header in an empty body needs no line of its own
  bool afterLabel_ = false;
  bool finished_ = false;
};

// ---------------------------------------------------------------- json

class JsonRenderer final : public FieldRenderer {
 public:
  JsonRenderer(OutputSink &out, const RenderOptions &options)
      : FieldRenderer(out), file_(options.displayName) {}

 protected:
  void FieldStart(uint32_t label) override {
    Begin();
    std::string text = fields_ == 0 ? "{\"id\": " : ", {\"id\": ";
    text += std::to_string(label);
    text += ", \"label\": ";
    text += JsonString(label == 0 ? std::string() : LabelText(label));
    text += ", \"value\": \"";
    Write(text);
    ++fields_;
  }
  void FieldChar(uint32_t code) override { Escaped(code); }
  void FieldEnd() override { Write("\"}"); }
  void BodyStart() override {
    Begin();
    Write("], \"body\": \"");
  }
  void BodyChar(uint32_t code) override { Escaped(code); }
  void End(bool hadBody) override {
    if (!hadBody) BodyStart();
    Write("\"}\n");
  }

 private:
  void Begin() {
    if (begun_) return;
    begun_ = true;
    Write("{\"file\": " + JsonString(file_) + ", \"fields\": [");
  }
  void Escaped(uint32_t code) {
    if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\') {
      return WriteByte(static_cast<char>(code));
    }
    scratch_.clear();
    AppendJsonEscaped(&scratch_, code);
    Write(scratch_);
  }

  std::string file_;
  std::string scratch_;
  bool begun_ = false;
  std::size_t fields_ = 0;
};

// ---------------------------------------------------------------- html

constexpr std::string_view kStyle =
    "body{font:15px/1.45 sans-serif;margin:2em;color:#1d1d1d;background:#fff}\n"
    "table.fields{border-collapse:collapse;margin:0 0 1.5em}\n"
    "table.fields th{text-align:left;vertical-align:top;padding:.2em 1.2em .2em 0;"
    "color:#555;font-weight:600;white-space:nowrap}\n"
    "table.fields td{padding:.2em 0;white-space:pre-wrap}\n"
    "div.body{white-space:pre-wrap;border-top:1px solid #ccc;padding-top:1em}\n";

// Holds the header fields back until the body opens (the title, which comes
// first, is the subject), then streams the body. A header beyond kHeadLimit
// bytes is written out early, titled with what is known by then.
class HtmlRenderer final : public FieldRenderer {
 public:
  HtmlRenderer(OutputSink &out, const RenderOptions &options) : FieldRenderer(out) {
    const std::string &name = options.displayName;
    const std::size_t slash = name.find_last_of('/');
    fileName_ = slash == std::string::npos ? name : name.substr(slash + 1);
    if (fileName_.empty()) fileName_ = "message";
  }

 protected:
  void FieldStart(uint32_t label) override {
    if (!tableOpen_) {
      tableOpen_ = true;
      rows_ += "<table class=\"fields\">\n";
    }
    rows_ += "<tr><th>";
    rows_ += label == 0 ? std::string() : HtmlText(LabelText(label));
    rows_ += "</th><td>";
    inSubject_ = label == VW_LABEL_SUBJECT && !subjectSeen_;
    subjectSeen_ = subjectSeen_ || inSubject_;
  }
  void FieldChar(uint32_t code) override {
    if (inSubject_) {
      AppendHtmlEscaped(&subject_, code == '\n' || code == '\t' ? ' ' : code);
    }
    AppendHtmlEscaped(&rows_, code);
    if (headWritten_) {
      Write(rows_);
      rows_.clear();
    } else if (rows_.size() > kHeadLimit) {
      WriteHead();
    }
  }
  void FieldEnd() override {
    inSubject_ = false;
    rows_ += "</td></tr>\n";
    if (headWritten_) Flush();
  }
  void BodyStart() override {
    WriteHead();
    CloseTable();
    Write("<div class=\"body\">");
  }
  void BodyChar(uint32_t code) override {
    if (code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"' &&
        code != '\'') {
      return WriteByte(static_cast<char>(code));
    }
    scratch_.clear();
    AppendHtmlEscaped(&scratch_, code);
    Write(scratch_);
  }
  void End(bool hadBody) override {
    if (hadBody) {
      Write("</div>\n");
    } else {
      WriteHead();
      CloseTable();
    }
    Write("</body>\n</html>\n");
  }

 private:
  static constexpr std::size_t kHeadLimit = 1 << 20;

  void WriteHead() {
    if (!headWritten_) {
      headWritten_ = true;
      // Whitespace-only subjects make no title.
      const bool useSubject = subject_.find_first_not_of(' ') != std::string::npos;
      std::string head =
          "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
      head += useSubject ? subject_ : HtmlText(fileName_);
      head += "</title>\n<style>\n";
      head += kStyle;
      head += "</style>\n</head>\n<body>\n";
      Write(head);
    }
    Flush();
  }
  void CloseTable() {
    Flush();
    if (tableOpen_ && !closedTable_) {
      closedTable_ = true;
      Write("</table>\n");
    }
  }
  void Flush() {
    if (!rows_.empty()) {
      Write(rows_);
      rows_.clear();
    }
  }

  std::string fileName_;
  std::string scratch_;
  std::string rows_;
  std::string subject_;
  bool inSubject_ = false;
  bool subjectSeen_ = false;
  bool headWritten_ = false;
  bool tableOpen_ = false;
  bool closedTable_ = false;
};

}  // namespace

void Renderer::Register(const FilterRtns &rtns, FilterProc *proc) {
  std::vector<int16_t> numbers = Numbers();
  numbers.push_back(VW_SO_BREAK);
#if defined(__wasm__)
  // A WebAssembly call through a pointer checks the callee's signature, so
  // the filter's argument-less NoOpRoutine cannot stand in for a routine the
  // renderer leaves alone: there every routine the filter calls gets its
  // typed trampoline, whose virtual call does nothing unless overridden.
  numbers = {VW_SO_CHAR,          VW_SO_TAB,          VW_SO_LAYOUT,     VW_SO_BREAK,
             VW_SO_SECTION_START, VW_SO_DEFINE_BEGIN, VW_SO_DEFINE_END, VW_SO_SECTION_FORMAT,
             VW_SO_LABEL,         VW_SO_STYLE};
#endif
  for (int16_t number : numbers) rtns.setSoRtn(number, Routine(number), proc);
  rtns.setUser(reinterpret_cast<VwWord>(this), 0, proc);
}

VwRoutine Renderer::Routine(int16_t number) const { return Trampoline(number); }

void Renderer::Drain() {
  out_.Write(std::string_view(buffer_, used_));
  used_ = 0;
}

int32_t Renderer::AnswerBreak(uint32_t kind) {
  if (!answer_) return kind == VW_BREAK_LINE ? 0 : 1;
  Flush();
  return answer_(kind);
}

std::unique_ptr<Renderer> MakeRenderer(Format format, const RenderOptions &options,
                                       OutputSink &out) {
  switch (format) {
    case Format::kText:
      return std::make_unique<TextRenderer>(out);
    case Format::kHtml:
      return std::make_unique<HtmlRenderer>(out, options);
    case Format::kJson:
      return std::make_unique<JsonRenderer>(out, options);
    case Format::kTrace:
      return std::make_unique<TraceRenderer>(out);
  }
  return nullptr;
}

void AppendUtf8(std::string *out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
    return;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  char bytes[4];
  std::size_t n = 0;
  if (code < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  out->append(bytes, n);
}

void AppendHtmlEscaped(std::string *out, uint32_t code) {
  switch (code) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\'':
      *out += "&#39;";
      return;
    case '\n':
    case '\t':
      *out += static_cast<char>(code);
      return;
    default:
      break;
  }
  // Control characters are not allowed in HTML text, not even as references:
  // show the C0 ones and DEL as their control pictures, the rest as U+FFFD.
  if (code < 0x20) return AppendUtf8(out, 0x2400 + code);
  if (code == 0x7F) return AppendUtf8(out, 0x2421);
  if ((code >= 0x80 && code <= 0x9F) || (code & 0xFFFE) == 0xFFFE ||
      (code >= 0xFDD0 && code <= 0xFDEF)) {
    return AppendUtf8(out, kReplacement);
  }
  AppendUtf8(out, code);
}

void AppendJsonEscaped(std::string *out, uint32_t code) {
  switch (code) {
    case '"':
      *out += "\\\"";
      return;
    case '\\':
      *out += "\\\\";
      return;
    case '\n':
      *out += "\\n";
      return;
    case '\t':
      *out += "\\t";
      return;
    case '\r':
      *out += "\\r";
      return;
    default:
      break;
  }
  if (code >= 0x20 && code < 0x7F) {
    *out += static_cast<char>(code);
    return;
  }
  // Everything else as \u escapes, so that the output is plain ASCII.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  char unit[8];
  if (code > 0xFFFF) {
    const uint32_t v = code - 0x10000;
    std::snprintf(unit, sizeof unit, "\\u%04x", 0xD800 + (v >> 10));
    *out += unit;
    std::snprintf(unit, sizeof unit, "\\u%04x", 0xDC00 + (v & 0x3FF));
    *out += unit;
    return;
  }
  std::snprintf(unit, sizeof unit, "\\u%04x", code);
  *out += unit;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to
// 4) with its code point in *code, or 0 when it is not one: a stray or
// missing continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF, or a sequence cut short by the end of the text.
std::size_t DecodeUtf8(std::string_view text, uint32_t *code) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t length = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value & 0xFFFFF800u) == 0xD800) return 0;
  *code = value;
  return length;
}

template <typename Escape>
std::string EscapeBytes(std::string_view text, Escape escape) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const std::size_t length = DecodeUtf8(text.substr(i), &code);
    if (length == 0) {
      escape(&out, static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      escape(&out, code);
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
  return "\"" + EscapeBytes(text, AppendJsonEscaped) + "\"";
}

std::string HtmlText(std::string_view text) { return EscapeBytes(text, AppendHtmlEscaped); }

}  // namespace msgview
