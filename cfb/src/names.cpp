#include "names.h"

#include <msgunicode/upper.h>
#include <msgunicode/utf8.h>

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cfb::detail {
namespace {

using layout::Le16;
using msgunicode::UpperUnit;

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

std::uint32_t HashKey(const Key &key) {
  // The length and the last eight units (all of a shorter name), where the
  // names of one storage differ: "__substg1.0_" and a property tag,
  // "__recip_version1.0_#" and a number. Names that differ only before
  // them share a hash, and the table compares their keys.
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  const std::size_t n = key.length;
  if (n >= 8) {
    std::memcpy(&low, key.units + n - 8, sizeof low);
    std::memcpy(&high, key.units + n - 4, sizeof high);
  } else if (n >= 4) {
    std::memcpy(&low, key.units, sizeof low);
    std::memcpy(&high, key.units + n - 4, sizeof high);
  } else {
    for (std::size_t i = 0; i < n; ++i) low = (low << 16) | key.units[i];
  }
  std::uint64_t h = (low ^ n) * 0x9E3779B97F4A7C15u;
  h ^= high * 0xC4CEB9FE1A85EC53u;
  return static_cast<std::uint32_t>((h ^ (h >> 29)) >> 16);
}

bool QueryKey(std::string_view name, Key *key) {
  // A unit takes three bytes at the most (four for two units).
  if (name.empty() || name.size() > 3 * layout::kMaxNameUnits) return false;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight ASCII bytes at a time: widened to units, 0x20 off each in 'a'..'z'.
  for (; i + 8 <= name.size() && i + 8 <= layout::kMaxNameUnits; i += 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(name.data() + i));
    if (_mm_movemask_epi8(bytes) != 0) break;
    const __m128i w = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(w, _mm_set1_epi16('a' - 1)),
                                        _mm_cmplt_epi16(w, _mm_set1_epi16('z' + 1)));
    const __m128i upper = _mm_sub_epi16(w, _mm_and_si128(lower, _mm_set1_epi16(0x20)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(key->units + i), upper);
  }
#endif
  if constexpr (kLittleEndian) {
    for (; i + 4 <= name.size() && i + 4 <= layout::kMaxNameUnits; i += 4) {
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
  // Up to here each byte was one unit; so is each ASCII byte that follows
  // (NextCodePointOrLatin1 gives it as it is, and UpperUnit upper-cases
  // 'a'..'z' alone of them).
  std::size_t units = i;
  std::size_t pos = i;
  for (; pos < name.size() && static_cast<unsigned char>(name[pos]) < 0x80; ++pos) {
    if (units == layout::kMaxNameUnits) return false;
    const char c = name[pos];
    key->units[units++] = static_cast<std::uint16_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  }
  while (pos < name.size()) {
    const std::uint32_t code = msgunicode::NextCodePointOrLatin1(name, &pos);
    if (code < 0x10000) {
      if (units == layout::kMaxNameUnits) return false;
      key->units[units++] = UpperUnit(static_cast<std::uint16_t>(code));
    } else {
      // A surrogate pair is its own upper case.
      if (units + 2 > layout::kMaxNameUnits) return false;
      key->units[units++] = static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10));
      key->units[units++] = static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  key->length = units;
  return true;
}

// NameUnits and UpperUnit in one pass.
void EntryKey(const std::uint8_t *entry, Key *key) {
  std::size_t length = Le16(entry + layout::kDirEntryNameLength);
  std::size_t units = length > 2 * layout::kMaxNameUnits ? 0 : (length + 1) / 2;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time while each is ASCII and none is zero: 0x20 off
  // each in 'a'..'z'.
  for (; i + 8 <= units; i += 8) {
    const __m128i w =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(entry + layout::kDirEntryName + 2 * i));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(w, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i named = _mm_andnot_si128(_mm_cmpeq_epi16(w, zero), ascii);
    if (_mm_movemask_epi8(named) != 0xFFFF) break;
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(w, _mm_set1_epi16('a' - 1)),
                                        _mm_cmplt_epi16(w, _mm_set1_epi16('z' + 1)));
    const __m128i upper = _mm_sub_epi16(w, _mm_and_si128(lower, _mm_set1_epi16(0x20)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(key->units + i), upper);
  }
#endif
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
    key->units[i] = UpperUnit(c);
  }
  key->length = i;
}

std::string EntryNameUtf8(const std::uint8_t *entry) {
  const std::size_t count = NameUnits(entry);
  char16_t units[layout::kMaxNameUnits];
  bool ascii = true;
  for (std::size_t i = 0; i < count; ++i) {
    units[i] = Le16(entry + layout::kDirEntryName + 2 * i);
    ascii = ascii && units[i] < 0x80;
  }
  // A name of ASCII units (nearly every one) is its own UTF-8, a byte each.
  if (ascii) return std::string(units, units + count);
  return msgunicode::Utf16ToUtf8(std::u16string_view(units, count));
}

}  // namespace cfb::detail
