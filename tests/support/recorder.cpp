/*
 * Stands in for the host's output side: it hands the filter a function pointer for each supported
 * routine number and records what comes in as a list of Call values. The routines are plain
 * functions, so they find their recorder through g_active, which an OutputRecorder::Active object
 * sets for its lifetime. Break and Property also ask that recorder for an answer, by script,
 * function or default. The free builders at the end compose expected lists in the same word order
 * as the routines record them, and SameCalls compares the two and prints the surroundings of the
 * first difference.
 */
#include "recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace testhost {

namespace {

// Null while no Active object is alive. The routines then fail the test and return 1.
OutputRecorder *g_active = nullptr;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
  return text;
}

// Small numbers read best in decimal and large ones in hexadecimal: 2160 prints as 2160, 0x30100
// as 0x30100.
std::string Word(uint32_t v) { return v >= 0x10000u ? Hex(v) : std::to_string(v); }

// Prints the words in [from, to), cut at the end of args, so a range past the end is harmless.
void PrintWords(std::ostream &os, const CallArgs &args, size_t from, size_t to) {
  for (size_t i = from; i < to && i < args.size(); ++i) {
    if (i != from) os << ", ";
    os << Word(args[i]);
  }
}

}  // namespace

CallArgs::CallArgs(std::initializer_list<uint32_t> words) {
  for (uint32_t word : words) {
    // Words beyond kMax are dropped, so kMax has to cover the longest list in use; DefineBegin and
    // Property pass nine words.
    if (size_ < kMax) words_[size_++] = word;
  }
}

bool CallArgs::operator==(const CallArgs &o) const {
  // The sizes must be compared first, because std::equal reads as many words from o as this list
  // has.
  return size_ == o.size_ && std::equal(begin(), end(), o.begin());
}

std::ostream &operator<<(std::ostream &os, const Call &c) {
  os << c.routine << "(";
  // A single printable ASCII word is shown as its character: 0x41 prints as 'A'. Other values fall
  // through to the number form.
  if (c.routine == VW_SO_CHAR && c.args.size() == 1 && c.args[0] >= 0x20 && c.args[0] < 0x7F) {
    os << "'" << static_cast<char>(c.args[0]) << "'";
  } else if (c.routine == VW_SO_DEFINE_BEGIN && c.args.size() == 9) {
    PrintWords(os, c.args, 0, 2);
    os << ", {";
    PrintWords(os, c.args, 2, 9);
    os << "}";
  } else if (c.routine == VW_SO_LAYOUT) {
    os << "{";
    PrintWords(os, c.args, 0, c.args.size());
    os << "}";
  } else {
    PrintWords(os, c.args, 0, c.args.size());
  }
  if (c.routine == VW_SO_ATTACHMENT || c.routine == VW_SO_PART || c.routine == VW_SO_PROPERTY) {
    os << ", \"" << c.path << "\"";
    if (c.routine != VW_SO_PART) os << ", \"" << c.path2 << "\"";
  }
  os << ")";
  // User words are shown only when they differ from the expected pair, which keeps ordinary lines
  // short. std::dec at the end undoes std::hex, which would otherwise stick to the stream.
  if (c.user1 != kUser1 || c.user2 != kUser2) {
    os << " user(" << std::hex << "0x" << static_cast<uint64_t>(c.user1) << ", 0x"
       << static_cast<uint64_t>(c.user2) << std::dec << ")";
  }
  return os;
}

void PrintTo(const Call &call, std::ostream *os) { *os << call; }

std::string FormatCalls(const Calls &calls) {
  std::ostringstream os;
  for (size_t i = 0; i < calls.size(); ++i) os << "  [" << i << "] " << calls[i] << "\n";
  return os.str();
}

