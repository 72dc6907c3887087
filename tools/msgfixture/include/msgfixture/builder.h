// msgfixture: writes small Outlook message files (.msg) from a plain
// description, with libgsf's compound-file writer. For tests and examples.
//
//   msgfixture::MessageBuilder note;
//   note.SetClass("IPM.Note")
//       .AddString(msgfixture::kDisplayTo, "Ann")
//       .AddString(msgfixture::kSubject, "Hi")
//       .AddString(msgfixture::kBody, "Hello\r\nBye");
//   note.Write("note.msg", &error);
//
// Entries of the property stream "__properties_version1.0" appear in the
// order of the calls that add them.
#ifndef MSGFIXTURE_BUILDER_H
#define MSGFIXTURE_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgfixture {

// Property tags: identifier in the high 16 bits, type in the low 16.
inline constexpr uint32_t kMessageClass = 0x001A001E;
inline constexpr uint32_t kImportance = 0x00170003;
inline constexpr uint32_t kSensitivity = 0x00360003;
inline constexpr uint32_t kSubject = 0x0037001E;
inline constexpr uint32_t kDisplayCc = 0x0E03001E;
inline constexpr uint32_t kDisplayTo = 0x0E04001E;
inline constexpr uint32_t kBody = 0x1000001E;
inline constexpr uint32_t kTitle = 0x3A17001E;
inline constexpr uint32_t kBusinessPhone = 0x3A08001E;
inline constexpr uint32_t kHomePhone = 0x3A09001E;
inline constexpr uint32_t kCompany = 0x3A16001E;
inline constexpr uint32_t kHomePage = 0x3A51001E;
inline constexpr uint32_t kDisplayName = 0x3001001E;
inline constexpr uint32_t kEmailAddress = 0x3003001E;
inline constexpr uint32_t kRecipientType = 0x0C150003;

inline constexpr uint32_t kAttachData = 0x37010102;
inline constexpr uint32_t kAttachMethod = 0x37050003;
inline constexpr uint32_t kAttachLongFilename = 0x3707001E;

inline constexpr uint32_t kTypeInt32 = 0x0003;
inline constexpr uint32_t kTypeDouble = 0x0005;
inline constexpr uint32_t kTypeBoolean = 0x000B;
inline constexpr uint32_t kTypeFileTime = 0x0040;
inline constexpr uint32_t kTypeBinary = 0x0102;
inline constexpr uint32_t kTypeString8 = 0x001E;
inline constexpr uint32_t kTypeUnicode = 0x001F;
inline constexpr uint32_t kTypeMultiString8 = 0x101E;

// Flags of a property entry: readable and writable.
inline constexpr uint32_t kDefaultFlags = 0x6;

// "__substg1.0_" and the tag in 8 uppercase hexadecimal digits.
std::string SubstgName(uint32_t tag);
// The stream of value `index` of a multi-valued property.
std::string ValueName(uint32_t tag, uint32_t index);

// The storage names of recipient, attachment and named-property objects.
std::string RecipientStorageName(uint32_t index);   // "__recip_version1.0_#0000000N"
std::string AttachmentStorageName(uint32_t index);  // "__attach_version1.0_#0000000N"
inline constexpr char kNameIdStorage[] = "__nameid_version1.0";
inline constexpr char kEmbeddedMessageStorage[] = "__substg1.0_3701000D";

// A 16-byte GUID as it is stored: the first three fields little-endian.
using Guid = std::string;
Guid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, uint64_t data4BigEndian);

// The named-property map, "__nameid_version1.0": the GUID stream
// (__substg1.0_00020102), the entry stream (__substg1.0_00030102) and the
// string stream (__substg1.0_00040102). Each Add gives the tag id of the new
// property: 0x8000 + its index.
class NameIdMap {
 public:
  // GUID index of a property set: 1 PS_MAPI, 2 PS_PUBLIC_STRINGS, 3 and up
  // the GUIDs added here, in order.
  static constexpr uint16_t kPsMapi = 1;
  static constexpr uint16_t kPsPublicStrings = 2;
  uint16_t AddGuid(const Guid &guid);

  // A property named by its long id, or by a string (stored as UTF-16LE with
  // its 4-byte length, padded to 4 bytes).
  uint16_t AddNumeric(uint16_t guidIndex, uint32_t lid);
  uint16_t AddString(uint16_t guidIndex, std::string_view name);
  // An entry as it stands (for damaged maps).
  uint16_t AddRawEntry(uint32_t first, uint32_t second);

