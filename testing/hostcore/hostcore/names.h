// Stream names as compound files compare them (msgunicode/names.h: UTF-16
// units after simple upper-casing, a shorter name first), and paths of
// nested names.
#ifndef MSGFILTER_TESTING_HOSTCORE_NAMES_H
#define MSGFILTER_TESTING_HOSTCORE_NAMES_H

#include <msgunicode/names.h>

#include <string>
#include <string_view>
#include <vector>

namespace hostcore {

using msgunicode::NameLess;
using msgunicode::SameName;

// Splits "a/b/c" into its components. False for a path that names nothing:
// empty, an empty component (leading, trailing or doubled '/'), "." or "..".
bool SplitPath(std::string_view path, std::vector<std::string_view> *components);

}  // namespace hostcore

#endif
