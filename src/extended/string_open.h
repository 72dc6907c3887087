// Opening a child's string property: by the type its property stream lists
// (the message's, as the section start noted it, or a sub-storage's Presence),
// else by trying both string types; and whether it holds more than spaces.
#ifndef MSGFILTER_SRC_EXTENDED_STRING_OPEN_H
#define MSGFILTER_SRC_EXTENDED_STRING_OPEN_H

#include <msgfilter/instance.h>

#include <cstdint>

#include "path.h"

namespace msgfilter::extended {

// What a property stream tells of a string property: the type it is stored
// with, kTypeAbsent, or kTypeUnknown when the stream could not tell (it was
// not read, or it listed more strings than are kept).
inline constexpr uint16_t kTypeAbsent = 0;
inline constexpr uint16_t kTypeUnknown = 0xFFFF;

// What the message's own property stream tells of `id` (scan.cpp).
uint16_t PresentType(const FilterProc *proc, uint16_t id);

// The string and binary properties a sub-storage's property stream lists,
// read along with its fixed values: what to open, and with which type.
struct Presence {
  static constexpr uint32_t kMax = 48;
  uint16_t ids[kMax];
  uint16_t types[kMax];
  uint32_t count = 0;
  bool known = false;     // set once the whole stream has been noted
  bool overflow = false;  // more than kMax: nothing can be told

  // Notes the entry `tag` when it is a string or binary property.
  void Note(uint32_t tag);
  // The type `id` is stored with, kTypeAbsent or kTypeUnknown.
  uint16_t TypeOf(uint16_t id) const;
};

// Opens the string property `id` under `base`: with the type the property
// stream lists (the top level's, or `presence` for a sub-storage), else
// trying the document's own width first and then the other. Returns the type
// opened (0 for none); the child is then open, as OpenChild leaves it.
uint16_t OpenString(FilterProc *proc, const Path &base, uint16_t id,
                    const Presence *presence = nullptr);

// Opens the string property `id` under `base` when it holds more than
// spaces, and returns its type with its first block in the buffer, ready for
// EmitOpenText (text_output.h); 0, with nothing open, otherwise.
uint16_t OpenText(FilterProc *proc, const Path &base, uint16_t id,
                  const Presence *presence = nullptr);

// Whether the string property `id` under `base` holds more than spaces;
// `*type` receives the type that does. Nothing stays open.
bool HasText(FilterProc *proc, const Path &base, uint16_t id, uint16_t *type,
             const Presence *presence = nullptr);

// Reads up to `room - 1` ASCII characters of the string `id` under `base`
// into `out` (non-ASCII units become '?'); returns false when it is absent.
bool ReadShortAscii(FilterProc *proc, const Path &base, uint16_t id, char *out, uint32_t room,
                    const Presence *presence = nullptr);

}  // namespace msgfilter::extended

#endif
