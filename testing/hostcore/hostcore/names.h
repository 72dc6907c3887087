// Stream names as compound files compare them, and paths of nested names.
#ifndef MSGFILTER_TESTING_HOSTCORE_NAMES_H
#define MSGFILTER_TESTING_HOSTCORE_NAMES_H

#include <string>
#include <string_view>
#include <vector>

namespace hostcore {

// Orders names without regard to ASCII case.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

bool SameName(std::string_view a, std::string_view b);

// Splits "a/b/c" into its components. False for a path that names nothing:
// empty, an empty component (leading, trailing or doubled '/'), "." or "..".
bool SplitPath(std::string_view path, std::vector<std::string_view> *components);

}  // namespace hostcore

#endif
