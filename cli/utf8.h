// UTF-8 as names from strangers hold it: well-formed or not, byte by byte.
#ifndef MSGVIEW_CLI_UTF8_H
#define MSGVIEW_CLI_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgview::cli {

// The next code point of `text` at *pos (*pos < text.size()), which
// advances past it; -1 for a byte that does not begin a well-formed UTF-8
// sequence (no overlong form, no surrogate, nothing beyond U+10FFFF), and
// then *pos advances by that one byte.
int32_t NextCodePoint(std::string_view text, size_t *pos);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_UTF8_H
