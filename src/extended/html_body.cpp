#include "html_body.h"

#include "../codepages/codepage.h"
#include "../codepages/iso2022jp.h"
#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "../html/html_text.h"
#include "../layout.h"
#include "child_block.h"
#include "extended.h"
#include "html_charset.h"
#include "path.h"
#include "string_open.h"
#include "text_decoders.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kFallbackCodePage = 1252;

// The converter's output as output calls. The body opening (a break and the
// body's definition) comes with the first text, so a body of nothing but
// markup shows nothing.
class BodySink {
 public:
  BodySink(FilterProc *proc, uint16_t &stop) : proc_(proc), stop_(stop) {}
  // Units that are filtered out return before Open, so they cannot start a body on their own.
  void Char(uint16_t unit) {
    if (!ExtendedUnits::Emits(unit)) return;
    Open();
    SoChar(proc_, unit);
  }
  void Tab() {
    Open();
    SoTab(proc_);
  }
  void LineBreak() {
    Open();
    stop_ = SoBreak(proc_, VW_BREAK_LINE);
  }

 private:
  void Open() {
    if (opened_) return;
    opened_ = true;
    stop_ = SoBreak(proc_, VW_BREAK_LINE);
    SoStyle(proc_, VW_STYLE_USE, 0, VW_DEFINITION_BODY, 0);
  }
  FilterProc *proc_;
  uint16_t &stop_;
  bool opened_ = false;
};

// Feeds the open child's bytes, decoded by `decode`, to `html`, block by
// block; a sequence cut by a block's end is carried to the next. The first
// `held` bytes are in the buffer already, `skip` of them a byte-order mark.
template <typename Decode>
void FeedChild(FilterProc *proc, html::HtmlText<BodySink> &html, uint32_t held, uint32_t skip,
               Decode &&decode) {
  ReadPosition &pos = proc->position;
  uint8_t *const buffer = proc->buffer;
  uint32_t carry = held;
  uint32_t start = skip;
  for (;;) {
    uint16_t count = 0;
    FileRead(pos.child, buffer + carry, static_cast<uint16_t>(VW_BUFFER_SIZE - carry), &count);
    const bool end = count == 0;
    const uint32_t fill = carry + count;
    uint32_t at = start;
    start = 0;
    while (at < fill) {
      uint16_t units[2] = {0, 0};
      uint16_t produced = 0;
      const uint32_t taken = decode(buffer + at, fill - at, end, units, &produced);
      if (taken == 0) break;
      for (uint32_t k = 0; k < produced && k < 2; ++k) html.Feed(units[k]);
      at += taken;
    }
    if (end) break;
    carry = fill - at;
    for (uint32_t k = 0; k < carry; ++k) buffer[k] = buffer[at + k];
  }
  html.Finish();
}

}  // namespace

bool EmitHtmlBody(FilterProc *proc, uint16_t &stop) {
  char name[kPathRoom];
  Path().WithTag(layout::TagOf(kHtmlBodyId, layout::kTypeBinary), name);
  uint16_t type = layout::kTypeBinary;
  if (PresentType(proc, kHtmlBodyId) == kTypeAbsent) return false;
  if (!OpenChild(proc, proc->storage, name)) {
    type = OpenString(proc, Path(), kHtmlBodyId);
    if (type == 0) return false;
  }
  const uint32_t held = type == layout::kTypeUnicode ? 0 : ReadHtmlPrefix(proc);
  const HtmlEncoding encoding = HtmlEncodingOf(proc, type, held);
  const uint32_t codePage = encoding.codePage;
  const bool wide = encoding.wide;
  BodySink sink(proc, stop);
  html::HtmlText<BodySink> html(sink);
  if (wide) {
    FeedChild(proc, html, held, encoding.skip,
              [](const uint8_t *p, uint32_t available, bool, uint16_t *units, uint16_t *count) {
                if (available < 2) return 0u;
                units[0] = layout::Le16(p);
                *count = 1;
                return 2u;
              });
  } else if (codepages::IsIso2022JpCodePage(codePage)) {
    codepages::Iso2022JpState state;
    FeedChild(
        proc, html, held, encoding.skip,
        [&state](const uint8_t *p, uint32_t available, bool end, uint16_t *units, uint16_t *count) {
          const codepages::DecodedChar c = codepages::DecodeIso2022Jp(state, p, available, end);
          units[0] = c.unit[0];
          units[1] = c.unit[1];
          *count = c.units;
          return static_cast<uint32_t>(c.consumed);
        });
  } else {
    const codepages::CodePage *page = codepages::FindCodePage(codePage);
    if (page == nullptr) page = codepages::FindCodePage(kFallbackCodePage);
    FeedChild(
        proc, html, held, encoding.skip,
        [page](const uint8_t *p, uint32_t available, bool end, uint16_t *units, uint16_t *count) {
          const codepages::DecodedChar c = codepages::Decode(*page, p, available, end);
          units[0] = c.unit[0];
          units[1] = c.unit[1];
          *count = c.units;
          return static_cast<uint32_t>(c.consumed);
        });
  }
  EndChild(proc);
  return true;
}

}  // namespace msgfilter::extended
