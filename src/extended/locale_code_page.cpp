/*
 * Answers from fixed code page lists; the mask strips the sublanguage, so locale 0x0411 becomes
 * 0x11 and gives 932.
 */
#include "locale_code_page.h"

namespace msgfilter::extended {

bool IsKnownCodePage(uint32_t codePage) {
  return codePage == 1252 || codePage == 20127 || codePage == 28591 || codePage == 65001;
}

uint32_t AnsiCodePageOfLocale(uint32_t lcid) {
  switch (lcid & 0x3FF) {
    case 0x11:
      return 932;
    default:
      return 1252;
  }
}

}  // namespace msgfilter::extended
