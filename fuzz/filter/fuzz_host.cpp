/*
 * Each output routine receives the host's two user words, finds its Output through them, checks
 * phase and arguments, then appends a Call to the recording. Register installs the routines, and
 * after that every call depends on the state that Enter and Leave bracket around an entry point.
 * Breaks go one step further: Output::Break picks the answer from the current ReadStep and notes
 * when a nonzero closing answer has ended the read. Host consults the same Output state through
 * Gate, so storage calls and output calls obey one rule about when they may happen. A breach on
 * either side ends in Fail, which aborts the process.
 */
#include "fuzz_host.h"

#include <msgfilter/extended.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzfilter {

namespace {

// Passed to setUser in Register and compared in Self. Its halves differ, so where VwWord has 64
// bits a user word cut to 32 bits no longer matches.
constexpr VwWord kUser2 = static_cast<VwWord>(UINT64_C(0x0F1E2D3CC0DE0002));
constexpr char kPropertyStream[] = "__properties_version1.0";
// A whole document of the largest scenario makes well under a million calls.
constexpr size_t kMaxCallsPerEntry = 4'000'000;

}  // namespace

// Never returns, so code after a failed check may rely on the checked condition without a return
// or else of its own.
void Fail(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("filter contract broken: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// ---- Output ----------------------------------------------------------------

struct Routines {
  // The first step of each routine. user2 is compared before user1 is turned into a reference,
  // because swapped or damaged user words would otherwise be dereferenced. The routine number
  // serves only the messages.
  static Output &Self(VwWord user1, VwWord user2, uint16_t routine) {
    if (user2 != kUser2)
      Fail("routine %u called with user2 %#llx", routine, static_cast<unsigned long long>(user2));
    Output &out = *reinterpret_cast<Output *>(user1);
    if (out.entry_ == nullptr) Fail("routine %u called outside an entry point", routine);
    if (out.finalAnswered_) {
      Fail("routine %u called after a closing break was answered nonzero", routine);
    }
    return out;
  }
  // inRead_ is true only between an Enter with streamRead set and the next Leave. Style and Notice
  // call neither this check nor SectionOnly, so they are accepted in both phases.
  static void ReadOnly(const Output &out, uint16_t routine) {
    if (!out.inRead_) Fail("routine %u called during %s", routine, out.entry_);
  }
  static void SectionOnly(const Output &out, uint16_t routine) {
    if (out.inRead_) Fail("routine %u called during VwStreamRead", routine);
  }
  // Takes at most nine words, the size of Call::args; DefineBegin uses all nine. Unused words stay
  // zero, which lets Call's equality compare the whole array.
  static Call Make(uint16_t routine, std::initializer_list<uint32_t> args) {
    Call c;
    c.routine = routine;
    for (uint32_t a : args) c.args[c.argc++] = a;
    return c;
  }

  static int32_t Char(uint32_t ch, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 1);
    ReadOnly(out, 1);
    if (out.extended_) {
      // The extended mode takes one UTF-16 unit per call, so a surrogate pair arrives as two
      // calls. The ranges differ at the edges: 0x7F passes in a classic document but not here,
      // while 0xA0 passes only here.
      if (ch < 0x20 || ch > 0xFFFF || (ch >= 0x7F && ch <= 0x9F)) Fail("unit %#x", ch);
    } else if (ch < 0x20 || ch > 0x7F) {
      Fail("character %u outside 0x20 to 0x7F", ch);
    }
    out.calls_.push_back(Make(1, {ch}));
    return 0;
  }
  static int32_t Tab(uint32_t n, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 2);
    ReadOnly(out, 2);
    if (n != 1) Fail("tab with %u", n);
    out.calls_.push_back(Make(2, {n}));
    return 0;
  }
  static int32_t Layout(const LayoutRecord *l, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 4);
    SectionOnly(out, 4);
    out.calls_.push_back(Make(4, {l->word1, l->word2, l->word3, l->width}));
    return 0;
  }
  static int32_t Break(uint32_t kind, uint32_t zero, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 5);
    ReadOnly(out, 5);
    if ((kind != VW_BREAK_LINE && kind != VW_BREAK_PASS) || zero != 0) {
      Fail("break (%u, %u)", kind, zero);
    }
    // Recorded before the answer is chosen, so the call count tested in Output::Break already
    // includes this break.
    out.calls_.push_back(Make(5, {kind, zero}));
    return out.Break(kind, zero, u2);
  }
  static int32_t SectionStart(uint32_t a, uint32_t b, uint32_t c, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 18);
    SectionOnly(out, 18);
    out.calls_.push_back(Make(18, {a, b, c}));
    return 0;
  }
  static int32_t DefineBegin(uint32_t tag, uint32_t index, const DefinitionRecord *d, VwWord u1,
                             VwWord u2) {
    Output &out = Self(u1, u2, 49);
    SectionOnly(out, 49);
    // The record repeats the index that was also passed as an argument, and both must agree. The
    // record is copied word by word, so the recording never keeps the filter's pointer.
    if (d->size != 28 || d->index != index) Fail("definition record %u/%u", d->size, d->index);
    out.calls_.push_back(Make(
        49, {tag, index, d->size, d->index, d->word3, d->word4, d->word5, d->word6, d->word7}));
    return 0;
  }
  static int32_t DefineEnd(uint32_t tag, uint32_t index, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 50);
    SectionOnly(out, 50);
    out.calls_.push_back(Make(50, {tag, index}));
    return 0;
  }
  static int32_t SectionFormat(uint32_t format, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 90);
    SectionOnly(out, 90);
    out.calls_.push_back(Make(90, {format}));
    return 0;
  }
  static int32_t Label(uint32_t label, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 97);
    ReadOnly(out, 97);
    // A label in the extended range passes at once in an extended document. Any other label must
    // lie in the classic range, which has two holes, 79468 and 79472.
    const bool extendedLabel = out.extended_ && label >= VW_XLABEL_FIRST && label <= VW_XLABEL_LAST;
    if (!extendedLabel &&
        (label < VW_LABEL_FIRST || label > VW_LABEL_LAST || label == 79468u || label == 79472u)) {
      Fail("label %u", label);
    }
    out.calls_.push_back(Make(97, {label}));
    return 0;
  }
  static int32_t Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 99);
    // While reading, only the styles (28, 0, 2 to 5, 0) are accepted. Outside a read the four
    // arguments are recorded without a range check.
    if (out.inRead_ && (a != 28 || b != 0 || c < 2 || c > 5 || d != 0)) {
      Fail("style (%u, %u, %u, %u) during VwStreamRead", a, b, c, d);
    }
    // A field begins with the header style: every span of the last one closed.
    if (out.inRead_ && c == VW_DEFINITION_HEADER && !out.spans_.empty()) {
      Fail("a field began with %zu spans open", out.spans_.size());
    }
    out.calls_.push_back(Make(99, {a, b, c, d}));
    return 0;
  }

  // The extended routines: only in an extended document, only while reading.
  static Output &Extended(VwWord u1, VwWord u2, uint16_t routine) {
    // Self runs first, so a bad user word or a call outside an entry point is reported before the
    // document's mode is looked at.
    Output &out = Self(u1, u2, routine);
    if (!out.extended_) Fail("routine %u in a classic document", routine);
    return out;
  }
  // A path of a record: terminated within its room; a path from the document
  // storage, without empty components. Its hash stands for it in the call.
  static uint32_t PathHash(const char *path, size_t room, bool mayBeEmpty) {
    // strnlen returns room when it finds no zero byte, so the longest accepted path has room - 1
    // characters and nothing past the field is read.
    const size_t n = strnlen(path, room);
    if (n == room) Fail("a record's path is not terminated");
    if (n == 0 && !mayBeEmpty) Fail("a record's path is empty");
    if (n != 0 && (path[0] == '/' || path[n - 1] == '/' || std::strstr(path, "//") != nullptr)) {
      Fail("a record's path \"%s\"", path);
    }
    // 32-bit FNV-1a; the unsigned product wraps by design. The cast keeps bytes above 0x7F from
    // being sign-extended. An empty path yields the starting value 2166136261, not zero.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(path[i])) * 16777619u;
    return h;
  }
  static int32_t SpanBegin(uint32_t kind, uint32_t value, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_SPAN_BEGIN);
    ReadOnly(out, VW_SO_SPAN_BEGIN);
    if (kind < VW_SPAN_PARTY || kind > VW_SPAN_RESPONSE) Fail("span kind %u", kind);
    if (kind == VW_SPAN_PARTY && value > VW_ROLE_RESOURCE) Fail("party role %u", value);
    if (kind == VW_SPAN_ADDRESS && value > VW_ADDRESS_OTHER) Fail("address kind %u", value);
    // An answer follows its attendee, outside every span, and is one of the
    // stored statuses.
    const Call *last = out.calls_.empty() ? nullptr : &out.calls_.back();
    // Only the latest call counts: the end of a party span, or the character '('. Thus party end,
    // '(', response begin is accepted, while a response right after a space is not.
    const bool afterParty =
        last != nullptr && ((last->routine == VW_SO_SPAN_END && last->args[0] == VW_SPAN_PARTY) ||
                            (last->routine == 1 && last->args[0] == '('));
    if (kind == VW_SPAN_RESPONSE &&
        (value < VW_RESPONSE_ORGANIZED || value > VW_RESPONSE_NOT_RESPONDED ||
         !out.spans_.empty() || !afterParty)) {
      Fail("response %u after %zu spans", value, out.spans_.size());
    }
    // These four kinds carry a meaning in value; for every other kind it must be zero. An
    // attachment's value is recorded without a range check.
    if (kind != VW_SPAN_PARTY && kind != VW_SPAN_ATTACHMENT && kind != VW_SPAN_ADDRESS &&
        kind != VW_SPAN_RESPONSE && value != 0) {
      Fail("span %u with value %u", kind, value);
    }
    // Tested before the push, so eight spans may be open and a ninth fails.
    if (out.spans_.size() >= 8) Fail("spans nested %zu deep", out.spans_.size());
    out.spans_.push_back(kind);
    out.calls_.push_back(Make(VW_SO_SPAN_BEGIN, {kind, value}));
    return 0;
  }
  static int32_t SpanEnd(uint32_t kind, uint32_t zero, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_SPAN_END);
    ReadOnly(out, VW_SO_SPAN_END);
    // Spans close innermost first. With a party open and an address inside it, ending the party
    // before the address fails, and so does an end with nothing open.
    if (out.spans_.empty() || out.spans_.back() != kind || zero != 0) {
      Fail("span end (%u, %u) with %zu open", kind, zero, out.spans_.size());
    }
    out.spans_.pop_back();
    out.calls_.push_back(Make(VW_SO_SPAN_END, {kind, zero}));
    return 0;
  }
  static int32_t Attachment(const AttachmentRecord *a, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_ATTACHMENT);
    ReadOnly(out, VW_SO_ATTACHMENT);
    // The method is passed as the message stores it, known or not.
    if (a->size != sizeof(AttachmentRecord) || (a->flags & ~7u) != 0 || a->reserved != 0) {
      Fail("attachment record %u %u %u %u", a->size, a->method, a->flags, a->reserved);
    }
    const bool hasData = (a->flags & VW_ATTACH_HAS_DATA) != 0;
    const uint32_t storage = PathHash(a->storage, sizeof a->storage, false);
    // The data path may be empty here; the next check narrows that to attachments without
    // VW_ATTACH_HAS_DATA.
    const uint32_t data = PathHash(a->data, sizeof a->data, true);
    if (hasData && a->data[0] == '\0') Fail("an attachment with data names none");
    out.calls_.push_back(Make(
        VW_SO_ATTACHMENT, {a->size, a->index, a->method, a->flags, a->dataSize, storage, data}));
    return 0;
  }
  // Has no ReadOnly check, unlike the other extended routines, so a notice may also come from an
  // entry point that is not a read.
  static int32_t Notice(uint32_t kind, uint32_t index, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_NOTICE);
    if ((kind < VW_NOTICE_RECIPIENT || kind > VW_NOTICE_TEXT) && kind != VW_NOTICE_REPLY_TO &&
        kind != VW_NOTICE_PROPERTIES_CUT && kind != VW_NOTICE_ATTENDEE) {
      Fail("notice kind %u", kind);
    }
    out.calls_.push_back(Make(VW_SO_NOTICE, {kind, index}));
    return 0;
  }
  // A property record of the dump: its words within their ranges, its
  // paths terminated, a name's stream only for a string name.
  static int32_t Property(const PropertyRecord *p, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_PROPERTY);
    ReadOnly(out, VW_SO_PROPERTY);
    constexpr uint32_t kFlags = VW_PROPERTY_HAS_DATA | VW_PROPERTY_NAMED | VW_PROPERTY_STRING_NAME |
                                VW_PROPERTY_UNMAPPED | VW_PROPERTY_EMBEDDED |
                                VW_PROPERTY_MULTI_VALUE;
    const bool named = (p->flags & VW_PROPERTY_NAMED) != 0;
    // The named flag must agree with the property id in the tag's upper half: 0x8005001F has id
    // 0x8005 and must be named, 0x0037001F must not. A multi-value index must be below its count
    // unless the count is zero. A size without data is allowed only for an embedded object.
    if (p->size != sizeof(PropertyRecord) || p->where > VW_WHERE_ATTACHMENT ||
        (p->flags & ~kFlags) != 0 || named != (p->tag >> 16 >= 0x8000) ||
        ((p->flags & VW_PROPERTY_MULTI_VALUE) != 0 && p->valueCount != 0 &&
         p->valueIndex >= p->valueCount) ||
        ((p->flags & VW_PROPERTY_HAS_DATA) == 0 && p->dataSize != 0 &&
         (p->flags & VW_PROPERTY_EMBEDDED) == 0)) {
      Fail("property record %u %u %08x %x", p->size, p->where, p->tag, p->flags);
    }
    if (!out.spans_.empty()) Fail("a property record inside a span");
    const uint32_t path = PathHash(p->path, sizeof p->path, true);
    const bool stringName = (p->flags & VW_PROPERTY_STRING_NAME) != 0;
    // A string name must have a stream path. The check after it covers the reverse, so the flag
    // and the path are present or absent together.
    const uint32_t name = PathHash(p->namePath, sizeof p->namePath, !stringName);
    if (!stringName && p->namePath[0] != '\0') Fail("a name's stream without a string name");
    out.calls_.push_back(Make(VW_SO_PROPERTY, {p->where, p->index, p->tag, p->flags, p->dataSize,
                                               p->valueIndex, path, name}));
    return 0;
  }
  static int32_t Part(const PartRecord *p, VwWord u1, VwWord u2) {
    Output &out = Extended(u1, u2, VW_SO_PART);
    ReadOnly(out, VW_SO_PART);
    const bool body = p->kind == VW_PART_HTML_BODY || p->kind == VW_PART_RTF_BODY ||
                      p->kind == VW_PART_PLAIN_BODY;
    const bool known = (p->kind >= VW_PART_HTML_BODY && p->kind <= VW_PART_PLAIN_BODY) ||
                       (p->kind >= VW_PART_REFERENCES && p->kind <= VW_PART_CONTENT_LOCATION);
    // A part must hold at least one byte, and the shown flag belongs to the three body kinds
    // alone.
    if (p->size != sizeof(PartRecord) || !known ||
        (p->flags & ~(VW_PART_WIDE | VW_PART_SHOWN)) != 0 ||
        ((p->flags & VW_PART_SHOWN) != 0 && !body) || p->reserved != 0 || p->dataSize == 0) {
      Fail("part record %u %u %u %u %u", p->size, p->kind, p->flags, p->reserved, p->dataSize);
    }
    // A party's X.500 address comes within its party, an attachment's
    // content location directly within its entry, every other part outside
    // spans.
    if (p->kind == VW_PART_X500) {
      // Only the innermost span matters here, whereas a content location below needs the
      // attachment span to be the sole one open.
      if (out.spans_.empty() || out.spans_.back() != VW_SPAN_PARTY) {
        Fail("an X.500 part outside a party");
      }
    } else if (p->kind == VW_PART_CONTENT_LOCATION) {
      if (out.spans_.size() != 1 || out.spans_.back() != VW_SPAN_ATTACHMENT) {
        Fail("a content location outside an attachment's entry");
      }
    } else if (!out.spans_.empty()) {
      Fail("a part record inside a span");
    }
    // The bodies come together within one read, the shown one first and
    // only it flagged.
    if (body) {
      // Calls from before this Enter are ignored, so the first body of a read never counts as
      // following one from an earlier read.
      const Call *last = out.calls_.size() > out.callsAtEnter_ ? &out.calls_.back() : nullptr;
      const bool follows =
          last != nullptr && last->routine == VW_SO_PART &&
          (last->args[1] == VW_PART_HTML_BODY || last->args[1] == VW_PART_RTF_BODY ||
           last->args[1] == VW_PART_PLAIN_BODY);
      // Equality is the error. A first body has follows false and must be flagged; a later one has
      // follows true and must not be. An unflagged first body gives false == false and fails.
      if (((p->flags & VW_PART_SHOWN) != 0) == follows) Fail("the shown body is not the first");
    }
    const uint32_t path = PathHash(p->path, sizeof p->path, false);
    out.calls_.push_back(
        Make(VW_SO_PART, {p->size, p->kind, p->flags, p->codePage, p->dataSize, path}));
    return 0;
  }
};

