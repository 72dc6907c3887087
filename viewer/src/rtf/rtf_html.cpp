/*
 * Converts ordinary RTF to an HTML fragment, a whole HTML document or plain text in one pass. The
 * Interpreter base hands tokens to Converter's hooks, which change the top group's State or
 * collect data for its destination. HTML elements open late: formatting words only record what is
 * wanted, and EnsureContent compares that with what is open once there is something to write.
 * Markup goes straight to out_.text while characters go through writer_, so writer_ has to be
 * flushed before markup is appended.
 */
#include "rtf_html.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter.h"
#include "keywords.h"
#include "text_writer.h"
#include "tokenizer.h"

namespace msgview::rtf {
namespace {

// Entries past this many are dropped, and HasColor then treats their indexes as no colour.
constexpr std::size_t kMaxColors = 4096;
// Tested when WriterHere hands out the writer, so the last run of text may carry the buffer past
// the limit; the same holds for kMaxListText.
constexpr std::size_t kMaxInstruction = 8192;
constexpr std::size_t kMaxListText = 64;
constexpr std::int32_t kDefaultSize = 24;  // half-points
// An inch is 1440 twips and 96 CSS pixels: 1440 / 96 = 15.
constexpr int kTwipsPerPixel = 15;

// Where a group's characters go. Text itself takes those of kColorTable and kPicture; kSkip,
// kFontTable, kNumbering and kObject get no writer from WriterHere.
enum class Dest : std::uint8_t {
  kNormal,
  kSkip,
  kFontTable,
  kColorTable,
  kFieldInstruction,
  kPicture,
  kListText,
  kNumbering,
  kObject,
};

// The character properties that turn into HTML tags. EnsureInline keeps the open tags as long as
// two of these compare equal, so a new property that changes the markup has to be a member here.
struct Format {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  std::int8_t script = 0;  // 1 superscript, -1 subscript
  std::int32_t size = kDefaultSize;
  std::int32_t color = 0;
  std::int32_t highlight = 0;
  bool operator==(const Format &) const = default;
};

// The properties read and set through groups_.top(). The list properties and the open elements
// live in Converter instead, so they outlast the group that set them.
struct State {
  Dest dest = Dest::kNormal;
  Format format;
  std::uint16_t uc = 1;
  bool in_table = false;
  bool hidden = false;  // \v: text not shown
  std::int32_t font = -1;
  std::uint32_t link = 0;  // the serial of the field whose result this is
};

// The words that set a property of the group's characters, one row a word:
// what waits is written in the old format first.
using Setter = void (*)(State &, const Token &);

struct FormatRow {
  Kw kind;
  Setter set;
};

// A switch word turns its property on with no parameter or a non-zero one: \b and \b1 set bold,
// \b0 clears it.
bool On(const Token &token) { return !token.has_param || token.param != 0; }
std::int32_t Index(const Token &token) { return token.param < 0 ? 0 : token.param; }

constexpr FormatRow kFormatRows[] = {
    {Kw::kFont, [](State &s, const Token &t) { s.font = t.param; }},
    {Kw::kPlain,
     [](State &s, const Token &) {
       s.format = Format{};
       s.font = -1;
     }},
    {Kw::kBold, [](State &s, const Token &t) { s.format.bold = On(t); }},
    {Kw::kItalic, [](State &s, const Token &t) { s.format.italic = On(t); }},
    {Kw::kUnderline, [](State &s, const Token &t) { s.format.underline = On(t); }},
    {Kw::kUnderlineNone, [](State &s, const Token &) { s.format.underline = false; }},
    {Kw::kStrike, [](State &s, const Token &t) { s.format.strike = On(t); }},
    {Kw::kHidden, [](State &s, const Token &t) { s.hidden = On(t); }},
    {Kw::kHighlight, [](State &s, const Token &t) { s.format.highlight = Index(t); }},
    {Kw::kSuperscript, [](State &s, const Token &t) { s.format.script = On(t) ? 1 : 0; }},
    {Kw::kSubscript, [](State &s, const Token &t) { s.format.script = On(t) ? -1 : 0; }},
    {Kw::kNoSuperSub, [](State &s, const Token &) { s.format.script = 0; }},
    {Kw::kFontSize,
     [](State &s, const Token &t) {
       // A size that is missing, zero, negative or above 3276 falls back to the default and is not
       // clamped: \fs4000 reads as 24, which is 12pt.
       s.format.size = t.has_param && t.param > 0 && t.param <= 3276 ? t.param : kDefaultSize;
     }},
    {Kw::kColor, [](State &s, const Token &t) { s.format.color = Index(t); }},
    {Kw::kInTable, [](State &s, const Token &) { s.in_table = true; }},
};

// kFormatRows by kind, for a lookup in O(1).
constexpr auto kFormatSetters = [] {
  // Kinds without a row keep a null setter, which is how Word knows to go on to its switch.
  std::array<Setter, kKwCount> setters{};
  for (const FormatRow &row : kFormatRows) setters[static_cast<std::size_t>(row.kind)] = row.set;
  return setters;
}();

enum class ListKind : std::uint8_t { kNone, kBullet, kNumber };

// An open field. A State refers to it by serial, not by depth, so a later field at the same depth
// is not taken for it.
struct Field {
  std::size_t depth;  // the group of \field
  std::uint32_t serial;
  // Stays empty until StartFieldResult accepts a URL.
  std::string href;
};

// Twips to CSS pixels, rounded.
std::int64_t Pixels(std::int32_t twips) {
  // Widened to 64 bits so that adding the half cannot overflow. 1447 twips give 1454 / 15 = 96
  // pixels, 1448 give 1455 / 15 = 97.
  return (static_cast<std::int64_t>(twips) + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// The words that open a destination. KeepsStarred answers from this list, and Word uses it inside
// a picture or an object to skip nested destinations, so a new destination word belongs here as
// well as in Word's switch.
bool IsDestination(Kw kind) {
  switch (kind) {
    case Kw::kSkipDestination:
    case Kw::kFontTable:
    case Kw::kColorTable:
    case Kw::kField:
    case Kw::kFieldInstruction:
    case Kw::kFieldResult:
    case Kw::kPicture:
    case Kw::kShapePicture:
    case Kw::kObject:
    case Kw::kObjectResult:
    case Kw::kListText:
    case Kw::kParagraphNumbering:
    case Kw::kHtmlTag:
      return true;
    default:
      return false;
  }
}

// Only the text is lowered, and only its ASCII letters, so the prefix has to be given in lower
// case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void AppendAttribute(std::string *out, std::string_view value) {
  for (const char c : value) {
    if (c == '\'') {
      out->append("&#39;");
    } else if (const char *reference = HtmlReference(static_cast<unsigned char>(c))) {
      out->append(reference);
    } else {
      out->push_back(c);
    }
  }
}

// Three bytes make four digits, six bits each: "Man" gives TWFu. A tail of two bytes or one is
// padded with = to four digits: "Ma" gives TWE=, "M" gives TQ==.
void AppendBase64(std::string *out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  std::size_t n = bytes.size();
  // Adding 2 rounds up to whole groups: 4 bytes reserve 6 / 3 * 4 = 8 digits.
  out->reserve(out->size() + (n + 2) / 3 * 4);
  for (; n >= 3; n -= 3, p += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    const char quad[] = {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63],
                         kDigits[v & 63]};
    out->append(quad, 4);
  }
  if (n == 1) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16;
    const char quad[] = {kDigits[v >> 18], kDigits[v >> 12 & 63], '=', '='};
    out->append(quad, 4);
  } else if (n == 2) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8;
    const char quad[] = {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], '='};
    out->append(quad, 4);
  }
}

