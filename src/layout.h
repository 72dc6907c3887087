// Where things stand in an Outlook message: the names of its streams and
// storages, the property stream's headers and entries, and the property
// types, as named values and byte offsets, with the little-endian reads over
// them. Every read is `data + OFFSET` on bytes the caller has bounded; no
// struct is ever laid over a stream. The filter never reads the compound file
// itself: these are the names it asks the host for and the bytes it reads
// from what the host opens.
#ifndef MSGFILTER_SRC_LAYOUT_H
#define MSGFILTER_SRC_LAYOUT_H

#include <cstdint>

namespace msgfilter::layout {

// A property's stream: this prefix and the 8 uppercase hexadecimal digits of
// its tag, "__substg1.0_0037001F".
inline constexpr char kSubstgPrefix[] = "__substg1.0_";
inline constexpr uint32_t kSubstgPrefixLength = sizeof kSubstgPrefix - 1;  // 12
inline constexpr uint32_t kSubstgNameLength = kSubstgPrefixLength + 8;     // 20
// Positions 16 to 19 of such a name: the type of its tag.
inline constexpr uint32_t kSubstgTypeAt = kSubstgPrefixLength + 4;

// The property stream of the message and of each object below it.
inline constexpr char kPropertyStream[] = "__properties_version1.0";

// The message class, 8-bit or UTF-16LE.
inline constexpr char kClassStream[] = "__substg1.0_001A001E";
inline constexpr char kWideClassStream[] = "__substg1.0_001A001F";

// Recipient and attachment storages: the prefix and 8 hexadecimal digits of
// the object's number, numbered from 0.
inline constexpr char kRecipientPrefix[] = "__recip_version1.0_#";
inline constexpr char kAttachmentPrefix[] = "__attach_version1.0_#";

// The named-property map's GUID stream (16-byte GUIDs) and entry stream
// (8-byte entries).
inline constexpr char kNamedGuidStream[] = "__nameid_version1.0/__substg1.0_00020102";
inline constexpr char kNamedEntryStream[] = "__nameid_version1.0/__substg1.0_00030102";
// The names of string-named properties: each a 4-byte length, then UTF-16LE,
// padded to 4 bytes; an entry of a string name holds its offset.
inline constexpr char kNamedStringStream[] = "__nameid_version1.0/__substg1.0_00040102";
inline constexpr uint32_t kNamedGuidSize = 16;
inline constexpr uint32_t kNamedEntrySize = 8;
inline constexpr uint32_t kNamedEntryName = 0;   // a LID, or a string's offset
inline constexpr uint32_t kNamedEntryIndex = 4;  // string bit, GUID index, property index

// The property stream: a header, then 16-byte entries. The message's own
// header is 32 bytes, an embedded message's 24 and a recipient's or an
// attachment's 8. The two longer ones declare the numbers of recipient and
// attachment objects at the same offsets.
inline constexpr uint32_t kTopHeaderSize = 32;
inline constexpr uint32_t kEmbeddedHeaderSize = 24;
inline constexpr uint32_t kObjectHeaderSize = 8;
inline constexpr uint32_t kHeaderRecipientCount = 16;
inline constexpr uint32_t kHeaderAttachmentCount = 20;

inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntryTag = 0;
inline constexpr uint32_t kEntryFlags = 4;
inline constexpr uint32_t kEntryValue = 8;  // 8 bytes: a fixed-size value, or a size

// A tag is a property id in the high 16 bits and its type in the low.
inline constexpr uint16_t IdOf(uint32_t tag) { return static_cast<uint16_t>(tag >> 16); }
inline constexpr uint16_t TypeOf(uint32_t tag) { return static_cast<uint16_t>(tag & 0xFFFFu); }
inline constexpr uint32_t TagOf(uint16_t id, uint16_t type) {
  return static_cast<uint32_t>(id) << 16 | type;
}

inline constexpr uint16_t kTypeInt32 = 0x0003;
inline constexpr uint16_t kTypeDouble = 0x0005;
inline constexpr uint16_t kTypeBoolean = 0x000B;
inline constexpr uint16_t kTypeObject = 0x000D;
inline constexpr uint16_t kTypeString8 = 0x001E;
inline constexpr uint16_t kTypeUnicode = 0x001F;
inline constexpr uint16_t kTypeTime = 0x0040;
inline constexpr uint16_t kTypeBinary = 0x0102;
inline constexpr uint16_t kTypeMultiString8 = 0x101E;
inline constexpr uint16_t kTypeMultiUnicode = 0x101F;

// An embedded message's storage below its attachment's:
// "__substg1.0_3701000D/".
inline constexpr uint32_t kTagEmbeddedMessage = TagOf(0x3701, kTypeObject);

inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Le64(const uint8_t *p) {
  return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

}  // namespace msgfilter::layout

#endif
