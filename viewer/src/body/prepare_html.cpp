/*
 * Sets the sanitizer's options for a shown body, runs it, and moves its HTML and report into a
 * PreparedHtml.
 */
#include "prepare_html.h"

#include "msgview/sanitize.h"

namespace msgview {

std::optional<PreparedHtml> PrepareShownHtml(std::string_view html, const ImageResolver &resolve,
                                             std::string_view scope) {
  SanitizeOptions options;
  options.style_scope = std::string(scope);
  // An empty std::function tests false, which selects the fallback that keeps references as
  // written.
  if (resolve) {
    options.resolve_image = resolve;
    options.resolve_absolute = true;
  } else {
    // Left as written, for a consumer that resolves them itself.
    options.resolve_image = [](std::string_view url) {
      // Only "cid:" or "CID:" with something after it is kept; any other URL gets the empty
      // string.
      return url.size() > 4 && (url.substr(0, 4) == "cid:" || url.substr(0, 4) == "CID:")
                 ? std::string(url)
                 : std::string();
    };
  }
  SanitizeReport report;
  PreparedHtml prepared;
  prepared.html = SanitizeHtml(html, options, &report);
  prepared.references = std::move(report.image_references);
  prepared.imagesBlocked = report.images_blocked;
  prepared.notices = std::move(report.notices);
  return prepared;
}

}  // namespace msgview
