#include "fuzz_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzfilter {

namespace {

constexpr VwWord kUser2 = static_cast<VwWord>(UINT64_C(0x0F1E2D3CC0DE0002));
constexpr char kPropertyStream[] = "__properties_version1.0";
// A whole document of the largest scenario makes well under a million calls.
constexpr size_t kMaxCallsPerEntry = 4'000'000;

}  // namespace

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
  static void ReadOnly(const Output &out, uint16_t routine) {
    if (!out.inRead_) Fail("routine %u called during %s", routine, out.entry_);
  }
  static void SectionOnly(const Output &out, uint16_t routine) {
    if (out.inRead_) Fail("routine %u called during VwStreamRead", routine);
  }
  static Call Make(uint16_t routine, std::initializer_list<uint32_t> args) {
    Call c;
    c.routine = routine;
    for (uint32_t a : args) c.args[c.argc++] = a;
    return c;
  }

  static int32_t Char(uint32_t ch, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 1);
    ReadOnly(out, 1);
    if (ch < 0x20 || ch > 0x7F) Fail("character %u outside 0x20 to 0x7F", ch);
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
    if (label < VW_LABEL_FIRST || label > VW_LABEL_LAST || label == 79468u || label == 79472u) {
      Fail("label %u", label);
    }
    out.calls_.push_back(Make(97, {label}));
    return 0;
  }
  static int32_t Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord u1, VwWord u2) {
    Output &out = Self(u1, u2, 99);
    if (out.inRead_ && (a != 28 || b != 0 || c < 2 || c > 5 || d != 0)) {
      Fail("style (%u, %u, %u, %u) during VwStreamRead", a, b, c, d);
    }
    out.calls_.push_back(Make(99, {a, b, c, d}));
    return 0;
  }
};

Output::Output() { calls_.reserve(4096); }

void Output::Register(const FilterRtns &rtns, FilterProc *proc, bool breakRoutine,
                      bool textRoutines) {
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
  rtns.setUser(reinterpret_cast<VwWord>(this), kUser2, proc);
}

void Output::Enter(const char *entry, bool streamRead) {
  entry_ = entry;
  callsAtEnter_ = calls_.size();
  inRead_ = streamRead;
  finalAnswered_ = false;
  lineBreaks_ = 0;
  closingBreaks_ = 0;
}

void Output::Leave() {
  entry_ = nullptr;
  inRead_ = false;
  finalAnswered_ = false;
}

void Output::Answer(const ReadStep *step) { step_ = step; }

int32_t Output::Break(uint32_t kind, uint32_t, uintptr_t) {
  if (calls_.size() - callsAtEnter_ > kMaxCallsPerEntry) {
    Fail("more than %zu output calls in one %s", kMaxCallsPerEntry, entry_);
  }
  if (kind == VW_BREAK_PASS) {
    const uint32_t index = closingBreaks_++;
    if (step_ != nullptr && index < step_->closingZeros) {
      return step_->zeroAsHighBits ? 0x10000 : 0;
    }
    finalAnswered_ = true;
    return step_ != nullptr && step_->closingAsFFFF ? 0xFFFF : 1;
  }
  const uint32_t index = lineBreaks_++;
  const bool stop = step_ != nullptr && ((step_->lineAnswers >> (index % 32)) & 1u);
  if (stop) return step_->lineOnesAsHighBits ? 0x7FFF0001 : 1;
  return step_ != nullptr && step_->zeroAsHighBits ? 0x30000 : 0;
}

void Output::Clear() { calls_.clear(); }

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

void Host::OnBreach(void *, const std::string &what) { Fail("%s", what.c_str()); }

const char *Host::Gate(void *context) {
  const Output &output = static_cast<Host *>(context)->output_;
  if (output.entry() == nullptr) return "outside an entry point";
  if (output.finalAnswered()) return "after a closing break was answered nonzero";
  return nullptr;
}

void Host::CheckOpenChildren(const char *after, bool propertyStreamOpen) {
  core_.CheckOpenChildren(after, propertyStreamOpen ? kPropertyStream : nullptr);
}

}  // namespace fuzzfilter