Output::Output() { calls_.reserve(4096); }

void Output::Register(const FilterRtns &rtns, FilterProc *proc, bool breakRoutine,
                      bool textRoutines, bool extendedRoutines) {
  // The routines have different signatures but are stored as one VwRoutine type, so each number
  // must be paired with the function whose parameters the filter passes for it.
  auto reg = [&](int16_t number, auto routine) {
    rtns.setSoRtn(number, reinterpret_cast<VwRoutine>(routine), proc);
  };
  reg(VW_SO_LAYOUT, &Routines::Layout);
  reg(VW_SO_SECTION_START, &Routines::SectionStart);
  reg(VW_SO_DEFINE_BEGIN, &Routines::DefineBegin);
  reg(VW_SO_DEFINE_END, &Routines::DefineEnd);
  reg(VW_SO_SECTION_FORMAT, &Routines::SectionFormat);
  if (breakRoutine) reg(VW_SO_BREAK, &Routines::Break);
  if (textRoutines) {
    reg(VW_SO_CHAR, &Routines::Char);
    reg(VW_SO_TAB, &Routines::Tab);
    reg(VW_SO_LABEL, &Routines::Label);
    reg(VW_SO_STYLE, &Routines::Style);
  }
  if (extendedRoutines) {
    reg(VW_SO_SPAN_BEGIN, &Routines::SpanBegin);
    reg(VW_SO_SPAN_END, &Routines::SpanEnd);
    reg(VW_SO_ATTACHMENT, &Routines::Attachment);
    reg(VW_SO_NOTICE, &Routines::Notice);
    reg(VW_SO_PART, &Routines::Part);
    reg(VW_SO_PROPERTY, &Routines::Property);
  }
  // The filter keeps this object's address as user1, so the Output must stay alive and in place
  // for as long as the instance may call the routines.
  rtns.setUser(reinterpret_cast<VwWord>(this), kUser2, proc);
}