::testing::AssertionResult SameCalls(const Calls &actual, const Calls &expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t first = 0;
  // Counts the common prefix. When one list is the start of the other, first ends up as the length
  // of the shorter one.
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
    ++first;
  }
  // Shows up to five calls before the difference and seven after it: with first = 12 the window
  // covers 7 to 19.
  const size_t from = first > 5 ? first - 5 : 0;
  auto window = [&](const Calls &calls) {
    std::ostringstream os;
    const size_t to = std::min(calls.size(), first + 8);
    if (from > 0) os << "  ...\n";
    for (size_t i = from; i < to; ++i) {
      os << (i == first ? "> [" : "  [") << i << "] " << calls[i] << "\n";
    }
    if (to < calls.size()) os << "  ... (" << calls.size() - to << " more)\n";
    // Marks where the shorter list stopped, since it has no call at the differing index.
    if (first >= calls.size()) os << "> [" << first << "] (end)\n";
    return os.str();
  };
  return ::testing::AssertionFailure()
         << "output calls differ at [" << first << "] (actual " << actual.size()
         << " calls, expected " << expected.size() << ")\nactual:\n"
         << window(actual) << "expected:\n"
         << window(expected);
}

// Takes a by value, so in a chain of + the temporary list is extended rather than copied again.
Calls operator+(Calls a, const Calls &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Calls &operator+=(Calls &a, const Calls &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Calls &operator+=(Calls &a, const Call &b) {
  a.push_back(b);
  return a;
}

// The routines themselves, with the exact types the filter calls them by.
struct Routines {
  // Null is a normal outcome after the failure is noted, so callers must test for it before
  // recording.
  static OutputRecorder *Recorder() {
    if (g_active == nullptr) {
      ADD_FAILURE() << "an output routine was called outside an entry point";
    }
    return g_active;
  }
  // Common path for routines without strings or a chosen answer. The user words are stored as
  // received, so a filter that alters them shows up in the comparison.
  static int32_t Put(int routine, CallArgs args, VwWord u1, VwWord u2) {
    OutputRecorder *r = Recorder();
    if (r == nullptr) return 1;
    Call call{routine, args, u1, u2, 0};
    r->Record(call);
    return 0;
  }
  static int32_t Char(uint32_t ch, VwWord u1, VwWord u2) { return Put(1, {ch}, u1, u2); }
  static int32_t Tab(uint32_t n, VwWord u1, VwWord u2) { return Put(2, {n}, u1, u2); }
  static int32_t Layout(const LayoutRecord *l, VwWord u1, VwWord u2) {
    // The record is flattened into words here, so the Call does not depend on the filter's memory
    // after the return.
    return Put(4, {l->word1, l->word2, l->word3, l->width}, u1, u2);
  }
  static int32_t Break(uint32_t kind, uint32_t zero, VwWord u1, VwWord u2) {
    OutputRecorder *r = Recorder();
    if (r == nullptr) return 1;
    // The answer is fetched before recording because it is stored in the Call too.
    const int32_t answer = r->Answer(kind);
    r->Record(Call{5, {kind, zero}, u1, u2, answer});
    return answer;
  }
  static int32_t SectionStart(uint32_t a, uint32_t b, uint32_t c, VwWord u1, VwWord u2) {
    return Put(18, {a, b, c}, u1, u2);
  }
  static int32_t DefineBegin(uint32_t tag, uint32_t index, const DefinitionRecord *d, VwWord u1,
                             VwWord u2) {
    // This order, tag and index and then the seven record words, is the one operator<< and
    // SectionStartCalls count on.
    return Put(49,
               {tag, index, d->size, d->index, d->word3, d->word4, d->word5, d->word6, d->word7},
               u1, u2);
  }
  static int32_t DefineEnd(uint32_t tag, uint32_t index, VwWord u1, VwWord u2) {
    return Put(50, {tag, index}, u1, u2);
  }
  static int32_t SectionFormat(uint32_t format, VwWord u1, VwWord u2) {
    return Put(90, {format}, u1, u2);
  }
  static int32_t Label(uint32_t label, VwWord u1, VwWord u2) { return Put(97, {label}, u1, u2); }
  static int32_t Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord u1, VwWord u2) {
    return Put(99, {a, b, c, d}, u1, u2);
  }
  static int32_t SpanBegin(uint32_t kind, uint32_t value, VwWord u1, VwWord u2) {
    return Put(VW_SO_SPAN_BEGIN, {kind, value}, u1, u2);
  }
  static int32_t SpanEnd(uint32_t kind, uint32_t zero, VwWord u1, VwWord u2) {
    return Put(VW_SO_SPAN_END, {kind, zero}, u1, u2);
  }
  // A path field read within its bounds: an unterminated one shows as cut.
  static std::string PathText(const char *path) {
    return std::string(path, strnlen(path, VW_ATTACH_PATH_SIZE));
  }
  // The size word is recorded as the filter set it; the Attachment builder expects
  // sizeof(AttachmentRecord) there, so a wrong size appears as a difference.
  static int32_t Attachment(const AttachmentRecord *a, VwWord u1, VwWord u2) {
    OutputRecorder *r = Recorder();
    if (r == nullptr) return 1;
    Call call{VW_SO_ATTACHMENT,
              {a->size, a->index, a->method, a->flags, a->dataSize, a->reserved},
              u1,
              u2,
              0,
              PathText(a->storage),
              PathText(a->data)};
    r->Record(std::move(call));
    return 0;
  }
  static int32_t Notice(uint32_t kind, uint32_t index, VwWord u1, VwWord u2) {
    return Put(VW_SO_NOTICE, {kind, index}, u1, u2);
  }
  // A property record: its words, its value's path, and in path2 its name
  // as text (NamedText). Answered like a line break, which the dump has none
  // of: the line scripts stop its passes.
  static int32_t Property(const PropertyRecord *p, VwWord u1, VwWord u2) {
    OutputRecorder *r = Recorder();
    if (r == nullptr) return 1;
    EXPECT_EQ(p->size, sizeof(PropertyRecord));
    std::string name;
    // Only a named property whose name was resolved has set and name fields to show; for the
    // others the name stays empty and namePath must be empty too.
    if ((p->flags & VW_PROPERTY_NAMED) != 0 && (p->flags & VW_PROPERTY_UNMAPPED) == 0) {
      char set[40];
      // The first four bytes are a little-endian number and are printed in reverse, the other
      // twelve in stored order. Bytes 00 to 0f give "03020100-0405060708090a0b0c0d0e0f".
      std::snprintf(set, sizeof set, "%02x%02x%02x%02x-", p->set[3], p->set[2], p->set[1],
                    p->set[0]);
      name = set;
      for (int i = 4; i < 16; ++i) {
        std::snprintf(set, sizeof set, "%02x", p->set[i]);
        name += set;
      }
      // A string name is shown as offset+size and path, a numeric one as its lid.
      name += (p->flags & VW_PROPERTY_STRING_NAME) != 0
                  ? " name " + std::to_string(p->nameOffset) + "+" + std::to_string(p->nameSize) +
                        " " + PathText(p->namePath)
                  : " lid " + std::to_string(p->lid);
    } else {
      EXPECT_EQ(PathText(p->namePath), "");
    }
    // Takes the next answer from the line break counter, so a line script {0, 0, 1} gives 1 to the
    // third property record if no line break came before.
    const int32_t answer = r->Answer(VW_BREAK_LINE);
    // The last word packs two fields: valueIndex 2 and valueCount 5 give 0x20005. The Property
    // builder must be given its nine words in this order.
    Call call{VW_SO_PROPERTY,
              {p->where, p->index, p->tag, p->flags, p->storedFlags, Word(p->value),
               Word(p->value + 4), p->dataSize, p->valueIndex << 16 | p->valueCount},
              u1,
              u2,
              answer,
              PathText(p->path),
              name};
    r->Record(std::move(call));
    return answer;
  }
  // Reads a little-endian word byte by byte, so alignment does not matter: 70 08 00 00 gives
  // 0x870. Inside this struct the name hides the Word that formats numbers.
  static uint32_t Word(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  static int32_t Part(const PartRecord *p, VwWord u1, VwWord u2) {
    OutputRecorder *r = Recorder();
    if (r == nullptr) return 1;
    Call call{VW_SO_PART, {p->size, p->kind, p->flags, p->codePage, p->dataSize, p->reserved},
              u1,         u2,
              0,          PathText(p->path),
              {}};
    r->Record(std::move(call));
    return 0;
  }
};

OutputRecorder::OutputRecorder() = default;
OutputRecorder::~OutputRecorder() = default;

// Gives null for a number without a routine here.
VwRoutine OutputRecorder::RoutineFor(int number) {
  // Each routine is stored as a VwRoutine and cast back to its own type by
  // the filter before the call.
  switch (number) {
    // In each case the static_cast makes the compiler check the routine against the type the
    // filter calls it by; reinterpret_cast alone would accept a wrong signature.
    case VW_SO_CHAR:
      return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(&Routines::Char));
    case VW_SO_TAB:
      return reinterpret_cast<VwRoutine>(static_cast<SoTabFn>(&Routines::Tab));
    case VW_SO_LAYOUT:
      return reinterpret_cast<VwRoutine>(static_cast<SoLayoutFn>(&Routines::Layout));
    case VW_SO_BREAK:
      return reinterpret_cast<VwRoutine>(static_cast<SoBreakFn>(&Routines::Break));
    case VW_SO_SECTION_START:
      return reinterpret_cast<VwRoutine>(static_cast<SoSectionStartFn>(&Routines::SectionStart));
    case VW_SO_DEFINE_BEGIN:
      return reinterpret_cast<VwRoutine>(static_cast<SoDefineBeginFn>(&Routines::DefineBegin));
    case VW_SO_DEFINE_END:
      return reinterpret_cast<VwRoutine>(static_cast<SoDefineEndFn>(&Routines::DefineEnd));
    case VW_SO_SECTION_FORMAT:
      return reinterpret_cast<VwRoutine>(static_cast<SoSectionFormatFn>(&Routines::SectionFormat));
    case VW_SO_LABEL:
      return reinterpret_cast<VwRoutine>(static_cast<SoLabelFn>(&Routines::Label));
    case VW_SO_STYLE:
      return reinterpret_cast<VwRoutine>(static_cast<SoStyleFn>(&Routines::Style));
    case VW_SO_SPAN_BEGIN:
      return reinterpret_cast<VwRoutine>(static_cast<SoSpanBeginFn>(&Routines::SpanBegin));
    case VW_SO_SPAN_END:
      return reinterpret_cast<VwRoutine>(static_cast<SoSpanEndFn>(&Routines::SpanEnd));
    case VW_SO_ATTACHMENT:
      return reinterpret_cast<VwRoutine>(static_cast<SoAttachmentFn>(&Routines::Attachment));
    case VW_SO_NOTICE:
      return reinterpret_cast<VwRoutine>(static_cast<SoNoticeFn>(&Routines::Notice));
    case VW_SO_PART:
      return reinterpret_cast<VwRoutine>(static_cast<SoPartFn>(&Routines::Part));
    case VW_SO_PROPERTY:
      return reinterpret_cast<VwRoutine>(static_cast<SoPropertyFn>(&Routines::Property));
    default:
      return nullptr;
  }
}

// Remembers the recorder that was active before, so Active objects can nest. They must end in
// reverse order, as scopes do, or the wrong recorder is restored.
OutputRecorder::Active::Active(OutputRecorder &recorder) : previous_(g_active) {
  g_active = &recorder;
}
OutputRecorder::Active::~Active() { g_active = previous_; }

// A kind outside scripts_ is ignored. The counter is left as it is, so a script set after two
// breaks of its kind starts at its third answer unless ResetBreaks comes first.
void OutputRecorder::ScriptBreaks(uint32_t kind, std::vector<int32_t> answers) {
  if (kind < scripts_.size()) scripts_[kind] = std::move(answers);
}

// A function set here takes precedence over the scripts; an empty one gives them back their
// effect.
void OutputRecorder::AnswerBreaksWith(std::function<int32_t(uint32_t, uint32_t)> answer) {
  answerFn_ = std::move(answer);
}

// Restarts the counting only; scripts and the answer function stay.
void OutputRecorder::ResetBreaks() { breakCount_ = {}; }

void OutputRecorder::Record(Call call) {
  // The call that would exceed the limit fails the test once and is dropped like those after it,
  // so calls_ stops growing at callLimit_.
  if (calls_.size() >= callLimit_ && !runaway_) {
    runaway_ = true;
    ADD_FAILURE() << "the filter made more than " << callLimit_ << " output calls";
  }
  if (!runaway_) calls_.push_back(std::move(call));
}

int32_t OutputRecorder::Answer(uint32_t kind) {
  // Once the limit is hit, every break is answered 1, whatever the scripts say.
  if (runaway_) return 1;
  // Kinds outside scripts_ share counter 0 but do not read its script.
  const size_t k = kind < scripts_.size() ? kind : 0;
  // The index counts from 0 and advances even when answerFn_ decides.
  const uint32_t index = breakCount_[k]++;
  if (answerFn_) return answerFn_(kind, index);
  if (kind < scripts_.size() && index < scripts_[k].size()) return scripts_[k][index];
  // Used when the script has run out: with the line script {0, 1} the third line break gets 0.
  // Other kinds get 1.
  return kind == VW_BREAK_LINE ? 0 : 1;
}

Call Char(uint32_t ch) { return Call{VW_SO_CHAR, {ch}}; }
Calls Chars(std::string_view text) {
  Calls calls;
  // Without the cast a byte such as 0xE9 would become 0xFFFFFFE9 where char is signed.
  for (char c : text) calls.push_back(Char(static_cast<unsigned char>(c)));
  return calls;
}
Call Tab() { return Call{VW_SO_TAB, {1}}; }
Call LineBreak() { return Call{VW_SO_BREAK, {VW_BREAK_LINE, 0}}; }
Call PassBreak() { return Call{VW_SO_BREAK, {VW_BREAK_PASS, 0}}; }
Call Label(uint32_t label) { return Call{VW_SO_LABEL, {label}}; }
Call Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return Call{VW_SO_STYLE, {a, b, c, d}};
}

