// A stranger's CSS, read by the CSS syntax's tokenizer (escapes decoded
// before anything is checked) and written again from its tokens: only
// declarations whose property is on the list (allow_list.h) and whose value
// loads and runs nothing (no url(), image(), expression(), no function off
// the list), only style rules and @media blocks. Nothing the sender wrote
// reaches the output byte for byte, and no '<' at all, so the output can
// stand in a style attribute or a <style> element.
#ifndef MSGVIEW_HTML_CSS_H
#define MSGVIEW_HTML_CSS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace msgview::html {

struct CssCounts {
  std::size_t declarations_dropped = 0;
  std::size_t urls_dropped = 0;   // declarations, rules and at-rules with a URL
  std::size_t rules_dropped = 0;  // rules and at-rules
};

// A style attribute's declarations: "color: red; background: url(x)" is
// "color:red".
std::string SanitizeDeclarations(std::string_view css, CssCounts *counts);

// A style sheet (a <style> element's text). @media nests at most
// kCssBlockDepth deep; a deeper block is dropped. With a `scope` (a class
// name), every selector applies inside `.SCOPE` only: "p.x" is
// ".SCOPE p.x", "body" is ".SCOPE".
inline constexpr std::size_t kCssBlockDepth = 8;
std::string SanitizeStylesheet(std::string_view css, CssCounts *counts,
                               std::string_view scope = {});

}  // namespace msgview::html

#endif
