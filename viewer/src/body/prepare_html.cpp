#include "prepare_html.h"

namespace msgview {

std::optional<PreparedHtml> PrepareShownHtml(std::string_view /*html*/,
                                             const ImageResolver & /*resolve*/) {
  return std::nullopt;
}

}  // namespace msgview