// The five calls before a field's text; XField appends the text and the line break.
Calls FieldHeader(uint32_t label) {
  return {Style(28, 0, 4, 0), Style(28, 0, 2, 0), Label(label), Tab(), Style(28, 0, 3, 0)};
}
Calls BodyOpening() { return {LineBreak(), Style(28, 0, 5, 0)}; }
Calls Separator() { return {Char(','), Char(' ')}; }

Calls SectionStartCalls() {
  const uint32_t tag = VW_DEFINITION_TAG;
  // Builds the nine words DefineBegin records, with index both as the argument and inside the
  // record. begin(4, 1, 1) gives {tag, 4, 28, 4, 1, 0, 0, 1, 0}. Each begin below needs an end
  // with the same index.
  auto begin = [&](uint32_t index, uint32_t w3, uint32_t w6) {
    return Call{VW_SO_DEFINE_BEGIN, {tag, index, 28, index, w3, 0, 0, w6, 0}};
  };
  auto end = [&](uint32_t index) { return Call{VW_SO_DEFINE_END, {tag, index}}; };
  return {
      Call{VW_SO_SECTION_START, {0, 0, 0}},
      Call{VW_SO_SECTION_FORMAT, {0x30100}},
      begin(1, 0, 0xFFFFFFFFu),
      Style(8, 2, 0, 0),
      Style(8, 4, 0, 0),
      Style(8, 3, 0, 0),
      end(1),
      begin(2, 0, 1),
      Style(8, 2, 1, 0),
      end(2),
      begin(3, 0, 1),
      end(3),
      begin(4, 1, 1),
      Style(21, 0, 0, 0),
      Call{VW_SO_LAYOUT, {1, 0, 0, 2160}},
      Style(23, 0, 0, 0),
      Style(13, 2160, 0, 0),
      end(4),
      begin(5, 1, 1),
      Style(13, 0, 0, 0),
      end(5),
  };
}

