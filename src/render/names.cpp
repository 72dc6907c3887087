// Child stream names: "__substg1.0_" and a property tag in hexadecimal.
#include <cstring>

#include "../layout.h"
#include "render.h"

namespace msgfilter {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void AppendHex(uint32_t value, char *destination, uint16_t count) {
  // Digits are filled from the right, lowest four bits first: 0x1F with a count of 4 gives "001F".
  // Testing the unsigned position before the decrement ends the loop after index 0.
  for (uint32_t position = count; position-- > 0;) {
    destination[position] = kHexDigits[value & 0xFu];
    value >>= 4;
  }
  destination[count] = '\0';
}

void MakeSubstgName(uint32_t tag, char *destination) {
  std::memcpy(destination, layout::kSubstgPrefix, layout::kSubstgPrefixLength);
  AppendHex(tag, destination + layout::kSubstgPrefixLength, 8);
}

uint32_t CopyNameSlot(char *destination, const char *slot, uint32_t slotSize) {
  uint32_t length = 0;
  // Stopping one short of `slotSize` keeps room for the zero byte: 21 bytes hold at most 20
  // characters.
  while (length + 1 < slotSize && slot[length] != '\0') {
    destination[length] = slot[length];
    ++length;
  }
  destination[length] = '\0';
  return length;
}

}  // namespace msgfilter
