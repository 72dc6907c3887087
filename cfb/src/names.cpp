#include "names.h"

#include <cstring>

namespace cfb::detail {
namespace {

using layout::Le16;

// The name of a directory entry: as many code units as its length field
// covers (which counts the terminator, in bytes), up to the first zero unit.
// A length past the 64-byte name field leaves the name unreadable: empty.
std::size_t NameUnits(const std::uint8_t *entry) {
  std::size_t length = Le16(entry + layout::kDirEntryNameLength);
  if (length > 2 * layout::kMaxNameUnits) return 0;
  std::size_t units = (length + 1) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    if (Le16(entry + layout::kDirEntryName + 2 * i) == 0) return i;
  }
  return units;
}

}  // namespace

int CompareKeys(const Key &a, const Key &b) {
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  // Names of one message share long prefixes: skip them four units at a
  // time, then find the first unit that differs.
  std::size_t i = 0;
  for (; i + 4 <= a.length; i += 4) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a.units + i, sizeof wa);
    std::memcpy(&wb, b.units + i, sizeof wb);
    if (wa != wb) break;
  }
  for (; i < a.length; ++i) {
    if (a.units[i] != b.units[i]) return a.units[i] < b.units[i] ? -1 : 1;
  }
  return 0;
}

bool QueryKey(std::string_view name, Key *key) {
  if (name.empty() || name.size() > layout::kMaxNameUnits) return false;
  key->length = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    key->units[i] = Upper(static_cast<unsigned char>(name[i]));
  }
  return true;
}

// NameUnits and Upper in one pass.
void EntryKey(const std::uint8_t *entry, Key *key) {
  std::size_t length = Le16(entry + layout::kDirEntryNameLength);
  std::size_t units = length > 2 * layout::kMaxNameUnits ? 0 : (length + 1) / 2;
  std::size_t i = 0;
  for (; i < units; ++i) {
    std::uint16_t c = Le16(entry + layout::kDirEntryName + 2 * i);
    if (c == 0) break;
    key->units[i] = Upper(c);
  }
  key->length = i;
}

std::string EntryNameUtf8(const std::uint8_t *entry) {
  std::size_t units = NameUnits(entry);
  std::string out;
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = Le16(entry + layout::kDirEntryName + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      std::uint32_t low = Le16(entry + layout::kDirEntryName + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return out;
}

}  // namespace cfb::detail
