// The shown body's HTML made fit to show (or to hand to someone who shows
// it): the one place where a stranger's HTML passes the sanitizer on its way
// to -f html, json's "html" and the page.
#ifndef MSGVIEW_BODY_PREPARE_HTML_H
#define MSGVIEW_BODY_PREPARE_HTML_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgview {

struct PreparedHtml {
  std::string html;  // sanitized, UTF-8
  // The image references the body made (cid: and relative URLs), each once.
  std::vector<std::string> references;
  std::size_t imagesBlocked = 0;
  std::vector<std::string> notices;
};

// An image reference as the body writes it ("cid:logo@example") to the URL
// that shows it (a data: or blob: URL), or "" for its placeholder. Empty:
// references stay as they are written (json), resolved by the consumer.
using ImageResolver = std::function<std::string(std::string_view url)>;

// `html` (UTF-8) sanitized; nullopt when this build cannot sanitize, and
// then nothing of it may be shown. `scope`: the class of the element the
// caller puts it in, to which its <style> rules are kept (empty: none).
std::optional<PreparedHtml> PrepareShownHtml(std::string_view html, const ImageResolver &resolve,
                                             std::string_view scope = {});

}  // namespace msgview

#endif  // MSGVIEW_BODY_PREPARE_HTML_H
