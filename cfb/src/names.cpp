#include "names.h"

#include <bit>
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

// Four UTF-16 units in the lanes of a 64-bit word, the first in the lowest.
// Names are ASCII almost always: four units are upper-cased at once when
// each is below 0x80.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr std::uint64_t kLanes = 0x0001000100010001;
constexpr std::uint64_t kLaneBit7 = 0x0080 * kLanes;
constexpr std::uint64_t kLaneNotAscii = 0xFF80 * kLanes;

// Four units each below 0x80, upper-cased: 0x20 off each in 'a'..'z'.
constexpr std::uint64_t UpperAscii4(std::uint64_t w) {
  const std::uint64_t from_a = w + (0x80 - 'a') * kLanes;      // bit 7: unit >= 'a'
  const std::uint64_t past_z = w + (0x80 - 'z' - 1) * kLanes;  // bit 7: unit > 'z'
  return w - (((from_a & ~past_z) & kLaneBit7) >> 2);
}
static_assert(UpperAscii4(0x0061'007A'0041'0060) == 0x0041'005A'0041'0060);
static_assert(UpperAscii4(0x007B'005F'0040'007F) == 0x007B'005F'0040'007F);

// Whether none of four units below 0x80 is zero.
constexpr bool NoZeroUnit4(std::uint64_t w) {
  return ((w + 0x7F * kLanes) & kLaneBit7) == kLaneBit7;
}

}  // namespace

int CompareKeys(const Key &a, const Key &b) {
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  // Names of one message share long prefixes: skip them four units at a
  // time; the lowest unit that differs in four decides.
  std::size_t i = 0;
  for (; i + 4 <= a.length; i += 4) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a.units + i, sizeof wa);
    std::memcpy(&wb, b.units + i, sizeof wb);
    if (wa != wb) {
      if constexpr (kLittleEndian) i += static_cast<std::size_t>(std::countr_zero(wa ^ wb) >> 4);
      break;
    }
  }
  for (; i < a.length; ++i) {
    if (a.units[i] != b.units[i]) return a.units[i] < b.units[i] ? -1 : 1;
  }
  return 0;
}

bool QueryKey(std::string_view name, Key *key) {
  if (name.empty() || name.size() > layout::kMaxNameUnits) return false;
  key->length = name.size();
  std::size_t i = 0;
  if constexpr (kLittleEndian) {
    for (; i + 4 <= name.size(); i += 4) {
      std::uint32_t bytes;
      std::memcpy(&bytes, name.data() + i, sizeof bytes);
      if ((bytes & 0x80808080u) != 0) break;
      const std::uint64_t w = (bytes & 0xFFu) | (std::uint64_t{bytes & 0xFF00u} << 8) |
                              (std::uint64_t{bytes & 0xFF0000u} << 16) |
                              (std::uint64_t{bytes & 0xFF000000u} << 24);
      const std::uint64_t upper = UpperAscii4(w);
      std::memcpy(key->units + i, &upper, sizeof upper);
    }
  }
  for (; i < name.size(); ++i) {
    key->units[i] = Upper(static_cast<unsigned char>(name[i]));
  }
  return true;
}

// NameUnits and Upper in one pass.
void EntryKey(const std::uint8_t *entry, Key *key) {
  std::size_t length = Le16(entry + layout::kDirEntryNameLength);
  std::size_t units = length > 2 * layout::kMaxNameUnits ? 0 : (length + 1) / 2;
  std::size_t i = 0;
  if constexpr (kLittleEndian) {
    for (; i + 4 <= units; i += 4) {
      std::uint64_t w;
      std::memcpy(&w, entry + layout::kDirEntryName + 2 * i, sizeof w);
      if ((w & kLaneNotAscii) != 0 || !NoZeroUnit4(w)) break;
      const std::uint64_t upper = UpperAscii4(w);
      std::memcpy(key->units + i, &upper, sizeof upper);
    }
  }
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
