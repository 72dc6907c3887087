/*
 * Connects the filter's numbered C callbacks to one Renderer object. Register sets a function for
 * each routine number on the FilterProc and stores the renderer's address as user1, which every
 * trampoline turns back into the renderer. All trampolines but routine 1's first settle the
 * characters waiting in run_; the attachment entries then get the call where it concerns them,
 * before the format's virtual call, so an override finds them already fed. Only the break routine
 * returns something other than a fixed 0.
 */
#include "renderer.h"

namespace msgview {
namespace {

// One trampoline per routine number: the C signature the filter calls, turned
// into a call on the renderer that user1 names.
int32_t OnChar(uint32_t ch, VwWord user1, VwWord) {
  // A character handled here reaches the entries at once, while one held in run_ reaches them
  // through DeliverRun. A format must send each character down only one of these paths, or the
  // entries get it twice.
  Renderer::FromUser(user1)->attachments().Unit(ch);
  Renderer::FromUser(user1)->Char(ch);
  return 0;
}
int32_t OnTab(uint32_t count, VwWord user1, VwWord) {
  // With 'a' and 'b' still in run_, a tab of count 1 first delivers both characters and then calls
  // Tab(1); without Settle the tab would come out before them.
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->Tab(count);
  return 0;
}
int32_t OnLayout(const LayoutRecord *layout, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->Layout(layout);
  return 0;
}
int32_t OnBreak(uint32_t kind, uint32_t zero, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->Break(kind, zero);
  // Asked after Break, so that what the format writes for the break is already there when
  // AnswerBreak flushes for a caller's answer.
  return Renderer::FromUser(user1)->AnswerBreak(kind);
}
int32_t OnSectionStart(uint32_t a, uint32_t b, uint32_t c, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->SectionStart(a, b, c);
  return 0;
}
int32_t OnDefineBegin(uint32_t tag, uint32_t index, const DefinitionRecord *definition,
                      VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->DefineBegin(tag, index, definition);
  return 0;
}
int32_t OnDefineEnd(uint32_t tag, uint32_t index, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->DefineEnd(tag, index);
  return 0;
}
int32_t OnSectionFormat(uint32_t format, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->SectionFormat(format);
  return 0;
}
int32_t OnLabel(uint32_t label, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->attachments().Label();
  Renderer::FromUser(user1)->Label(label);
  return 0;
}
int32_t OnStyle(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->Style(a, b, c, d);
  return 0;
}

int32_t OnSpanBegin(uint32_t kind, uint32_t value, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->attachments().SpanBegin(kind);
  Renderer::FromUser(user1)->SpanBegin(kind, value);
  return 0;
}
int32_t OnSpanEnd(uint32_t kind, uint32_t zero, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->attachments().SpanEnd(kind);
  Renderer::FromUser(user1)->SpanEnd(kind, zero);
  return 0;
}
int32_t OnAttachment(const AttachmentRecord *record, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->attachments().Record(record);
  Renderer::FromUser(user1)->Attachment(record);
  return 0;
}
int32_t OnNotice(uint32_t kind, uint32_t index, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  // NoticeCall feeds the attachment entries itself; feeding them here as well would give them each
  // notice twice.
  Renderer::FromUser(user1)->NoticeCall(kind, index);
  return 0;
}

int32_t OnPart(const PartRecord *record, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  // The entries take the part by reference, so a null record passes them by. The format still gets
  // the pointer, and a Part override has to allow for null.
  if (record != nullptr) Renderer::FromUser(user1)->attachments().Part(*record);
  Renderer::FromUser(user1)->Part(record);
  return 0;
}

int32_t OnProperty(const PropertyRecord *record, VwWord user1, VwWord) {
  Renderer::FromUser(user1)->Settle();
  Renderer::FromUser(user1)->Property(record);
  return 0;
}

// The inner static_cast compiles only if the function has the signature of its routine's type;
// reinterpret_cast alone would accept a mismatch. A routine number that a format newly handles
// needs a case here, since the default gives null.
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
    case VW_SO_SPAN_BEGIN:
      return reinterpret_cast<VwRoutine>(static_cast<SoSpanBeginFn>(OnSpanBegin));
    case VW_SO_SPAN_END:
      return reinterpret_cast<VwRoutine>(static_cast<SoSpanEndFn>(OnSpanEnd));
    case VW_SO_ATTACHMENT:
      return reinterpret_cast<VwRoutine>(static_cast<SoAttachmentFn>(OnAttachment));
    case VW_SO_NOTICE:
      return reinterpret_cast<VwRoutine>(static_cast<SoNoticeFn>(OnNotice));
    case VW_SO_PART:
      return reinterpret_cast<VwRoutine>(static_cast<SoPartFn>(OnPart));
    case VW_SO_PROPERTY:
      return reinterpret_cast<VwRoutine>(static_cast<SoPropertyFn>(OnProperty));
    default:
      return nullptr;
  }
}

}  // namespace

void Renderer::Register(const FilterRtns &rtns, FilterProc *proc, bool extended) {
  proc_ = proc;
  extended_ = extended;
  std::vector<int16_t> numbers = HandledRoutines();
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
  if (extended) {
    // Every format takes all five (and the dump's one): the notices reach the session whatever
    // the format shows of them, and every routine the filter calls has its
    // typed trampoline (see above), even where the format ignores the call.
    numbers.insert(numbers.end(),
                   {VW_SO_SPAN_BEGIN, VW_SO_SPAN_END, VW_SO_ATTACHMENT, VW_SO_NOTICE, VW_SO_PART});
    if ((RequestFlags() & VW_EXTENDED_PROPERTIES) != 0) numbers.push_back(VW_SO_PROPERTY);
  }
  // Goes through the virtual RoutineFor, so a format can register a function of its own in place
  // of a trampoline.
  for (int16_t number : numbers) rtns.setSoRtn(number, RoutineFor(number), proc);
  // The cast starts from a Renderer pointer and FromUser casts back to the same type, which keeps
  // the round trip valid for a derived format. The renderer must outlive every call the filter
  // makes with this word.
  rtns.setUser(reinterpret_cast<VwWord>(this), 0, proc);
}

VwRoutine Renderer::RoutineFor(int16_t number) const { return Trampoline(number); }

void Renderer::DeliverRun() {
  // One count serves both receivers, so the entries and the format see the same units, entries
  // first as in OnChar.
  const std::size_t count = run_.Take();
  attachments_.Units(run_.data(), count);
  TakeRun(run_.data(), count);
}

VwExtendedArea Renderer::Area() const {
  // Before Register there is no proc, and a classic one is not asked for its area: both give a
  // zeroed result.
  if (proc_ == nullptr || !extended_) return VwExtendedArea{};
  return VwExtendedOf(proc_);
}

int32_t Renderer::AnswerBreak(uint32_t kind) {
  if (!answer_) return kind == VW_BREAK_LINE ? 0 : 1;
  Flush();
  return answer_(kind);
}

}  // namespace msgview
