// A child's text as the classic rendering emits it: the rule engine
// (rule_engine.h) with the classic policy, over the decoder of the child's
// string width (unit_decoders.h).
//
//   rule_engine.h     EmitText: the character rules, a template over the
//                     policy and the decoder
//   unit_decoders.h   the decoder interface; bytes and UTF-16LE
//   text_output.cpp   the two instances the field sequence calls
#ifndef MSGFILTER_SRC_RENDER_TEXT_TEXT_OUTPUT_H
#define MSGFILTER_SRC_RENDER_TEXT_TEXT_OUTPUT_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::text {

// Emits the open child's 8-bit text, from the block in the buffer to the end
// of the child.
void EmitByteText(FilterProc *proc, uint16_t &stop);

// The same over UTF-16LE code units. A unit split between two reads is
// joined; an odd byte at the end of the child is dropped.
void EmitUtf16LeText(FilterProc *proc, uint16_t &stop);

}  // namespace msgfilter::text

#endif
