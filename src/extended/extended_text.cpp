/*
 * Binds the rule engine to the extended policy, with one decoder for UTF-16LE and one for code
 * pages.
 */
#include "extended_text.h"

#include "../render/text/rule_engine.h"

namespace msgfilter::extended {

namespace {
constexpr uint32_t kFallbackCodePage = 1252;
}  // namespace

void EmitWideText(FilterProc *proc, uint16_t &stop) {
  text::EmitText<ExtendedUnits>(proc, stop, CheckedUtf16LeDecoder{});
}

void EmitCodePageText(FilterProc *proc, uint32_t codePage, uint16_t &stop) {
  const text::CodePage *page = text::FindCodePage(codePage);
  // An unknown code page is read as 1252, so the decoder gets a page.
  if (page == nullptr) page = text::FindCodePage(kFallbackCodePage);
  text::EmitText<ExtendedUnits>(proc, stop, CodePageDecoder{page});
}

}  // namespace msgfilter::extended
