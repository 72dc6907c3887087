// A child's text as the extended rendering emits it: the rule engine
// (../render/text/rule_engine.h) with the extended policy over the decoder of
// the child's encoding (text_decoders.h), and the literal texts around it.
#ifndef MSGFILTER_SRC_EXTENDED_TEXT_OUTPUT_H
#define MSGFILTER_SRC_EXTENDED_TEXT_OUTPUT_H

#include <msgfilter/instance.h>

#include <cstdint>

#include "path.h"

namespace msgfilter::extended {

// How a child's bytes become code units.
struct Encoding {
  bool wide;          // UTF-16LE
  uint32_t codePage;  // otherwise: the 8-bit code page
};

// The encoding of a string property of `type` in this document.
Encoding EncodingOf(const FilterProc *proc, uint16_t type);

// Emits the text OpenText (string_open.h) left open, through the extended
// rules, and closes it.
void EmitOpenText(FilterProc *proc, uint16_t type, uint16_t &stop);

// Emits the open child's text from the buffer's first block on, then closes
// it.
void EmitOpenChild(FilterProc *proc, Encoding encoding, uint16_t &stop);

// Emits the text of the string property `id` of `type` under `base`, through
// the extended rules; breaks in it replace `stop`. Opens and closes it.
void EmitString(FilterProc *proc, const Path &base, uint16_t id, uint16_t type, uint16_t &stop);

// Emit the open child's text, from the block in the buffer to its end.
void EmitWideText(FilterProc *proc, uint16_t &stop);
void EmitCodePageText(FilterProc *proc, uint32_t codePage, uint16_t &stop);

// Emits ASCII text as characters.
void EmitAscii(FilterProc *proc, const char *text);

// Emits `value` in decimal.
void EmitDecimal(FilterProc *proc, uint64_t value);

}  // namespace msgfilter::extended

#endif
