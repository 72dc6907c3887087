#include "hostcore/names.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostcore {

namespace {

// ASCII upper case by table: no branch per character on the hot path.
struct UpperTable {
  unsigned char map[256];
  constexpr UpperTable() : map() {
    for (int i = 0; i < 256; ++i)
      map[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  }
};
constexpr UpperTable kUpper;

inline unsigned char Upper(char c) { return kUpper.map[static_cast<unsigned char>(c)]; }

// The length of the byte-for-byte common prefix, 8 bytes at a time: stream
// names share long prefixes ("__substg1.0_"), and the fuzzer compares them
// millions of times.
size_t SamePrefix(std::string_view a, std::string_view b, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
    i += 8;
  }
  return i;
}

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = SamePrefix(a, b, n); i < n; ++i) {
    const int d = Upper(a[i]) - Upper(b[i]);
    if (d != 0) return d < 0;
  }
  return a.size() < b.size();
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = SamePrefix(a, b, a.size()); i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool SplitPath(std::string_view path, std::vector<std::string_view> *components) {
  components->clear();
  size_t from = 0;
  while (true) {
    const size_t slash = path.find('/', from);
    const std::string_view part =
        path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    if (part.empty() || part == "." || part == "..") return false;
    components->push_back(part);
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

}  // namespace hostcore
