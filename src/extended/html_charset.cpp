#include "html_charset.h"

#include "../host/file_ops.h"
#include "../html/meta_charset.h"
#include "../layout.h"
#include "extended.h"

namespace msgfilter::extended {

static_assert(html::kPrescanBytes <= VW_BUFFER_SIZE);

uint32_t ReadHtmlPrefix(FilterProc *proc) {
  uint32_t held = 0;
  while (held < html::kPrescanBytes) {
    uint16_t count = 0;
    FileRead(proc->position.child, proc->buffer + held,
             static_cast<uint16_t>(html::kPrescanBytes - held), &count);
    if (count == 0) break;
    held += count;
  }
  return held;
}

HtmlEncoding HtmlEncodingOf(const FilterProc *proc, uint16_t type, uint32_t held) {
  if (type == layout::kTypeUnicode) return HtmlEncoding{true, 0, 0};
  const uint8_t *const b = proc->buffer;
  if (held >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    return HtmlEncoding{false, 65001, 3};
  }
  if (held >= 2 && b[0] == 0xFF && b[1] == 0xFE) return HtmlEncoding{true, 0, 2};
  const uint32_t declared = html::DeclaredCodePage(b, held);
  if (declared != 0) return HtmlEncoding{false, declared, 0};
  if (type == layout::kTypeBinary && HasFixed(proc, kFixedInternetCodePage)) {
    return HtmlEncoding{false, static_cast<uint32_t>(StateOf(proc)->fixed[kFixedInternetCodePage]),
                        0};
  }
  return HtmlEncoding{false, AreaOf(proc)->codePage, 0};
}

}  // namespace msgfilter::extended
