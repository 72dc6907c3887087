#include "html/entities.h"

#include <algorithm>
#include <array>

namespace msgview::html {

namespace {

// The table's names compared with `key` as string_view compares them, read
// up to their NUL rather than measured first: a search compares a dozen.
// `key` holds no NUL (letters, digits and ';').
bool NameBefore(const char *name, std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto a = static_cast<unsigned char>(name[i]);
    const auto b = static_cast<unsigned char>(key[i]);
    if (a == 0) return true;  // the name is a proper prefix of the key
    if (a != b) return a < b;
  }
  return false;  // the key is the name, or a prefix of it
}

bool NameIs(const char *name, std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (name[i] != key[i]) return false;  // the name's NUL too, never a key's byte
  }
  return name[key.size()] == '\0';
}

}  // namespace

const NamedReference *MatchNamedReference(std::string_view text, std::size_t *length) {
  // Names are letters and digits, then perhaps ';': only that much of the
  // text can match, and no name is longer than kLongestReferenceName.
  std::size_t span = 0;
  while (span < text.size() && span < kLongestReferenceName) {
    const char c = text[span];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) {
      if (c == ';') ++span;
      break;
    }
    ++span;
  }
  const NamedReference *begin = kNamedReferences;
  const NamedReference *end = kNamedReferences + kNamedReferenceCount;
  for (std::size_t n = span; n > 0; --n) {
    const std::string_view prefix = text.substr(0, n);
    const NamedReference *found =
        std::lower_bound(begin, end, prefix, [](const NamedReference &entry, std::string_view key) {
          return NameBefore(entry.name, key);
        });
    if (found != end && NameIs(found->name, prefix)) {
      *length = n;
      return found;
    }
  }
  return nullptr;
}

uint32_t NumericReference(uint64_t value) {
  // Windows-1252's characters at 0x80..0x9F; 0 where it has none (the code
  // point stays as it is).
  static constexpr std::array<uint16_t, 32> kC1 = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kC1[value - 0x80] != 0) return kC1[value - 0x80];
  return static_cast<uint32_t>(value);
}

}  // namespace msgview::html
