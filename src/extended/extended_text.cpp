#include "extended_text.h"

#include "../render/text/rule_engine.h"

namespace msgfilter::extended {

void EmitWideText(FilterProc *proc, uint16_t &stop) {
  text::EmitText<ExtendedUnits>(proc, stop, CheckedUtf16LeDecoder{});
}

void EmitCodePageText(FilterProc *proc, uint32_t codePage, uint16_t &stop) {
  text::EmitText<ExtendedUnits>(proc, stop, CodePageDecoder{ByteDecoder::For(codePage)});
}

}  // namespace msgfilter::extended
