// Building the streams of a message in memory: property streams entry by
// entry, child stream names, and a whole typical message.
#ifndef MSGFILTER_TESTS_SUPPORT_MESSAGE_H
#define MSGFILTER_TESTS_SUPPORT_MESSAGE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "mem_storage.h"

namespace testhost {

inline constexpr char kClassStream[] = "__substg1.0_001A001E";
inline constexpr char kPropertyStream[] = "__properties_version1.0";

// Property tags the filter looks at.
inline constexpr uint32_t kTagImportance = 0x00170003u;
inline constexpr uint32_t kTagSensitivity = 0x00360003u;
inline constexpr uint32_t kTagAppointmentMarker = 0x80000003u;

// "__substg1.0_" and the tag in 8 uppercase hexadecimal digits.
std::string SubstgName(uint32_t tag);
// A list value's stream: `listTag`'s stream name, "-" and `index` in 8 digits.
std::string ListValueName(uint32_t listTag, uint32_t index);

// Little-endian words.
std::string U32(uint32_t value);

// A top-level property stream: a 32-byte header, then 16-byte entries.
class PropertyStream {
 public:
  PropertyStream();
  PropertyStream &Entry(uint32_t tag, uint32_t value = 0, uint32_t flags = 6, uint32_t high = 0);
  PropertyStream &Raw(std::string_view bytes);
  const std::string &bytes() const { return bytes_; }
  operator std::string() const { return bytes_; }

 private:
  std::string bytes_;
};

// An 8-bit string stream as a message stores it: the text and a zero byte.
std::string Text(std::string_view text);

// Puts the class stream (the class as given, with a zero byte) and a property
// stream into `storage`.
void PutClassAndProperties(MemStorage &storage, std::string_view messageClass,
                           const std::string &properties);

}  // namespace testhost

#endif
