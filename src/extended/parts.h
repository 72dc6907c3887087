// The streams a converting host copies as they are stored: the HTML and RTF
// bodies, the original internet headers and the message ids, each named by a
// PartRecord.
#ifndef MSGFILTER_SRC_EXTENDED_PARTS_H
#define MSGFILTER_SRC_EXTENDED_PARTS_H

#include <msgfilter/instance.h>

namespace msgfilter::extended {

// Emits one VW_SO_PART per part the message stores.
void EmitParts(FilterProc *proc);

}  // namespace msgfilter::extended

#endif
