// Little-endian blobs built field by field for the calendar tests.
#ifndef MSGFILTER_TESTS_CALENDAR_BLOB_H
#define MSGFILTER_TESTS_CALENDAR_BLOB_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace calendar_test {

// Reads two digits per byte, so "0430" gives 04 30. An odd last digit is dropped.
inline std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Each append returns the blob itself, so fields can be chained in the order they are laid out.
class Blob {
 public:
  Blob &U8(std::uint32_t v) { return Put(v, 1); }
  Blob &U16(std::uint32_t v) { return Put(v, 2); }
  Blob &U32(std::uint32_t v) { return Put(v, 4); }
  Blob &Raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  // ASCII text as UTF-16LE units.
  Blob &Utf16(std::string_view ascii) {
    for (const char c : ascii) U16(static_cast<unsigned char>(c));
    return *this;
  }
  const std::string &bytes() const { return bytes_; }

 private:
  Blob &Put(std::uint32_t v, int n) {
    // Low byte first: U16(0x3004) appends 04 30. Bits above the n bytes are dropped.
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return *this;
  }
  std::string bytes_;
};

// Minutes since 1601-01-01 00:00 of a local date and time.
inline std::uint32_t Minutes1601(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  using namespace std::chrono;
  const auto days_since = local_days{year{y} / month{m} / day{d}} - local_days{year{1601} / 1 / 1};
  // 1601-01-02 01:00 gives 1440 + 60 = 1500. A date before 1601 would wrap to a huge value.
  return static_cast<std::uint32_t>(days_since.count() * 1440 + hour * 60 + minute);
}

}  // namespace calendar_test

#endif
