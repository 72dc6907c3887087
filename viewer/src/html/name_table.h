// A fixed set of names, made at compile time into an open-addressed hash
// table (linear probing, at most half full): a lookup hashes the
// name once and compares it with about one row. The sanitizer looks up a
// tag's name in several lists for every tag, and its allow-lists' binary
// searches and the lists' linear ones were a tenth of sanitizing.
#ifndef MSGVIEW_HTML_NAME_TABLE_H
#define MSGVIEW_HTML_NAME_TABLE_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace msgview::html {

template <std::size_t N>
class NameTable {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // From names, or from rows that have a `name`; the names are distinct.
  template <typename Row>
  constexpr explicit NameTable(const std::array<Row, N> &rows) {
    for (std::size_t i = 0; i < N; ++i) {
      if constexpr (std::is_convertible_v<Row, std::string_view>) {
        names_[i] = rows[i];
      } else {
        names_[i] = rows[i].name;
      }
      std::size_t at = Hash(names_[i]);
      while (slots_[at] != 0) at = (at + 1) & (kSlots - 1);
      slots_[at] = static_cast<std::uint16_t>(i + 1);
    }
  }

  // The index of `name` in the rows the table was made from, or kNotFound.
  constexpr std::size_t Find(std::string_view name) const {
    for (std::size_t at = Hash(name);; at = (at + 1) & (kSlots - 1)) {
      const std::uint16_t row = slots_[at];
      if (row == 0) return kNotFound;
      if (Same(names_[row - 1], name)) return row - 1;
    }
  }
  constexpr bool Contains(std::string_view name) const { return Find(name) != kNotFound; }

 private:
  static constexpr std::size_t kSlots = std::bit_ceil(2 * N + 1);
  static_assert(N < 0xFFFF);

  // Names are short: a loop, not a call of memcmp.
  static constexpr bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  static constexpr std::size_t Hash(std::string_view name) {
    if (name.empty()) return 0;
    // The length and three of its bytes (first, middle, last), not a
    // loop over it: a lookup is one per control word or tag.
    std::size_t hash = name.size();
    hash = hash * 131 + static_cast<unsigned char>(name[0]);
    hash = hash * 131 + static_cast<unsigned char>(name[name.size() / 2]);
    hash = hash * 131 + static_cast<unsigned char>(name[name.size() - 1]);
    return (hash ^ (hash >> 7)) & (kSlots - 1);
  }

  std::array<std::string_view, N> names_{};
  std::array<std::uint16_t, kSlots> slots_{};
};

}  // namespace msgview::html

#endif  // MSGVIEW_HTML_NAME_TABLE_H
