// Typed calls of the extended rendering's output routines, like
// ../host/output_calls.h for the classic ones.
#ifndef MSGFILTER_SRC_EXTENDED_EXTENDED_CALLS_H
#define MSGFILTER_SRC_EXTENDED_EXTENDED_CALLS_H

#include <msgfilter/extended.h>

#include "../host/output_calls.h"

namespace msgfilter {

inline void SoSpanBegin(const FilterProc *p, uint32_t kind, uint32_t value) {
  SoRoutine<VW_SO_SPAN_BEGIN, SoSpanBeginFn>(p)(kind, value, p->user.user1, p->user.user2);
}

// The value slot is passed as 0, so an end names its span by kind alone.
inline void SoSpanEnd(const FilterProc *p, uint32_t kind) {
  SoRoutine<VW_SO_SPAN_END, SoSpanEndFn>(p)(kind, 0, p->user.user1, p->user.user2);
}

// EmitAttachment builds the record on its stack, so the pointer is good only during the call.
inline void SoAttachment(const FilterProc *p, const AttachmentRecord *record) {
  SoRoutine<VW_SO_ATTACHMENT, SoAttachmentFn>(p)(record, p->user.user1, p->user.user2);
}

// What `index` means depends on `kind`: the attachment's number for a damaged one, but the limit
// itself when the list was cut.
inline void SoNotice(const FilterProc *p, uint32_t kind, uint32_t index) {
  SoRoutine<VW_SO_NOTICE, SoNoticeFn>(p)(kind, index, p->user.user1, p->user.user2);
}

inline void SoPart(const FilterProc *p, const PartRecord *record) {
  SoRoutine<VW_SO_PART, SoPartFn>(p)(record, p->user.user1, p->user.user2);
}

// Unlike the wrappers above, this one hands the host's answer back, narrowed to 16 bits.
inline uint16_t SoProperty(const FilterProc *p, const PropertyRecord *record) {
  return static_cast<uint16_t>(
      SoRoutine<VW_SO_PROPERTY, SoPropertyFn>(p)(record, p->user.user1, p->user.user2));
}

}  // namespace msgfilter

#endif