// Lets a test compare output without regard to where passes end. The input list is left unchanged.
Calls WithoutPassBreaks(const Calls &calls) {
  Calls out;
  for (const Call &c : calls) {
    // The empty check must come before args[0] is read.
    if (!(c.routine == VW_SO_BREAK && !c.args.empty() && c.args[0] == VW_BREAK_PASS)) {
      out.push_back(c);
    }
  }
  return out;
}

// One call per UTF-16 unit, so U+1F600 becomes two calls, 0xD83D and 0xDE00.
Calls Units(std::u16string_view text) {
  Calls calls;
  for (char16_t unit : text) calls.push_back(Char(unit));
  return calls;
}

// u"Hi" gives 5 + 2 + 1 = 8 calls.
Calls XField(uint32_t label, std::u16string_view text) {
  return FieldHeader(label) + Units(text) + Calls{LineBreak()};
}

Call SpanBegin(uint32_t kind, uint32_t value) { return Call{VW_SO_SPAN_BEGIN, {kind, value}}; }
Call SpanEnd(uint32_t kind) { return Call{VW_SO_SPAN_END, {kind, 0}}; }

// The value appears only in the opening call; the closing one repeats the kind with a zero.
Calls Span(uint32_t kind, uint32_t value, const Calls &inner) {
  return Calls{SpanBegin(kind, value)} + inner + Calls{SpanEnd(kind)};
}