// The next argument of a field instruction: a quoted string (its quotes
// removed) or a run up to a space.
std::string_view NextArgument(std::string_view &rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.empty()) return {};
  if (rest.front() == '"') {
    rest.remove_prefix(1);
    const std::size_t end = rest.find('"');
    // Without a closing quote, end is npos and the argument runs to the end of the instruction.
    const std::string_view arg = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return arg;
  }
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view arg = rest.substr(0, end);
  rest.remove_prefix(end);
  return arg;
}

// The URL of a HYPERLINK field's instruction ("" for any other field).
std::string HyperlinkUrl(std::string_view instruction) {
  std::string_view rest = instruction;
  if (!StartsWithNoCase(NextArgument(rest), "hyperlink")) return {};
  std::string url;
  std::string anchor;
  bool have_url = false;
  // Switches may stand before or after the address: HYPERLINK "page.htm" \l "top" gives
  // page.htm#top, and with no address at all the result is #top.
  while (!rest.empty()) {
    const std::string_view arg = NextArgument(rest);
    // Only blanks were left. An empty quoted argument with more text behind it does not stop the
    // loop.
    if (arg.empty() && rest.empty()) break;
    if (arg.size() == 2 && arg[0] == '\\') {
      const char s = arg[1];
      if (s == 'l') anchor = NextArgument(rest);
      // The tip or target that follows is read and dropped, or it would be taken for the address.
      if (s == 'o' || s == 't') NextArgument(rest);
      continue;
    }
    // The first plain argument is the address even when it is empty, hence the flag and not a test
    // of url.empty().
    if (!have_url) {
      url = arg;
      have_url = true;
    }
  }
  if (!anchor.empty()) url += "#" + anchor;
  return url;
}

