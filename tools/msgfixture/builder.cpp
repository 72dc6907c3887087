/*
 * Collects the properties, streams and nested objects of an Outlook message in memory and writes
 * them as one compound file through libgsf. Property entries go to one list and named streams to
 * another, while recipients, attachments and an embedded message are kept as builders of their
 * own. Nothing reaches the disk until Write opens the file and hands its root storage to
 * WriteObject, which calls itself for the nested objects. PropertyStream turns the entry list into
 * bytes, with a header that depends on where the object sits.
 */
#include <glib.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <bit>
#include <cstdio>

#include "msgfixture/builder.h"

namespace msgfixture {
namespace {

// Appends the least significant byte first, whatever the byte order of the host: 0x0037001E
// becomes 1E 00 37 00.
void PutU32(std::string *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU64(std::string *out, uint64_t value) {
  PutU32(out, static_cast<uint32_t>(value));
  PutU32(out, static_cast<uint32_t>(value >> 32));
}

std::string Hex8(uint32_t value) {
  // Eight digits and the terminating zero. The padding gives names a fixed width: 10 becomes
  // 0000000A.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool WriteChild(GsfOutfile *parent, const std::string &name, const std::string &bytes) {
  GsfOutput *child = gsf_outfile_new_child(parent, name.c_str(), FALSE);
  if (child == nullptr) return false;
  // An empty stream is still created; only the write is skipped.
  bool ok = bytes.empty() ||
            gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8 *>(bytes.data()));
  // The close stands left of the && so that it runs even after a failed write, and a failure of
  // either one gives false.
  ok = gsf_output_close(child) && ok;
  g_object_unref(child);
  return ok;
}

}  // namespace

std::string SubstgName(uint32_t tag) { return "__substg1.0_" + Hex8(tag); }

std::string ValueName(uint32_t tag, uint32_t index) { return SubstgName(tag) + "-" + Hex8(index); }

std::string RecipientStorageName(uint32_t index) { return "__recip_version1.0_#" + Hex8(index); }

std::string AttachmentStorageName(uint32_t index) { return "__attach_version1.0_#" + Hex8(index); }

// Only the first three fields are byte-swapped: 0x11223344 is stored as 44 33 22 11, while the
// last eight bytes keep the order in which the number is read, highest byte first.
Guid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, uint64_t data4BigEndian) {
  std::string out;
  PutU32(&out, data1);
  out.push_back(static_cast<char>(data2 & 0xFF));
  out.push_back(static_cast<char>(data2 >> 8));
  out.push_back(static_cast<char>(data3 & 0xFF));
  out.push_back(static_cast<char>(data3 >> 8));
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((data4BigEndian >> (8 * i)) & 0xFF));
  return out;
}

// Cuts a longer value to 16 bytes and pads a shorter, non-empty one with zeros, so that the next
// GUID starts on a 16-byte boundary. The first GUID added makes the stream 16 bytes long and gets
// index 2 + 1 = 3.
uint16_t NameIdMap::AddGuid(const Guid &guid) {
  guids_ += guid.substr(0, 16);
  guids_.resize((guids_.size() + 15) / 16 * 16, '\0');
  return static_cast<uint16_t>(2 + guids_.size() / 16);
}

uint16_t NameIdMap::AddRawEntry(uint32_t first, uint32_t second) {
  // An entry is two 32-bit words, so the size before the append gives its index: with 16 bytes
  // present the index is 2 and the result 0x8002.
  const auto index = static_cast<uint16_t>(entries_.size() / 8);
  PutU32(&entries_, first);
  PutU32(&entries_, second);
  return static_cast<uint16_t>(0x8000 + index);
}

// The second word packs the entry's own index above the GUID index, with the lowest bit clear for
// a numeric name: index 2 with GUID index 3 gives 0x00020006. The index is taken before
// AddRawEntry appends, so it agrees with the returned id.
uint16_t NameIdMap::AddNumeric(uint16_t guidIndex, uint32_t lid) {
  const auto index = static_cast<uint32_t>(entries_.size() / 8);
  return AddRawEntry(lid, (index << 16) | (uint32_t{guidIndex} << 1));
}

// The first word is the offset of the name in the string stream, and the lowest bit of the second
// word is set to mark a string: index 0 with GUID index 2 gives 5.
uint16_t NameIdMap::AddString(uint16_t guidIndex, std::string_view name) {
  const auto index = static_cast<uint32_t>(entries_.size() / 8);
  const auto offset = static_cast<uint32_t>(strings_.size());
  glong units = 0;
  gunichar2 *text =
      g_utf8_to_utf16(name.data(), static_cast<glong>(name.size()), nullptr, &units, nullptr);
  // The length counts bytes of text without the padding. For abc it is 6, and 4 + 6 = 10 bytes are
  // then padded to 12, which is the offset of the next name.
  PutU32(&strings_, static_cast<uint32_t>(units * 2));
  for (glong i = 0; text != nullptr && i < units; ++i) {
    strings_.push_back(static_cast<char>(text[i] & 0xFF));
    strings_.push_back(static_cast<char>(text[i] >> 8));
  }
  g_free(text);
  strings_.resize((strings_.size() + 3) / 4 * 4, '\0');
  return AddRawEntry(offset, (index << 16) | (uint32_t{guidIndex} << 1) | 1u);
}

