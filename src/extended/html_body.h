// The text of a message's HTML body, for a message without a plain one:
// the body's bytes decoded in the charset it declares, else the message's
// (html_charset.h), then through the HTML text converter
// (../html/html_text.h).
#ifndef MSGFILTER_SRC_EXTENDED_HTML_BODY_H
#define MSGFILTER_SRC_EXTENDED_HTML_BODY_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// The HTML body: bytes in the internet code page, or a string.
inline constexpr uint16_t kHtmlBodyId = 0x1013;

// Emits the HTML body's text as the body, opened like the plain one, when it
// holds any; false when the message stores no HTML body.
bool EmitHtmlBody(FilterProc *proc, uint16_t &stop);

}  // namespace msgfilter::extended

#endif