// Ordinary RTF as HTML (html) or text: the structure the words build, the
// tables, fields and pictures whose destinations the core hands it.
class Converter : public Interpreter<Converter, State> {
 public:
  // The two extra writers are given the addresses of this object's own strings, so a Converter has
  // to stay where it was built. They do not escape: a URL is escaped once, when AppendAttribute
  // writes it.
  Converter(std::string_view rtf, const Limits &limits, bool html)
      : Interpreter(rtf, limits, BodyKind::kRtf, html ? Escape::kHtml : Escape::kText),
        html_(html),
        instruction_writer_(&instruction_, Escape::kNone),
        list_writer_(&list_text_, Escape::kNone) {
    // The HTML is about as long as the RTF: one allocation, not a doubling
    // chain of copies (bounded by the input, which is in memory already).
    if (html) out_.text.reserve(rtf.size() < bound_ ? rtf.size() : bound_);
  }

  Converted Run(bool document);

 private:
  friend class Interpreter<Converter, State>;

  // Tokens.
  void Word(const Token &token, const Keyword &keyword);
  void Symbol(char symbol);
  void Text(std::string_view text, bool ascii);
  void Bin(const Token &token);
  void GroupClosed();
  static bool KeepsStarred(Kw kind) { return IsDestination(kind); }
  void Finish();
  void MoreNotices();

  // What the current destination does with characters.
  bool Visible() const {
    const Dest dest = groups_.top().dest;
    return dest == Dest::kNormal || (dest == Dest::kListText && !html_);
  }
  // Null means that the characters are dropped. This is more than a getter: for visible text it
  // first writes whatever markup or tabs are due, so ask for the writer only when there is
  // something to write.
  TextWriter *WriterHere() {
    switch (groups_.top().dest) {
      case Dest::kFieldInstruction:
        return instruction_.size() < kMaxInstruction ? &instruction_writer_ : nullptr;
      case Dest::kListText:
        // In plain text the marker is part of the text. In HTML <li> draws its own, so the marker
        // only goes to list_text_, where ParagraphList reads the kind of list from it.
        if (!html_) {
          EnsureContent();
          return &writer_;
        }
        return list_text_.size() < kMaxListText ? &list_writer_ : nullptr;
      case Dest::kNormal:
        // Tested before EnsureContent, so hidden text opens no paragraph or cell.
        if (groups_.top().hidden) return nullptr;
        EnsureContent();
        return &writer_;
      default:
        return nullptr;
    }
  }

  // Structure.
  void Raw(std::string_view markup) {
    // Characters the writer still holds come before this markup in the output.
    writer_.Flush();
    out_.text.append(markup);
  }
  void EnsureContent();
  void EnsureInline();
  // Entry 0 counts as no colour even when the table defines it, and so does an "auto" entry. The
  // range check here is the one AppendColor relies on.
  bool HasColor(std::int32_t index) const {
    return index > 0 && static_cast<std::size_t>(index) < colors_.size() && colors_[index] >= 0;
  }
  // Call only after HasColor has accepted the index. The shifts run from 20 down to 0, so all six
  // digits are written, leading zeros too: 0x00000A gives #00000a.
  void AppendColor(std::int32_t index) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::int32_t rgb = colors_[index];
    out_.text.push_back('#');
    for (int shift = 20; shift >= 0; shift -= 4) out_.text.push_back(kDigits[rgb >> shift & 0xF]);
  }
  // Each closer first closes what lies inside its element, in the reverse order of opening, and
  // writes no end tag for an element that is not open.
  void CloseInline();
  void CloseLink();
  void CloseBlock();  // the paragraph or list item
  void CloseList();
  void CloseCell();
  void CloseRow();
  void CloseTable();
  void EndParagraph();
  void LineBreak();
  void Cell();
  void Row();
  ListKind ParagraphList() const;
  void StartField();
  void StartFieldResult();
  void StartPicture();
  void EndPicture();

  bool html_;
  bool document_ = false;

  // Colours: 0xRRGGBB, or -1 for "auto".
  std::vector<std::int32_t> colors_;
  // The colour table entry being put together; the next ';' stores it.
  std::int32_t color_ = -1;

  // Fields.
  std::vector<Field> fields_;
  std::size_t hidden_fields_ = 0;  // beyond kMaxFields
  // Starts at 1 because 0 stands for "no link" in State and in link_open_.
  std::uint32_t next_serial_ = 1;
  std::string instruction_;
  TextWriter instruction_writer_;

  // Lists: what this paragraph's properties (since \pard) say.
  bool list_paragraph_ = false;
  ListKind numbering_ = ListKind::kNone;
  std::string list_text_;
  TextWriter list_writer_;

  // Pictures.
  bool picture_ = false;
  std::size_t picture_depth_ = 0;
  // Null until a PNG or JPEG word is seen; until then the picture's data is not collected.
  const char *picture_type_ = nullptr;
  std::int32_t picture_width_ = 0;
  std::int32_t picture_height_ = 0;
  std::string picture_data_;  // at most picture_room_ bytes
  std::size_t picture_room_ = 0;
  bool picture_overflow_ = false;
  // The high hex digit waiting for its partner, or -1. It is a member because a byte's two digits
  // may arrive in separate calls of Text.
  int nibble_ = -1;
  bool picture_dropped_ = false;

  // What is open in the HTML.
  bool table_open_ = false;
  bool row_open_ = false;
  bool cell_open_ = false;
  ListKind list_open_ = ListKind::kNone;
  bool item_open_ = false;
  bool paragraph_open_ = false;
  std::uint32_t link_open_ = 0;
  bool inline_open_ = false;
  // Whether the open tags include a <span>. Remembered because the colour table may be replaced
  // before CloseInline runs, and HasColor could then answer differently.
  bool inline_spans_ = false;
  Format inline_format_;
  // Text: tabs owed before the next cell's content.
  std::size_t pending_tabs_ = 0;
};

