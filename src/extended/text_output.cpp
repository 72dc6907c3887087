#include "text_output.h"

#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "../layout.h"
#include "../render/text/rule_engine.h"
#include "child_block.h"
#include "extended.h"
#include "text_decoders.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kFallbackCodePage = 1252;

void EmitEncoded(FilterProc *proc, Encoding encoding, uint16_t &stop) {
  if (encoding.wide) {
    EmitWideText(proc, stop);
  } else {
    EmitCodePageText(proc, encoding.codePage, stop);
  }
  EndChild(proc);
}

}  // namespace

Encoding EncodingOf(const FilterProc *proc, uint16_t type) {
  if (type == layout::kTypeUnicode) return Encoding{true, 0};
  return Encoding{false, AreaOf(proc)->codePage};
}

void EmitOpenText(FilterProc *proc, uint16_t type, uint16_t &stop) {
  EmitEncoded(proc, EncodingOf(proc, type), stop);
}

void EmitOpenChild(FilterProc *proc, Encoding encoding, uint16_t &stop) {
  ReadFirstBlock(proc);
  EmitEncoded(proc, encoding, stop);
}

void EmitString(FilterProc *proc, const Path &base, uint16_t id, uint16_t type, uint16_t &stop) {
  char name[kPathRoom];
  base.WithTag(layout::TagOf(id, type), name);
  if (!OpenChild(proc, proc->storage, name)) return;
  EmitOpenChild(proc, EncodingOf(proc, type), stop);
}

void EmitWideText(FilterProc *proc, uint16_t &stop) {
  text::EmitText<ExtendedUnits>(proc, stop, CheckedUtf16LeDecoder{});
}

void EmitCodePageText(FilterProc *proc, uint32_t codePage, uint16_t &stop) {
  const codepages::CodePage *page = codepages::FindCodePage(codePage);
  if (page == nullptr) page = codepages::FindCodePage(kFallbackCodePage);
  text::EmitText<ExtendedUnits>(proc, stop, CodePageDecoder{page});
}

void EmitAscii(FilterProc *proc, const char *text) {
  for (; *text != '\0'; ++text) SoChar(proc, static_cast<uint8_t>(*text));
}

void EmitDecimal(FilterProc *proc, uint64_t value) {
  char digits[24];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) SoChar(proc, static_cast<uint8_t>(digits[--n]));
}

}  // namespace msgfilter::extended
