// The encoding of a message's HTML body: what it declares for itself in its
// first bytes (a byte-order mark, else a <meta> charset, ../html/
// meta_charset.h), and only without that what the message says of it (the
// internet code page 0x3FDE for bytes, the code page of its 8-bit strings).
// One decision for the body's PartRecord and for its text.
#ifndef MSGFILTER_SRC_EXTENDED_HTML_CHARSET_H
#define MSGFILTER_SRC_EXTENDED_HTML_CHARSET_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

struct HtmlEncoding {
  bool wide;          // UTF-16LE units
  uint32_t codePage;  // otherwise: the code page of its bytes
  uint32_t skip;      // bytes of a byte-order mark at the start
};

// Reads the open HTML body's first bytes to the buffer's front: up to the
// prescan's length, with further reads while the host gives fewer. Returns
// how many it holds; the child's read position is past them.
uint32_t ReadHtmlPrefix(FilterProc *proc);

// The encoding of the HTML body stored with `type` (binary, 8-bit or UTF-16
// string) whose first `held` bytes ReadHtmlPrefix put in the buffer.
HtmlEncoding HtmlEncodingOf(const FilterProc *proc, uint16_t type, uint32_t held);

}  // namespace msgfilter::extended

#endif