Converted Converter::Run(bool document) {
  document_ = document;
  if (html_ && document) {
    out_.text.append("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>");
  }
  return Interpreter::Run();
}

void Converter::Bin(const Token &token) {
  if (groups_.top().dest == Dest::kPicture && picture_type_ != nullptr) {
    // Binary data starts on a whole byte, so an unpaired hex digit before it is dropped.
    nibble_ = -1;
    // The data never grows past picture_room_, so the subtraction cannot wrap. A block that does
    // not fit marks the picture, and EndPicture then drops all of it.
    if (token.text.size() > picture_room_ - picture_data_.size()) {
      picture_overflow_ = true;
    } else {
      picture_data_.append(token.text);
    }
  }
}

void Converter::Finish() {
  if (picture_) EndPicture();
  if (html_) {
    // A table is never open together with a paragraph or list, as EnsureContent closes the one
    // before it opens the other; only one side has anything to close here.
    CloseTable();
    CloseBlock();
    CloseList();
    if (document_) out_.text.append("</body></html>\n");
  }
}

void Converter::MoreNotices() {
  if (hidden_fields_ > 0) {
    out_.notices.push_back("RTF: fields nested deeper than " + std::to_string(kMaxFields) +
                           " are shown without their links");
  }
  if (picture_dropped_) {
    out_.notices.push_back("RTF: a picture larger than the output's bound is left out");
  }
}

void Converter::Text(std::string_view text, bool ascii) {
  const Dest dest = groups_.top().dest;
  if (dest == Dest::kColorTable) {
    for (const char c : text) {
      // Each ';' ends an entry, even one with no components. The table ";\red255\green0\blue0;"
      // stores -1 as entry 0 and 0xFF0000 as entry 1.
      if (c != ';') continue;
      if (colors_.size() < kMaxColors) colors_.push_back(color_);
      color_ = -1;
    }
    return;
  }
  if (dest == Dest::kPicture) {
    if (picture_type_ == nullptr) return;
    for (const char c : text) {
      int v;
      if (c >= '0' && c <= '9') {
        v = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
      } else {
        // Line breaks and blanks between the digits are passed over, and a waiting high digit is
        // kept.
        continue;
      }
      if (nibble_ < 0) {
        nibble_ = v;
      } else if (picture_data_.size() >= picture_room_) {
        picture_overflow_ = true;
        return;
      } else {
        // "4" then "D" give 4 << 4 | 13 = 0x4D.
        picture_data_.push_back(static_cast<char>(nibble_ << 4 | v));
        nibble_ = -1;
      }
    }
    return;
  }
  Interpreter::Text(text, ascii);
}

void Converter::Symbol(char symbol) {
  const char32_t code = SymbolCharacter(symbol);
  if (groups_.top().dest == Dest::kFieldInstruction) {
    // In an instruction only \\ \{ \} are characters.
    if (code != 0 && code < 0x80) Character(code);
    return;
  }
  // In HTML a list marker is not visible, so its symbols do not reach list_text_.
  if (Visible() && code != 0) Character(code);
}

