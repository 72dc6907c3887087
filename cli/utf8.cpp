/*
 * Wraps the msgunicode decoder, turning a zero length into -1 and a one-byte step so callers'
 * loops advance.
 */
#include "utf8.h"

#include <msgunicode/utf8.h>

namespace msgview::cli {

int32_t NextCodePoint(std::string_view text, size_t *pos) {
  uint32_t code = 0;
  const size_t length = msgunicode::DecodeUtf8(text.substr(*pos), &code);
  if (length == 0) {
    ++*pos;
    return -1;
  }
  *pos += length;
  return static_cast<int32_t>(code);
}

}  // namespace msgview::cli
