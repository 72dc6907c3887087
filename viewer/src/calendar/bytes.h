// The one reader of the appointment and voting structures' bytes: a cursor
// over a stored value that checks the bytes left before every read, the
// little-endian helpers, and the local dates (minutes since 1601-01-01 at
// local midnight) as std::chrono values.
#ifndef MSGVIEW_CALENDAR_BYTES_H
#define MSGVIEW_CALENDAR_BYTES_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgview::calendar {

// A local time to the minute, and the calendar date it falls on.
using LocalMinutes = std::chrono::local_time<std::chrono::minutes>;

// 1601-01-01 00:00 plus `minutes` (every u32 value is a date before 9768).
inline LocalMinutes FromMinutes1601(std::uint32_t minutes) {
  using namespace std::chrono;
  return local_days{year{1601} / January / 1} + std::chrono::minutes{minutes};
}
inline std::chrono::year_month_day DateOf(LocalMinutes time) {
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)};
}

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  std::size_t at() const { return at_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }

  // Each read checks the bytes left first; on false nothing moved.
  bool U8(std::uint8_t *value) {
    if (left() < 1) return false;
    *value = Byte(0);
    at_ += 1;
    return true;
  }
  bool U16(std::uint16_t *value) {
    if (left() < 2) return false;
    *value = static_cast<std::uint16_t>(Byte(0) | Byte(1) << 8);
    at_ += 2;
    return true;
  }
  bool U32(std::uint32_t *value) {
    if (left() < 4) return false;
    *value = static_cast<std::uint32_t>(Byte(0)) | static_cast<std::uint32_t>(Byte(1)) << 8 |
             static_cast<std::uint32_t>(Byte(2)) << 16 | static_cast<std::uint32_t>(Byte(3)) << 24;
    at_ += 4;
    return true;
  }
  bool I32(std::int32_t *value) {
    std::uint32_t raw = 0;
    if (!U32(&raw)) return false;
    *value = static_cast<std::int32_t>(raw);
    return true;
  }
  // `count` bytes as they are.
  bool Bytes(std::size_t count, std::string *value) {
    if (left() < count) return false;
    value->assign(bytes_.substr(at_, count));
    at_ += count;
    return true;
  }
  bool Skip(std::size_t count) {
    if (left() < count) return false;
    at_ += count;
    return true;
  }
  // `count` UTF-16LE units as UTF-8 (an unpaired surrogate as U+FFFD).
  bool Utf16(std::size_t count, std::string *value);

 private:
  unsigned Byte(std::size_t k) const { return static_cast<unsigned char>(bytes_[at_ + k]); }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

// "0x" and four or eight hexadecimal digits, for the notices.
std::string Hex16(std::uint32_t value);
std::string Hex32(std::uint32_t value);

}  // namespace msgview::calendar

#endif
