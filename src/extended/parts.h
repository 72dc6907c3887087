// The streams a converting host copies as they are stored: the bodies (plain,
// RTF, HTML) in the order they are shown, the original internet headers and
// the message ids, each named by a PartRecord.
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
  bool binary;  // stored as bytes, or as a string
};

// The bodies first, in the order that stands when the message names no
// native body; then the other parts, in the order they are emitted.
inline constexpr PartSource kParts[] = {
    {VW_PART_HTML_BODY, 0x1013, true},   {VW_PART_RTF_BODY, 0x1009, true},
    {VW_PART_PLAIN_BODY, 0x1000, false}, {VW_PART_TRANSPORT_HEADERS, 0x007D, false},
    {VW_PART_MESSAGE_ID, 0x1035, false}, {VW_PART_IN_REPLY_TO, 0x1042, false},
};
inline constexpr uint32_t kBodyParts = 3;

// Emits one VW_SO_PART per part the message stores: the bodies in the order
// they are shown, the first marked VW_PART_SHOWN, then the others.
void EmitParts(FilterProc *proc);

}  // namespace msgfilter::extended

#endif