// The current destination may take the word for itself; then comes the table of format setters,
// then the switch on structure, and what is left goes to CommonWord.
void Converter::Word(const Token &token, const Keyword &keyword) {
  State &state = groups_.top();
  const std::int32_t param = token.param;
  switch (state.dest) {
    case Dest::kSkip:
      return;
    case Dest::kColorTable: {
      if (keyword.kind != Kw::kRed && keyword.kind != Kw::kGreen && keyword.kind != Kw::kBlue) {
        return;
      }
      // Clamped to 0..255 so that one component cannot spill into the bits of another.
      const std::int32_t v = param < 0 ? 0 : param > 255 ? 255 : param;
      // The first component turns "auto" into black, and each mask then replaces one byte: \red255
      // gives 0xFF0000, and \green128 after it gives 0xFF8000.
      if (color_ < 0) color_ = 0;
      if (keyword.kind == Kw::kRed) color_ = (color_ & 0x00FFFF) | v << 16;
      if (keyword.kind == Kw::kGreen) color_ = (color_ & 0xFF00FF) | v << 8;
      if (keyword.kind == Kw::kBlue) color_ = (color_ & 0xFFFF00) | v;
      return;
    }
    case Dest::kPicture:
      if (keyword.kind == Kw::kPng) picture_type_ = "png";
      if (keyword.kind == Kw::kJpeg) picture_type_ = "jpeg";
      if (keyword.kind == Kw::kPictureWidthGoal) picture_width_ = param;
      if (keyword.kind == Kw::kPictureHeightGoal) picture_height_ = param;
      // These two leave the switch and end in CommonWord, as they do in ordinary text.
      if (keyword.kind == Kw::kUnicodeSkip || keyword.kind == Kw::kUnicode) break;
      // Digits and the letters a to f in a nested destination would otherwise be read as picture
      // data.
      if (IsDestination(keyword.kind)) state.dest = Dest::kSkip;
      return;
    case Dest::kNumbering:
      if (keyword.kind == Kw::kNumberingBullet) numbering_ = ListKind::kBullet;
      if (keyword.kind == Kw::kNumberingNumber) numbering_ = ListKind::kNumber;
      return;
    case Dest::kObject:
      // An object shows through its result group alone; the other destinations inside it are
      // skipped.
      if (keyword.kind == Kw::kObjectResult)
        state.dest = Dest::kNormal;
      else if (IsDestination(keyword.kind))
        state.dest = Dest::kSkip;
      return;
    default:
      break;
  }
  if (const Setter set = kFormatSetters[static_cast<std::size_t>(keyword.kind)]) {
    writer_.Flush();
    set(state, token);
    return;
  }
  switch (keyword.kind) {
    case Kw::kSkipDestination:
    case Kw::kHtmlTag:
      Enter(Dest::kSkip);
      break;
    case Kw::kFontTable:
      Enter(Dest::kFontTable);
      break;
    case Kw::kColorTable:
      Enter(Dest::kColorTable);
      colors_.clear();
      color_ = -1;
      break;
    case Kw::kField:
      StartField();
      break;
    case Kw::kFieldInstruction:
      Enter(Dest::kFieldInstruction);
      // Flushed before the clear, or characters of an earlier instruction still in the writer
      // could land in the new one.
      instruction_writer_.Flush();
      instruction_.clear();
      break;
    case Kw::kFieldResult:
      StartFieldResult();
      break;
    case Kw::kPicture:
      StartPicture();
      break;
    case Kw::kObject:
      Enter(Dest::kObject);
      break;
    case Kw::kListText:
      Enter(Dest::kListText);
      // Kept outside the group's State, so it still holds for the paragraph's text after the
      // marker's group has closed, until the next \pard.
      list_paragraph_ = true;
      list_writer_.Flush();
      list_text_.clear();
      break;
    case Kw::kParagraphNumbering:
      Enter(Dest::kNumbering);
      list_paragraph_ = true;
      break;
    case Kw::kPar:
    // Page and section breaks end the paragraph and leave no other trace in the output.
    case Kw::kPage:
    case Kw::kSect:
      if (state.dest == Dest::kNormal) EndParagraph();
      break;
    case Kw::kLine:
    // Nested tables are not built: a nested row ends in a line break, a nested cell in a space
    // (HTML) or a tab (text).
    case Kw::kNestRow:
      if (state.dest == Dest::kNormal) LineBreak();
      break;
    case Kw::kPard:
      writer_.Flush();
      state.in_table = false;
      list_paragraph_ = false;
      numbering_ = ListKind::kNone;
      list_text_.clear();
      break;
    case Kw::kCell:
      if (state.dest == Dest::kNormal) Cell();
      break;
    case Kw::kRow:
      if (state.dest == Dest::kNormal) Row();
      break;
    case Kw::kNestCell:
      Character(html_ ? U' ' : U'\t');
      break;
    case Kw::kListOverride:
      writer_.Flush();
      // A number of 0 or less makes no list paragraph, but does not cancel one either.
      if (param > 0) list_paragraph_ = true;
      break;
    default:
      CommonWord(token, keyword);
      break;
  }
}

