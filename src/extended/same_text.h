// Whether a party's display name is its address itself, from their bytes in
// memory: such a party shows the address once.
#ifndef MSGFILTER_SRC_EXTENDED_SAME_TEXT_H
#define MSGFILTER_SRC_EXTENDED_SAME_TEXT_H

#include <cstdint>

namespace msgfilter::extended {

// Text in memory: `bytes` bytes at `data`, UTF-16LE when `wide`, else 8-bit;
// it ends at its first zero unit, if any.
struct TextBytes {
  const uint8_t *data = nullptr;
  uint32_t bytes = 0;
  bool wide = false;
};

// Whether `name` is `address`: the same ASCII text, unit for unit (a name
// that differs in case or is quoted stays a name of its own: its text is
// what the message stores, and a host may compare more loosely). An empty
// address, and a character beyond ASCII, is never the same.
bool NameIsAddress(const TextBytes &name, const TextBytes &address);

}  // namespace msgfilter::extended

#endif