// With a name and an address, the space and angle brackets lie inside the party span but outside
// the two inner spans: name "A" and address "x" give 11 calls. An address alone has no brackets,
// and with both empty only the outer pair remains.
Calls Party(uint32_t role, std::u16string_view name, std::u16string_view address,
            uint32_t addressKind) {
  Calls inner;
  if (!name.empty()) inner += Span(VW_SPAN_NAME, 0, Units(name));
  if (!address.empty()) {
    if (!name.empty()) inner += Units(u" <");
    inner += Span(VW_SPAN_ADDRESS, addressKind, Units(address));
    if (!name.empty()) inner += Units(u">");
  }
  return Span(VW_SPAN_PARTY, role, inner);
}

Call Notice(uint32_t kind, uint32_t index) { return Call{VW_SO_NOTICE, {kind, index}}; }

// Fills in the size word and the zero reserved word, so tests give only the fields that vary.
Call Attachment(uint32_t index, uint32_t method, uint32_t flags, uint32_t dataSize,
                std::string storage, std::string data) {
  return Call{VW_SO_ATTACHMENT,
              {static_cast<uint32_t>(sizeof(AttachmentRecord)), index, method, flags, dataSize, 0},
              kUser1,
              kUser2,
              0,
              std::move(storage),
              std::move(data)};
}

// The words are taken as given, without a size word, since Routines::Property checks the size
// itself and does not record it.
Call Property(std::initializer_list<uint32_t> words, std::string path, std::string name) {
  return Call{VW_SO_PROPERTY, CallArgs(words), kUser1, kUser2, 0, std::move(path), std::move(name)};
}

// The record has one path, so the second string stays empty.
Call Part(uint32_t kind, uint32_t flags, uint32_t codePage, uint32_t dataSize, std::string path) {
  return Call{
      VW_SO_PART, {static_cast<uint32_t>(sizeof(PartRecord)), kind, flags, codePage, dataSize, 0},
      kUser1,     kUser2,
      0,          std::move(path),
      {}};
}

}  // namespace testhost