// Restarts both break counters, so a step's answers count from the first break of each entry. The
// recording, the open spans and the step itself carry over; SetExtended clears the spans and
// Answer replaces the step.
void Output::Enter(const char *entry, bool streamRead) {
  entry_ = entry;
  callsAtEnter_ = calls_.size();
  inRead_ = streamRead;
  finalAnswered_ = false;
  lineBreaks_ = 0;
  closingBreaks_ = 0;
}

// With entry_ null, both Self and Host::Gate refuse whatever the filter calls until the next
// Enter.
void Output::Leave() {
  entry_ = nullptr;
  inRead_ = false;
  finalAnswered_ = false;
}

// Keeps the pointer, not a copy: the step must outlive the reads it answers, and it stays in force
// until the next Answer.
void Output::Answer(const ReadStep *step) { step_ = step; }

// Answers are judged by their low 16 bits: 0x10000 and 0x30000 count as zero, 0x7FFF0001 as one.
// The scenario can thus vary the high bits without changing what an answer means.
int32_t Output::Break(uint32_t kind, uint32_t, uintptr_t) {
  if (calls_.size() - callsAtEnter_ > kMaxCallsPerEntry) {
    Fail("more than %zu output calls in one %s", kMaxCallsPerEntry, entry_);
  }
  if (kind == VW_BREAK_PASS) {
    // With closingZeros at 2, the closing breaks with index 0 and 1 are answered zero and the read
    // may go on. The third gets a nonzero answer and sets finalAnswered_, after which any further
    // call fails.
    const uint32_t index = closingBreaks_++;
    if (step_ != nullptr && index < step_->closingZeros) {
      return step_->zeroAsHighBits ? 0x10000 : 0;
    }
    finalAnswered_ = true;
    return step_ != nullptr && step_->closingAsFFFF ? 0xFFFF : 1;
  }
  const uint32_t index = lineBreaks_++;
  // Bit n of lineAnswers answers line break n, repeating every 32 breaks: 0x5 stops at breaks 0
  // and 2, then at 32 and 34. A stop here leaves finalAnswered_ unset, since the filter still has
  // calls to make before it returns.
  const bool stop = step_ != nullptr && ((step_->lineAnswers >> (index % 32)) & 1u);
  if (stop) return step_->lineOnesAsHighBits ? 0x7FFF0001 : 1;
  return step_ != nullptr && step_->zeroAsHighBits ? 0x30000 : 0;
}