// The depth is compared after the group has gone: a picture begun at depth 3 ends when the depth
// is 2, while a group closing inside it (4 to 3) leaves it open.
void Converter::GroupClosed() {
  // The group just closed may have been a picture's or a field's.
  if (picture_ && groups_.depth() < picture_depth_) EndPicture();
  while (!fields_.empty() && groups_.depth() < fields_.back().depth) fields_.pop_back();
}

void Converter::StartField() {
  writer_.Flush();
  if (fields_.size() >= kMaxFields) {
    ++hidden_fields_;
    return;
  }
  fields_.push_back(Field{groups_.depth(), next_serial_++, {}});
  instruction_.clear();
}

void Converter::StartFieldResult() {
  writer_.Flush();
  instruction_writer_.Flush();
  State &state = groups_.top();
  state.dest = Dest::kNormal;
  // A result with no field open is still shown as normal text, just without a link.
  if (fields_.empty() || fields_.back().depth > groups_.depth()) return;
  Field &field = fields_.back();
  if (field.href.empty()) {
    std::string url = HyperlinkUrl(instruction_);
    if (IsAllowedHref(url)) field.href = std::move(url);
    instruction_.clear();
  }
  // A field that is no hyperlink, or whose URL was refused, leaves state.link as it was, so its
  // text can still belong to an outer link.
  if (!field.href.empty()) state.link = field.serial;
}

void Converter::StartPicture() {
  writer_.Flush();
  if (picture_) EndPicture();
  groups_.top().dest = Dest::kPicture;
  picture_ = true;
  picture_depth_ = groups_.depth();
  picture_type_ = nullptr;
  picture_width_ = 0;
  picture_height_ = 0;
  picture_data_.clear();
  nibble_ = -1;
  // The bytes whose base64 still fits in what the bound leaves.
  const std::size_t room = out_.text.size() < bound_ ? bound_ - out_.text.size() : 0;
  // Base64 makes 4 bytes of 3: a room of 1000 bytes holds 1000 / 4 * 3 = 750 bytes of picture.
  picture_room_ = room / 4 * 3;
  picture_overflow_ = false;
}

void Converter::EndPicture() {
  picture_ = false;
  if (!html_ || picture_type_ == nullptr || picture_data_.empty()) {
    picture_data_.clear();
    return;
  }
  const std::size_t room = out_.text.size() < bound_ ? bound_ - out_.text.size() : 0;
  // 3000 bytes of picture take 3000 / 3 * 4 = 4000 of base64; 128 more are asked for on top, as
  // the tag around the data needs room too.
  if (picture_overflow_ || picture_data_.size() / 3 * 4 + 128 > room) {
    picture_dropped_ = true;
    picture_data_.clear();
    return;
  }
  // The picture shows where its group stood, inside the current formatting.
  const Dest dest = groups_.top().dest;
  // When GroupClosed calls, the top group is the one around the picture. Inside a skipped group or
  // another special destination the picture is not shown.
  if (dest != Dest::kNormal) {
    picture_data_.clear();
    return;
  }
  EnsureContent();
  Raw("<img src=\"data:image/");
  out_.text.append(picture_type_);
  out_.text.append(";base64,");
  AppendBase64(&out_.text, picture_data_);
  out_.text.push_back('"');
  if (picture_width_ > 0) {
    out_.text.append(" width=\"" + std::to_string(Pixels(picture_width_)) + "\"");
  }
  if (picture_height_ > 0) {
    out_.text.append(" height=\"" + std::to_string(Pixels(picture_height_)) + "\"");
  }
  out_.text.append(" alt=\"\">");
  picture_data_.clear();
  // Asks for the memory back, which clear() alone would hold for the rest of the run.
  picture_data_.shrink_to_fit();
}