// Keeps stream names unique within one object, because WriteObject creates a child for each
// element of streams_. A replaced stream keeps its place in the order.
void MessageBuilder::PutStream(std::string_view name, std::string bytes) {
  for (auto &stream : streams_) {
    if (stream.name == name) {
      stream.bytes = std::move(bytes);
      return;
    }
  }
  streams_.push_back({std::string(name), std::move(bytes)});
}

MessageBuilder &MessageBuilder::SetClass(std::string_view messageClass) {
  return AddString(kMessageClass, messageClass);
}

MessageBuilder &MessageBuilder::AddString(uint32_t tag, std::string_view text) {
  std::string bytes(text);
  bytes.push_back('\0');
  // The size must be read before the bytes are moved into PutStream. Adding a tag again appends a
  // second entry, while its stream is replaced.
  entries_.push_back({tag, kDefaultFlags, bytes.size()});
  PutStream(SubstgName(tag), std::move(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddUnicodeString(uint32_t tag, std::string_view utf8) {
  glong units = 0;
  gunichar2 *text =
      g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
  std::string bytes;
  // The conversion gives null for invalid UTF-8; the loop then adds nothing and the stream holds
  // just the two terminating zero bytes.
  for (glong i = 0; text != nullptr && i < units; ++i) {
    bytes.push_back(static_cast<char>(text[i] & 0xFF));
    bytes.push_back(static_cast<char>(text[i] >> 8));
  }
  g_free(text);
  bytes.append(2, '\0');
  entries_.push_back({tag, kDefaultFlags, bytes.size()});
  PutStream(SubstgName(tag), std::move(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddInt32(uint32_t tag, uint32_t value) {
  entries_.push_back({tag, kDefaultFlags, value});
  return *this;
}

MessageBuilder &MessageBuilder::AddFileTime(uint32_t tag, uint64_t ticks) {
  entries_.push_back({tag, kDefaultFlags, ticks});
  return *this;
}

MessageBuilder &MessageBuilder::AddBoolean(uint32_t tag, bool value) {
  entries_.push_back({tag, kDefaultFlags, value ? 1u : 0u});
  return *this;
}

MessageBuilder &MessageBuilder::AddDouble(uint32_t tag, double value) {
  // Stores the bit pattern, not a converted number: 1.0 becomes 0x3FF0000000000000.
  entries_.push_back({tag, kDefaultFlags, std::bit_cast<uint64_t>(value)});
  return *this;
}

MessageBuilder &MessageBuilder::AddBinary(uint32_t tag, std::string_view bytes) {
  entries_.push_back({tag, kDefaultFlags, bytes.size()});
  PutStream(SubstgName(tag), std::string(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddMultiString(uint32_t tag,
                                               const std::vector<std::string> &values) {
  // For the values ab and c the length stream holds 3 and 2, the entry holds its size, 8, and the
  // value streams get the suffixes -00000000 and -00000001.
  std::string lengths;
  for (uint32_t i = 0; i < values.size(); ++i) {
    std::string bytes = values[i];
    bytes.push_back('\0');
    PutU32(&lengths, static_cast<uint32_t>(bytes.size()));
    PutStream(ValueName(tag, i), std::move(bytes));
  }
  entries_.push_back({tag, kDefaultFlags, lengths.size()});
  PutStream(SubstgName(tag), std::move(lengths));
  return *this;
}

MessageBuilder &MessageBuilder::AddEntry(uint32_t tag, uint32_t flags, uint64_t value) {
  entries_.push_back({tag, flags, value});
  return *this;
}

MessageBuilder &MessageBuilder::AddStream(std::string_view name, std::string_view bytes) {
  PutStream(name, std::string(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddRecipient(const Recipient &recipient) {
  // A temporary builder gives the recipient its own entries and streams; AddRecipientObject stores
  // a copy of it.
  MessageBuilder props;
  props.AddInt32(kRecipientType, recipient.type);
  props.AddString(kDisplayName, recipient.displayName);
  props.AddString(kEmailAddress, recipient.email);
  return AddRecipientObject(props);
}

MessageBuilder &MessageBuilder::AddRecipientObject(const MessageBuilder &recipient) {
  recipients_.push_back(recipient);
  return *this;
}

MessageBuilder &MessageBuilder::AddAttachment(const MessageBuilder &attachment) {
  attachments_.push_back(attachment);
  return *this;
}

MessageBuilder &MessageBuilder::SetEmbeddedMessage(const MessageBuilder &message) {
  // Replaces an earlier message, so embedded_ has at most one element.
  embedded_.assign(1, message);
  return *this;
}

MessageBuilder &MessageBuilder::SetNameIdMap(const NameIdMap &map) {
  nameIds_ = map;
  return *this;
}

MessageBuilder &MessageBuilder::SetPropertyStream(std::string_view bytes) {
  propertyOverride_ = std::string(bytes);
  // Clearing the flag lets these bytes take effect after an earlier OmitPropertyStream.
  // PropertyStream tests the flag first, so the later of the two calls wins.
  omitProperties_ = false;
  return *this;
}

MessageBuilder &MessageBuilder::OmitPropertyStream() {
  omitProperties_ = true;
  return *this;
}

std::optional<std::string> MessageBuilder::PropertyStream(Header header) const {
  if (omitProperties_) return std::nullopt;
  // The replacement is returned as it stands: neither a header nor the recorded entries are added.
  if (propertyOverride_) return propertyOverride_;
  // A message's header: 8 reserved bytes, next recipient id, next attachment
  // id, recipient count, attachment count, and at the top level 8 reserved
  // bytes more. A recipient's or attachment's: 8 reserved bytes.
  std::string out(8, '\0');
  if (header != Header::kObject) {
    // Storages are numbered from 0, so the next free id equals the count, and both numbers appear
    // twice: 2 recipients and 1 attachment give 2, 1, 2, 1.
    const auto recipients = static_cast<uint32_t>(recipients_.size());
    const auto attachments = static_cast<uint32_t>(attachments_.size());
    PutU32(&out, recipients);
    PutU32(&out, attachments);
    PutU32(&out, recipients);
    PutU32(&out, attachments);
    if (header == Header::kTopLevel) out.append(8, '\0');
  }
  // Each entry takes 4 + 4 + 8 = 16 bytes, so a top-level message with two entries gives 32 + 32 =
  // 64 bytes.
  for (const Entry &entry : entries_) {
    PutU32(&out, entry.tag);
    PutU32(&out, entry.flags);
    PutU64(&out, entry.value);
  }
  return out;
}

namespace {

GsfOutfile *NewStorage(GsfOutfile *parent, const std::string &name) {
  GsfOutput *dir = gsf_outfile_new_child(parent, name.c_str(), TRUE);
  return dir == nullptr ? nullptr : GSF_OUTFILE(dir);
}

bool CloseStorage(GsfOutfile *dir) {
  const bool ok = gsf_output_close(GSF_OUTPUT(dir));
  g_object_unref(dir);
  return ok;
}

}  // namespace

// Writes this object's property stream, streams and sub-storages into `dir`.
bool MessageBuilder::WriteObject(void *dirHandle, Header header) const {
  // The handle must be a GsfOutfile; builder.h declares it as void * and includes no libgsf
  // header.
  auto *dir = static_cast<GsfOutfile *>(dirHandle);
  bool ok = true;
  if (std::optional<std::string> properties = PropertyStream(header)) {
    ok = WriteChild(dir, "__properties_version1.0", *properties) && ok;
  }
  // The write stands left of the &&, here and below, so that one failure does not keep later
  // children from being written, while ok stays false.
  for (const NamedStream &stream : streams_) ok = WriteChild(dir, stream.name, stream.bytes) && ok;
  // Writes a nested object completely and closes its storage before returning, so children are
  // closed before their parent. The close runs even when the writing failed.
  auto sub = [&](const std::string &name, const MessageBuilder &object, Header kind) {
    GsfOutfile *child = NewStorage(dir, name);
    if (child == nullptr) return false;
    const bool written = object.WriteObject(child, kind);
    return CloseStorage(child) && written;
  };
  for (uint32_t i = 0; i < recipients_.size(); ++i) {
    ok = sub(RecipientStorageName(i), recipients_[i], Header::kObject) && ok;
  }
  for (uint32_t i = 0; i < attachments_.size(); ++i) {
    ok = sub(AttachmentStorageName(i), attachments_[i], Header::kObject) && ok;
  }
  for (const MessageBuilder &message : embedded_) {
    ok = sub(kEmbeddedMessageStorage, message, Header::kEmbedded) && ok;
  }
  if (nameIds_) {
    // The map is written like any nested object, through a temporary builder with three plain
    // streams and no property stream.
    MessageBuilder map;
    map.OmitPropertyStream();
    map.AddStream(SubstgName(0x00020102), nameIds_->guids());
    map.AddStream(SubstgName(0x00030102), nameIds_->entries());
    map.AddStream(SubstgName(0x00040102), nameIds_->strings());
    ok = sub(kNameIdStorage, map, Header::kObject) && ok;
  }
  return ok;
}

bool MessageBuilder::Write(const std::string &path, std::string *error) const {
  GError *gerror = nullptr;
  GsfOutput *sink = gsf_output_stdio_new(path.c_str(), &gerror);
  if (sink == nullptr) {
    *error = gerror != nullptr ? gerror->message : "cannot create " + path;
    if (gerror != nullptr) g_error_free(gerror);
    return false;
  }
  GsfOutfile *root = gsf_outfile_msole_new(sink);
  // The compound-file writer holds its own reference to the sink, so this one is dropped at once,
  // also when no root was made.
  g_object_unref(sink);
  bool ok = root != nullptr;
  if (ok) {
    ok = WriteObject(root, Header::kTopLevel);
    // Closing the root completes the compound file, so its result counts as much as that of the
    // writes.
    ok = CloseStorage(root) && ok;
  }
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace msgfixture
