// The charset an HTML document declares for itself in its first bytes, found
// as a browser's prescan finds it: a `<meta charset=...>`, or a `<meta
// http-equiv="Content-Type" content="...; charset=...">`, outside comments,
// before the end of the prefix it is given.
//
//   - Comments (`<!-- -->`, `<!-->` included) are skipped; so are `<!...>`,
//     `</...>` and `<?...>` up to their '>', and other tags with their
//     attributes (a quoted value may hold '>' or a `<meta`).
//   - In a meta tag, the first of each attribute counts. `charset` wins;
//     `content` counts only beside `http-equiv` with the value
//     `content-type` (ASCII case-insensitive), and its `charset=` may be
//     quoted.
//   - A label that is not known (codepages::CodePageOfCharset) is no
//     declaration: the scan goes on after that tag. A UTF-16 label means
//     UTF-8, as in a browser: bytes that declare it are not UTF-16.
//   - A tag, attribute or value that the prefix cuts ends the scan with no
//     declaration.
//
// Freestanding: no allocation, no writable state; the bytes are only read.
#ifndef MSGFILTER_SRC_HTML_META_CHARSET_H
#define MSGFILTER_SRC_HTML_META_CHARSET_H

#include <cstddef>
#include <cstdint>

namespace msgfilter::html {

// The most bytes a browser's prescan looks at; the callers' prefix.
inline constexpr std::size_t kPrescanBytes = 1024;

// The code page the first known declaration in `bytes` names, or 0.
std::uint32_t DeclaredCodePage(const std::uint8_t *bytes, std::size_t size);

}  // namespace msgfilter::html

#endif
