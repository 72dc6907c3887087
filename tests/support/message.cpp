/*
 * Builds message streams as plain byte strings: names from tags, little-endian words, property
 * entries and zero-terminated text, which PutClassAndProperties stores under their fixed names.
 */
#include "message.h"

#include <cstdio>

namespace testhost {

std::string SubstgName(uint32_t tag) {
  char name[32];
  std::snprintf(name, sizeof name, "__substg1.0_%08X", static_cast<unsigned>(tag));
  return name;
}

std::string ListValueName(uint32_t listTag, uint32_t index) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08X", static_cast<unsigned>(index));
  return SubstgName(listTag) + suffix;
}

std::string U32(uint32_t v) {
  std::string out(4, '\0');
  // The low byte goes first whatever the machine's byte order: 0x00170003 becomes 03 00 17 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

PropertyStream::PropertyStream() : bytes_(32, '\0') {}

PropertyStream &PropertyStream::Entry(uint32_t tag, uint32_t value, uint32_t flags, uint32_t high) {
  // The stream holds the flags before the value, while the parameters take the value first.
  bytes_ += U32(tag) + U32(flags) + U32(value) + U32(high);
  return *this;
}

PropertyStream &PropertyStream::Raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

std::string Text(std::string_view text) { return std::string(text) + '\0'; }

void PutClassAndProperties(MemStorage &storage, std::string_view messageClass,
                           const std::string &properties) {
  storage.Put(kClassStream, Text(messageClass));
  storage.Put(kPropertyStream, properties);
}

}  // namespace testhost
