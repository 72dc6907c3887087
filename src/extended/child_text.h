// Children of an extended document: opening them by path and tag, reading
// their property streams, and emitting their text through the extended
// character rules.
#ifndef MSGFILTER_SRC_EXTENDED_CHILD_TEXT_H
#define MSGFILTER_SRC_EXTENDED_CHILD_TEXT_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

inline uint32_t LoadU32(const uint8_t *p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Property types as the low 16 bits of a tag.
inline constexpr uint16_t kTypeInt32 = 0x0003;
inline constexpr uint16_t kTypeDouble = 0x0005;
inline constexpr uint16_t kTypeBoolean = 0x000B;
inline constexpr uint16_t kTypeString8 = 0x001E;
inline constexpr uint16_t kTypeUnicode = 0x001F;
inline constexpr uint16_t kTypeTime = 0x0040;
inline constexpr uint16_t kTypeBinary = 0x0102;
inline constexpr uint16_t kTypeObject = 0x000D;

// Room for a child's path: a storage path and a stream name.
inline constexpr uint32_t kPathRoom = VW_CHILD_NAME_SIZE;

// A path in the document: up to two storage components and a stream name,
// built without allocation. `Under` appends "component/".
class Path {
 public:
  Path() { text_[0] = '\0'; }
  // "<this>__attach_version1.0_#XXXXXXXX/", "<this>__recip_version1.0_#XXXXXXXX/"
  Path &Under(const char *prefix, uint32_t index);
  // "<this>__substg1.0_3701000D/"
  Path &UnderTag(uint32_t tag);
  // The text of "<this><name>" in `out` (kPathRoom bytes).
  void With(const char *name, char *out) const;
  // The text of "<this>__substg1.0_TTTTTTTT" in `out`.
  void WithTag(uint32_t tag, char *out) const;
  const char *text() const { return text_; }
  uint32_t length() const { return length_; }

 private:
  void Append(const char *text);
  char text_[kPathRoom];
  uint32_t length_ = 0;
};

// What the top-level property stream tells of a string property: the type
// it is stored with, kTypeAbsent, or kTypeUnknown when the stream could not
// tell (it was not read, or it listed more strings than are kept).
inline constexpr uint16_t kTypeAbsent = 0;
inline constexpr uint16_t kTypeUnknown = 0xFFFF;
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

// How a child's bytes become code units.
struct Encoding {
  bool wide;          // UTF-16LE
  uint32_t codePage;  // otherwise: the 8-bit code page
};

// The encoding of a string property of `type` in this document.
Encoding EncodingOf(const FilterProc *proc, uint16_t type);

// Opens the string property `id` under `base`: with the type the property
// stream lists (the top level's, or `presence` for a sub-storage), else
// trying the document's own width first and then the other. Returns the type opened (0 for none);
// the child is then open, as OpenChild leaves it.
uint16_t OpenString(FilterProc *proc, const Path &base, uint16_t id,
                    const Presence *presence = nullptr);

// Opens the string property `id` under `base` when it holds more than
// spaces, and returns its type with its first block in the buffer, ready for
// EmitOpenText; 0, with nothing open, otherwise.
uint16_t OpenText(FilterProc *proc, const Path &base, uint16_t id,
                  const Presence *presence = nullptr);

// Emits the text OpenText left open, through the extended rules, and closes
// it.
void EmitOpenText(FilterProc *proc, uint16_t type, uint16_t &stop);

// Whether the string property `id` under `base` holds more than spaces;
// `*type` receives the type that does. Nothing stays open.
bool HasText(FilterProc *proc, const Path &base, uint16_t id, uint16_t *type,
             const Presence *presence = nullptr);

// Emits the text of the string property `id` of `type` under `base`, through
// the extended rules; breaks in it replace `stop`. Opens and closes it.
void EmitString(FilterProc *proc, const Path &base, uint16_t id, uint16_t type, uint16_t &stop);

// Emits the open child's text from the buffer's first block on, then closes
// it.
void EmitOpenChild(FilterProc *proc, Encoding encoding, uint16_t &stop);

// Closes the open child and empties the buffer's block, as every read of a
// child here ends.
void EndChild(FilterProc *proc);

// Emits ASCII text as characters.
void EmitAscii(FilterProc *proc, const char *text);

// Emits `value` in decimal.
void EmitDecimal(FilterProc *proc, uint64_t value);

// Reads up to `room - 1` ASCII characters of the string `id` under `base`
// into `out` (non-ASCII units become '?'); returns false when it is absent.
bool ReadShortAscii(FilterProc *proc, const Path &base, uint16_t id, char *out, uint32_t room);

// Calls `entry(tag, value)` for each 16-byte entry of the open property
// stream after its `headerSize` bytes, then closes the stream. `header`, when
// not null, receives the header's first 24 bytes (zero beyond the stream).
template <typename Entry>
void ForEachEntry(FilterProc *proc, uint32_t headerSize, uint8_t *header, Entry &&entry);

// The low-level reader behind ForEachEntry: positions the open child after
// its header, copying the header out.
void BeginEntries(FilterProc *proc, uint32_t headerSize, uint8_t *header);
// The next `size`-byte record of the open child from bufBase on, or null at
// the end of its data. Set bufBase to the first record's offset, and bufIndex
// and bufFill to 0, before the first call.
const uint8_t *NextRecord(FilterProc *proc, uint32_t size);
// The next entry; false at the end of the data.
bool NextEntry(FilterProc *proc, uint32_t *tag, uint64_t *value);

template <typename Entry>
void ForEachEntry(FilterProc *proc, uint32_t headerSize, uint8_t *header, Entry &&entry) {
  BeginEntries(proc, headerSize, header);
  uint32_t tag = 0;
  uint64_t value = 0;
  while (NextEntry(proc, &tag, &value)) entry(tag, value);
  EndChild(proc);
}

// Opens the property stream under `base`; false when it does not open.
bool OpenProperties(FilterProc *proc, const Path &base);

}  // namespace msgfilter::extended

#endif
