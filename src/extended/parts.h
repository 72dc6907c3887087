// The streams a converting host copies as they are stored: the HTML and RTF
// bodies, the original internet headers and the message ids, each named by a
// PartRecord.
#ifndef MSGFILTER_SRC_EXTENDED_PARTS_H
#define MSGFILTER_SRC_EXTENDED_PARTS_H

#include <msgfilter/extended.h>
#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// Where each part is stored.
struct PartSource {
  uint32_t kind;
  uint16_t id;
  bool binary;  // stored as bytes in the internet code page, or as a string
};

inline constexpr PartSource kParts[] = {
    {VW_PART_HTML_BODY, 0x1013, true},          {VW_PART_RTF_BODY, 0x1009, true},
    {VW_PART_TRANSPORT_HEADERS, 0x007D, false}, {VW_PART_MESSAGE_ID, 0x1035, false},
    {VW_PART_IN_REPLY_TO, 0x1042, false},
};

// Emits one VW_SO_PART per part the message stores.
void EmitParts(FilterProc *proc);

}  // namespace msgfilter::extended

#endif
