// Typed calls of the host's output routines. Each takes the routine from its
// slot at the moment of the call, passes the routine's own arguments and then
// the instance's two user words. Slots are fixed at compile time: no lookup by
// number happens on the output path.
#ifndef MSGFILTER_SRC_HOST_OUTPUT_CALLS_H
#define MSGFILTER_SRC_HOST_OUTPUT_CALLS_H

#include <msgfilter/instance.h>
#include <msgfilter/output.h>

#include "routine_slots.h"

namespace msgfilter {

template <int Number, typename Fn>
inline Fn SoRoutine(const FilterProc *proc) {
  constexpr int slot = SoSlotOf(Number);
  static_assert(slot >= 0);
  return reinterpret_cast<Fn>(proc->soRtns.slots[slot]);
}

inline void SoChar(const FilterProc *p, uint32_t ch) {
  SoRoutine<VW_SO_CHAR, SoCharFn>(p)(ch, p->user.user1, p->user.user2);
}

inline void SoTab(const FilterProc *p) {
  SoRoutine<VW_SO_TAB, SoTabFn>(p)(1, p->user.user1, p->user.user2);
}

inline void SoLayout(const FilterProc *p, const LayoutRecord *layout) {
  SoRoutine<VW_SO_LAYOUT, SoLayoutFn>(p)(layout, p->user.user1, p->user.user2);
}

// The answer's low 16 bits, the only output answer the filter uses.
inline uint16_t SoBreak(const FilterProc *p, uint32_t kind) {
  return static_cast<uint16_t>(
      SoRoutine<VW_SO_BREAK, SoBreakFn>(p)(kind, 0, p->user.user1, p->user.user2));
}

inline void SoSectionStart(const FilterProc *p) {
  SoRoutine<VW_SO_SECTION_START, SoSectionStartFn>(p)(0, 0, 0, p->user.user1, p->user.user2);
}

inline void SoDefineBegin(const FilterProc *p, uint32_t index, const DefinitionRecord *d) {
  SoRoutine<VW_SO_DEFINE_BEGIN, SoDefineBeginFn>(p)(VW_DEFINITION_TAG, index, d, p->user.user1,
                                                    p->user.user2);
}

inline void SoDefineEnd(const FilterProc *p, uint32_t index) {
  SoRoutine<VW_SO_DEFINE_END, SoDefineEndFn>(p)(VW_DEFINITION_TAG, index, p->user.user1,
                                                p->user.user2);
}

inline void SoSectionFormat(const FilterProc *p) {
  SoRoutine<VW_SO_SECTION_FORMAT, SoSectionFormatFn>(p)(VW_SECTION_FORMAT, p->user.user1,
                                                        p->user.user2);
}

inline void SoLabel(const FilterProc *p, uint32_t label) {
  SoRoutine<VW_SO_LABEL, SoLabelFn>(p)(label, p->user.user1, p->user.user2);
}

inline void SoStyle(const FilterProc *p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  SoRoutine<VW_SO_STYLE, SoStyleFn>(p)(a, b, c, d, p->user.user1, p->user.user2);
}

}  // namespace msgfilter

#endif
