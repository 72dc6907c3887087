// Wide (UTF-16LE) messages for the rendering tests: encoded strings, the
// wide names of the field streams, and a message whose class is wide.
#ifndef MSGFILTER_TESTS_RENDER_WIDE_HELPERS_H
#define MSGFILTER_TESTS_RENDER_WIDE_HELPERS_H

#include <string>
#include <string_view>

#include "render_helpers.h"

namespace render_test {

// The code units of `text`, low byte first, without a terminator.
inline std::string WideRaw(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(2 * text.size());
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// A wide string stream as a message stores it: the units and a zero unit.
inline std::string Wide(std::u16string_view text) { return WideRaw(text) + std::string(2, '\0'); }

// ASCII text as UTF-16LE code units, terminated.
inline std::string WideAscii(std::string_view text) {
  std::u16string units(text.begin(), text.end());
  for (char16_t &unit : units) unit = static_cast<unsigned char>(unit);
  return Wide(units);
}

// The name of a stream with the type 001E as its 001F twin.
inline std::string WideName(std::string name) {
  if (name.size() >= 20 && name.compare(16, 4, "001E") == 0) name[19] = 'F';
  return name;
}

inline const std::string kWideTo = WideName(kTo);
inline const std::string kWideCc = WideName(kCc);
inline const std::string kWideSubject = WideName(kSubject);
inline const std::string kWideFlag = WideName(kFlag);
inline const std::string kWideTitle = WideName(kTitle);
inline const std::string kWideBusinessPhone = WideName(kBusinessPhone);
inline const std::string kWideHomePhone = WideName(kHomePhone);
inline const std::string kWideCompany = WideName(kCompany);
inline const std::string kWideFileAs = WideName(kFileAs);
inline const std::string kWideWebPage = WideName(kWebPage);
inline const std::string kWideBody = WideName(kBody);
inline constexpr uint32_t kWideListTag = 0x9001101Fu;

// A message whose class is only in the wide class stream.
struct WideMessage : Message {
  explicit WideMessage(std::string_view messageClass,
                       const std::string &properties = PlainProperties())
      : Message(nullptr, properties) {
    storage.Put(kWideClassStream, WideAscii(messageClass));
  }
};

}  // namespace render_test

#endif