ListKind Converter::ParagraphList() const {
  if (!list_paragraph_) return ListKind::kNone;
  // A kind stated by the numbering words wins over the guess from the marker's text.
  if (numbering_ != ListKind::kNone) return numbering_;
  // "1." "a)" "iv." are numbers; a bullet character is a bullet.
  std::size_t i = 0;
  while (i < list_text_.size() && list_text_[i] == ' ') ++i;
  std::size_t j = i;
  while (j < list_text_.size()) {
    const char c = list_text_[j];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
    ++j;
  }
  // At least one letter or digit has to stand before the mark: "iv." stops at j = 2 on '.', a
  // number, while a lone "o" or "." falls through to a bullet.
  if (j > i && j < list_text_.size() && (list_text_[j] == '.' || list_text_[j] == ')')) {
    return ListKind::kNumber;
  }
  return ListKind::kBullet;
}

// Brings the open elements in line with the top group: table, row and cell, or else list item or
// paragraph, and then link and formatting. It writes nothing when all of them match already, so it
// can be called before every piece of content.
void Converter::EnsureContent() {
  const State &state = groups_.top();
  if (!html_) {
    // Tabs are owed and not written at \cell, so a row gets none after its last cell: "a", \cell,
    // "b", \cell, \row gives a, a tab, b and a newline.
    if (pending_tabs_ > 0) {
      writer_.Flush();
      out_.text.append(pending_tabs_, '\t');
      pending_tabs_ = 0;
    }
    return;
  }
  if (state.in_table) {
    if (!table_open_) {
      // HTML allows no <table> inside a <p>, so the open block has to end first.
      CloseBlock();
      CloseList();
      Raw("<table>");
      table_open_ = true;
    }
    if (!row_open_) {
      Raw("<tr>");
      row_open_ = true;
    }
    if (!cell_open_) {
      Raw("<td>");
      cell_open_ = true;
    }
  } else {
    CloseTable();
    const ListKind list = ParagraphList();
    if (list != ListKind::kNone) {
      if (paragraph_open_) CloseBlock();
      // Items of the same kind go on in the list already open, which keeps the numbers of an <ol>
      // counting.
      if (list_open_ != list) {
        CloseBlock();
        CloseList();
        Raw(list == ListKind::kNumber ? "<ol>" : "<ul>");
        list_open_ = list;
      }
      if (!item_open_) {
        Raw("<li>");
        item_open_ = true;
      }
    } else {
      if (item_open_) CloseBlock();
      CloseList();
      if (!paragraph_open_) {
        Raw("<p>");
        paragraph_open_ = true;
      }
    }
  }
  EnsureInline();
}

void Converter::EnsureInline() {
  const State &state = groups_.top();
  const std::uint32_t link = state.link;
  if (link != link_open_) {
    // The <a> lies outside the formatting tags, so these close with the old link and open again
    // inside the new one.
    CloseInline();
    CloseLink();
    for (const Field &field : fields_) {
      // The link is looked up by serial because the innermost field may be one without a link,
      // inside the linked one.
      if (field.serial != link) continue;
      Raw("<a href=\"");
      AppendAttribute(&out_.text, field.href);
      out_.text.append("\">");
      link_open_ = link;
      break;
    }
  }
  const Format &format = state.format;
  if (inline_open_ && inline_format_ == format) return;
  CloseInline();
  // Copied because CloseInline has to mirror the tags written here, whatever the group's format
  // has become by then.
  inline_format_ = format;
  inline_open_ = true;
  // CloseInline returns without a flush when no formatting was open.
  writer_.Flush();
  if (format.bold) out_.text.append("<b>");
  if (format.italic) out_.text.append("<i>");
  if (format.underline) out_.text.append("<u>");
  if (format.strike) out_.text.append("<s>");
  if (format.script != 0) out_.text.append(format.script > 0 ? "<sup>" : "<sub>");
  // Sizes are in half-points: 21 gives 10 and then .5, so 10.5pt. The default size needs no style.
  const bool sized = format.size != kDefaultSize;
  const bool coloured = HasColor(format.color);
  const bool highlighted = HasColor(format.highlight);
  if (sized || coloured || highlighted) {
    out_.text.append("<span style=\"");
    if (sized) {
      out_.text.append("font-size:" + std::to_string(format.size / 2));
      if (format.size % 2) out_.text.append(".5");
      out_.text.append("pt");
      if (coloured || highlighted) out_.text.push_back(';');
    }
    if (coloured) {
      out_.text.append("color:");
      AppendColor(format.color);
      if (highlighted) out_.text.push_back(';');
    }
    if (highlighted) {
      out_.text.append("background-color:");
      AppendColor(format.highlight);
    }
    out_.text.append("\">");
  }
  inline_spans_ = sized || coloured || highlighted;
}

