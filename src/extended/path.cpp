/*
 * Builds child paths in fixed buffers: Under and UnderTag format one component on the stack and
 * extend the path in place through Append, while With and WithTag write path and name to the
 * caller's buffer and leave the path as it was.
 */
#include "path.h"

#include <cstring>

#include "../layout.h"
#include "../render/render.h"

namespace msgfilter::extended {

void Path::Append(const char *text) {
  const std::size_t n = std::strlen(text);
  if (length_ + n >= kPathRoom) return;  // paths this deep are never built
  std::memcpy(text_ + length_, text, n + 1);
  length_ += static_cast<uint32_t>(n);
}

Path &Path::Under(const char *prefix, uint32_t index) {
  // Eight hex digits, '/' and the terminator follow the prefix, which may thus have 38 characters
  // at most.
  char component[48];
  const std::size_t n = std::strlen(prefix);
  std::memcpy(component, prefix, n);
  AppendHex(index, component + n, 8);
  component[n + 8] = '/';
  component[n + 9] = '\0';
  Append(component);
  return *this;
}

Path &Path::UnderTag(uint32_t tag) {
  char component[layout::kSubstgNameLength + 2];
  MakeSubstgName(tag, component);
  component[layout::kSubstgNameLength] = '/';
  component[layout::kSubstgNameLength + 1] = '\0';
  Append(component);
  return *this;
}

void Path::With(const char *name, char *out) const {
  std::memcpy(out, text_, length_);
  const std::size_t n = std::strlen(name);
  // Append keeps length_ below kPathRoom, so this cannot wrap; a longer name is cut to fit.
  const std::size_t room = kPathRoom - 1 - length_;
  const std::size_t take = n < room ? n : room;
  std::memcpy(out + length_, name, take);
  out[length_ + take] = '\0';
}

void Path::WithTag(uint32_t tag, char *out) const {
  char name[layout::kSubstgNameLength + 1];
  MakeSubstgName(tag, name);
  With(name, out);
}

}  // namespace msgfilter::extended
