/*
 * Binds the EmitText template to the classic policy once per decoder, so callers need not include
 * the engine.
 */
#include "text_output.h"

#include "rule_engine.h"
#include "unit_decoders.h"

namespace msgfilter::text {

void EmitByteText(FilterProc *proc, uint16_t &stop) {
  EmitText<ClassicUnits>(proc, stop, ByteDecoder{});
}

void EmitUtf16LeText(FilterProc *proc, uint16_t &stop) {
  EmitText<ClassicUnits>(proc, stop, Utf16LeDecoder{});
}

}  // namespace msgfilter::text