void Converter::CloseInline() {
  if (!inline_open_) return;
  writer_.Flush();
  const Format &format = inline_format_;
  // The reverse of the order in EnsureInline, so that the tags nest.
  if (inline_spans_) out_.text.append("</span>");
  if (format.script != 0) out_.text.append(format.script > 0 ? "</sup>" : "</sub>");
  if (format.strike) out_.text.append("</s>");
  if (format.underline) out_.text.append("</u>");
  if (format.italic) out_.text.append("</i>");
  if (format.bold) out_.text.append("</b>");
  inline_open_ = false;
  inline_spans_ = false;
}

void Converter::CloseLink() {
  if (link_open_ == 0) return;
  CloseInline();
  Raw("</a>");
  link_open_ = 0;
}

void Converter::CloseBlock() {
  CloseInline();
  CloseLink();
  if (paragraph_open_) {
    Raw("</p>");
    paragraph_open_ = false;
  }
  if (item_open_) {
    Raw("</li>");
    item_open_ = false;
  }
}

void Converter::CloseList() {
  if (list_open_ == ListKind::kNone) return;
  CloseBlock();
  Raw(list_open_ == ListKind::kNumber ? "</ol>" : "</ul>");
  list_open_ = ListKind::kNone;
}

void Converter::CloseCell() {
  if (!cell_open_) return;
  CloseInline();
  CloseLink();
  Raw("</td>");
  cell_open_ = false;
}

void Converter::CloseRow() {
  CloseCell();
  if (!row_open_) return;
  Raw("</tr>");
  row_open_ = false;
}

void Converter::CloseTable() {
  if (!table_open_) return;
  CloseRow();
  Raw("</table>");
  table_open_ = false;
}

void Converter::EndParagraph() {
  writer_.Flush();
  if (!html_) {
    EnsureContent();
    out_.text.push_back('\n');
    return;
  }
  // A cell's text stands in no <p>, so a paragraph's end there becomes a <br>.
  if (groups_.top().in_table) {
    LineBreak();
    return;
  }
  // An empty paragraph still takes up a line: with default formatting it comes out as <p><br></p>.
  if (!paragraph_open_ && !item_open_) {
    EnsureContent();
    Raw("<br>");
  }
  // The list stays open for a following item; EnsureContent closes it when other content comes.
  CloseBlock();
}

void Converter::LineBreak() {
  EnsureContent();
  if (html_) {
    // The break stands outside the formatting tags, and the next character opens them again.
    CloseInline();
    Raw("<br>");
  } else {
    out_.text.push_back('\n');
  }
}

void Converter::Cell() {
  writer_.Flush();
  if (!html_) {
    ++pending_tabs_;
    return;
  }
  // A \cell makes its text part of a table even when no word before it said so.
  groups_.top().in_table = true;
  // Opens the cell if nothing was written in it, so an empty cell still gets its <td> and the
  // columns keep their places.
  EnsureContent();
  CloseCell();
}

void Converter::Row() {
  writer_.Flush();
  if (!html_) {
    pending_tabs_ = 0;
    out_.text.push_back('\n');
    return;
  }
  if (!table_open_) {
    // A row with no cells at all.
    return;
  }
  // The table stays open for the next row, until content outside a table comes.
  CloseRow();
}

}  // namespace

bool IsAllowedHref(std::string_view url) {
  if (url.empty()) return false;
  for (const char c : url) {
    // Browsers strip tabs and line breaks from a URL, so the scheme they see could differ from the
    // one tested below. The cast keeps UTF-8 bytes from comparing as negative where char is
    // signed.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
      StartsWithNoCase(url, "mailto:") || StartsWithNoCase(url, "cid:")) {
    return true;
  }
  // A relative reference: no scheme before the first / ? #, and not "//".
  if (url.size() >= 2 && url[0] == '/' && url[1] == '/') return false;
  // Browsers read a leading backslash as a slash.
  if (url[0] == '\\') return false;
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return true;
  const std::size_t delimiter = url.find_first_of("/?#");
  // A colon behind a delimiter is part of the path, query or fragment: "a/b:c" has its delimiter
  // at 1 and its colon at 3 and passes, while "b:c" has no delimiter and is refused.
  return delimiter != std::string_view::npos && delimiter < colon;
}

Converted RtfToHtml(std::string_view rtf, const HtmlOptions &options) {
  return Converter(rtf, options.limits, true).Run(options.document);
}

Converted RtfToText(std::string_view rtf, const Limits &limits) {
  return Converter(rtf, limits, false).Run(false);
}

}  // namespace msgview::rtf
