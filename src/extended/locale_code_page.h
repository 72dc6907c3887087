// Code pages by number and by a message locale.
#ifndef MSGFILTER_SRC_EXTENDED_LOCALE_CODE_PAGE_H
#define MSGFILTER_SRC_EXTENDED_LOCALE_CODE_PAGE_H

#include <cstdint>

namespace msgfilter::extended {

// Whether 8-bit text in `codePage` can be decoded.
bool IsKnownCodePage(uint32_t codePage);

// The ANSI code page of the locale `lcid`, or 0 when it is not known.
uint32_t AnsiCodePageOfLocale(uint32_t lcid);

}  // namespace msgfilter::extended

#endif