  const std::string &guids() const { return guids_; }
  const std::string &entries() const { return entries_; }
  const std::string &strings() const { return strings_; }

 private:
  std::string guids_, entries_, strings_;
};

struct Recipient {
  std::string displayName;
  std::string email;
  uint32_t type = 1;  // 1 To, 2 Cc, 3 Bcc
};

class MessageBuilder {
 public:
  // The message class, as the 8-bit string property 0x001A.
  MessageBuilder &SetClass(std::string_view messageClass);
  // An 8-bit string: its stream holds the bytes and a zero byte, its entry the
  // size with the zero.
  MessageBuilder &AddString(uint32_t tag, std::string_view text);
  // A UTF-16LE string from UTF-8 text (the tag's type should be 0x001F).
  MessageBuilder &AddUnicodeString(uint32_t tag, std::string_view utf8);
  // A 32-bit integer, stored in the entry.
  MessageBuilder &AddInt32(uint32_t tag, uint32_t value);
  // Fixed-size values, stored in the entry: a FILETIME (100 ns ticks since
  // 1601), a boolean (0 or 1), a double (its IEEE 754 bits).
  MessageBuilder &AddFileTime(uint32_t tag, uint64_t ticks);
  MessageBuilder &AddBoolean(uint32_t tag, bool value);
  MessageBuilder &AddDouble(uint32_t tag, double value);
  // Binary (type 0x0102): its stream holds the bytes, its entry the size.
  MessageBuilder &AddBinary(uint32_t tag, std::string_view bytes);
  // A multi-valued 8-bit string: the length stream (one 4-byte length per
  // value, zero included) and one stream per value.
  MessageBuilder &AddMultiString(uint32_t tag, const std::vector<std::string> &values);
  // An entry as it stands, with no stream.
  MessageBuilder &AddEntry(uint32_t tag, uint32_t flags, uint64_t value);
  // A top-level stream with exactly these bytes and no entry. A name given
  // twice keeps the last bytes.
  MessageBuilder &AddStream(std::string_view name, std::string_view bytes);
  // A recipient storage "__recip_version1.0_#N" with its own property stream.
  MessageBuilder &AddRecipient(const Recipient &recipient);
  // ... with the properties and streams of `recipient` (its property stream
  // written with an 8-byte header).
  MessageBuilder &AddRecipientObject(const MessageBuilder &recipient);
  // An attachment storage "__attach_version1.0_#N" with the properties,
  // streams and embedded message of `attachment` (8-byte header).
  MessageBuilder &AddAttachment(const MessageBuilder &attachment);
  // On an attachment: the storage "__substg1.0_3701000D" holding `message`,
  // whose property stream has a 24-byte header, with its own recipients and
  // attachments.
  MessageBuilder &SetEmbeddedMessage(const MessageBuilder &message);
  // The named-property storage "__nameid_version1.0" with the map's streams.
  MessageBuilder &SetNameIdMap(const NameIdMap &map);
  // Replaces the generated property stream with these bytes.
  MessageBuilder &SetPropertyStream(std::string_view bytes);
  // Writes no property stream at all.
  MessageBuilder &OmitPropertyStream();

  // The property stream as it will be written (nullopt when omitted): with
  // the 32-byte header of a top-level message, the 24-byte one of an
  // embedded message, or the 8-byte one of a recipient or attachment.
  enum class Header { kTopLevel, kEmbedded, kObject };
  std::optional<std::string> PropertyStream(Header header = Header::kTopLevel) const;

  // Writes the compound file; false and *error on failure.
  bool Write(const std::string &path, std::string *error) const;

 private:
  struct Entry {
    uint32_t tag;
    uint32_t flags;
    uint64_t value;
  };
  struct NamedStream {
    std::string name;
    std::string bytes;
  };
  void PutStream(std::string_view name, std::string bytes);
  bool WriteObject(void *dir, Header header) const;

  std::vector<Entry> entries_;
  std::vector<NamedStream> streams_;
  std::vector<MessageBuilder> recipients_;
  std::vector<MessageBuilder> attachments_;
  std::vector<MessageBuilder> embedded_;  // none or one
  std::optional<NameIdMap> nameIds_;
  std::optional<std::string> propertyOverride_;
  bool omitProperties_ = false;
};

// Builds a message from the text description format (see msgfixture --help);
// false and *error ("line N: what") on a malformed description.
bool ParseDescription(std::string_view text, MessageBuilder *builder, std::string *error);

// The description format, for --help.
std::string_view DescriptionHelp();

}  // namespace msgfixture

#endif  // MSGFIXTURE_BUILDER_H