// For use between entry points. Enter stores the current size in callsAtEnter_, and clearing
// during an entry would make the unsigned subtraction in Break wrap around.
void Output::Clear() { calls_.clear(); }

// The number of closing breaks depends on the script, so leaving them out makes recordings taken
// with different answers comparable. A from at or past the end gives an empty result.
std::vector<Call> Output::Content(size_t from) const {
  std::vector<Call> out;
  for (size_t i = from; i < calls_.size(); ++i) {
    const Call &c = calls_[i];
    if (c.routine == VW_SO_BREAK && c.args[0] == VW_BREAK_PASS) continue;
    out.push_back(c);
  }
  return out;
}

// ---- Host ------------------------------------------------------------------

Host::Host(const Document &document, const Output &output)
    : output_(output), core_(hostcore::Hooks{this, &OnBreach, nullptr, &Gate}) {
  core_.faults() = document.faults;
  for (const auto &[name, bytes] : document.streams) core_.Put(name, bytes);
}

// The text goes through "%s" because it may contain percent signs, which Fail would otherwise read
// as format directives.
void Host::OnBreach(void *, const std::string &what) { Fail("%s", what.c_str()); }

// The context is the Host itself, as given to the core in the constructor. A returned text is the
// reason for refusing the call; null lets it proceed. The Output is held by reference and must
// outlive the Host.
const char *Host::Gate(void *context) {
  const Output &output = static_cast<Host *>(context)->output_;
  if (output.entry() == nullptr) return "outside an entry point";
  if (output.finalAnswered()) return "after a closing break was answered nonzero";
  return nullptr;
}

// Turns the flag into the name of the one child that must be open; null stands for none.
void Host::CheckOpenChildren(const char *after, bool propertyStreamOpen) {
  core_.CheckOpenChildren(after, propertyStreamOpen ? kPropertyStream : nullptr);
}

}  // namespace fuzzfilter
