// One-off entry ids: an address written into the entry id itself (flags, the
// one-off provider's UID, a version and flags, then display name, address
// type and address, zero-terminated, 8-bit or UTF-16LE by the flags), as a
// party's entry id and the reply-to list (a FLATENTRYLIST of entry ids)
// hold them. Everything here reads bytes already in memory, bounded by their
// length; nothing is opened.
#ifndef MSGFILTER_SRC_EXTENDED_ONE_OFF_H
#define MSGFILTER_SRC_EXTENDED_ONE_OFF_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// A zero-terminated string inside an entry id: where its units begin and how
// many bytes they take, without the terminator.
struct InlineText {
  uint32_t at = 0;
  uint32_t bytes = 0;
};

struct OneOff {
  bool wide = false;
  InlineText name, type, address;
};

// Parses the one-off entry id in data[0, size). False for any other entry id
// and for one whose strings are not all terminated within it.
bool ParseOneOff(const uint8_t *data, uint32_t size, OneOff *out);

// Whether the text is `ascii`, compared without regard to ASCII case.
bool InlineTextIs(const uint8_t *data, const InlineText &text, bool wide, const char *ascii);

// Whether the text holds more than spaces and control characters.
bool InlineHasText(const uint8_t *data, const InlineText &text, bool wide);

// Emits the text as characters, in the document's code page when it is 8-bit;
// control characters are dropped.
void EmitInlineText(FilterProc *proc, const uint8_t *data, const InlineText &text, bool wide);

// The entries of a FLATENTRYLIST in data[0, size): the count, the bytes of
// the entries, then each entry's 4-byte length and its bytes, padded to 4.
// Calls `entry(at, bytes)` for each; false when a length runs past the list
// or the declared sizes disagree with it (the entries before are given).
template <typename Entry>
bool ForEachFlatEntry(const uint8_t *data, uint32_t size, Entry &&entry);

uint32_t InlineLe32(const uint8_t *p);

template <typename Entry>
bool ForEachFlatEntry(const uint8_t *data, uint32_t size, Entry &&entry) {
  if (size < 8) return false;
  const uint32_t count = InlineLe32(data);
  const uint32_t bytes = InlineLe32(data + 4);
  if (bytes > size - 8) return false;
  size = 8 + bytes;
  uint32_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    const uint32_t length = InlineLe32(data + at);
    at += 4;
    if (length > size - at) return false;
    entry(at, length);
    const uint32_t padded = (length + 3) & ~3u;
    // The last entry's padding may be left out.
    at = padded <= size - at ? at + padded : size;
  }
  return at == size;
}

}  // namespace msgfilter::extended

#endif
