/*
 * Cuts a slash-separated path into views of the caller's characters, which must outlive them.
 */
#include "hostcore/names.h"

namespace hostcore {

bool SplitPath(std::string_view path, std::vector<std::string_view> *components) {
  components->clear();
  size_t from = 0;
  while (true) {
    const size_t slash = path.find('/', from);
    const std::string_view part =
        path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    // After "a/", from equals path.size() and the part is empty, so this returns false with "a"
    // still in components.
    if (part.empty() || part == "." || part == "..") return false;
    components->push_back(part);
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

}  // namespace hostcore
