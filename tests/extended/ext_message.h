// Extended messages for the tests, in the in-memory host: property streams
// with their headers and counts, UTF-16 and 8-bit string streams, recipient
// and attachment objects and the named-property map, all put by '/' paths.
#ifndef MSGFILTER_TESTS_EXTENDED_EXT_MESSAGE_H
#define MSGFILTER_TESTS_EXTENDED_EXT_MESSAGE_H

#include <test_host.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace extended_test {

using testhost::Call;
using testhost::Calls;
using testhost::Driver;
using testhost::DriverOptions;
using testhost::MemStorage;
using testhost::SameCalls;
using testhost::SubstgName;

// UTF-16LE units of `text` and a zero unit, as a wide string stream holds.
inline std::string W(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes + std::string(2, '\0');
}

// 8-bit bytes and a zero byte.
inline std::string A(std::string_view bytes) { return std::string(bytes) + '\0'; }

// A property stream: `headerSize` bytes (32 top level, 24 embedded, 8 for a
// recipient or attachment), then 16-byte entries.
class Props {
 public:
  explicit Props(uint32_t headerSize = 32) : bytes_(headerSize, '\0') {}
  // The declared recipient and attachment counts of a 24- or 32-byte header.
  Props &Counts(uint32_t recipients, uint32_t attachments) {
    Put32(16, recipients);
    Put32(20, attachments);
    return *this;
  }
  Props &Value(uint32_t tag, uint64_t value, uint32_t flags = 6) {
    bytes_ += testhost::U32(tag) + testhost::U32(flags) +
              testhost::U32(static_cast<uint32_t>(value)) +
              testhost::U32(static_cast<uint32_t>(value >> 32));
    return *this;
  }
  Props &Double(uint32_t tag, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Value(tag, bits);
  }
  operator std::string() const { return bytes_; }

 private:
  void Put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes_[at + k] = static_cast<char>(v >> (8 * k));
  }
  std::string bytes_;
};

inline constexpr char kProps[] = "__properties_version1.0";
inline constexpr char kClass8[] = "__substg1.0_001A001E";

// Storage names.
inline std::string Recip(uint32_t i) {
  char text[40];
  std::snprintf(text, sizeof text, "__recip_version1.0_#%08X", i);
  return text;
}
inline std::string Attach(uint32_t i) {
  char text[40];
  std::snprintf(text, sizeof text, "__attach_version1.0_#%08X", i);
  return text;
}
inline const std::string kEmbedded = "__substg1.0_3701000D";

// A string stream's name under `base` ("" or "a/b/"): id and type.
inline std::string Str(uint16_t id, uint16_t type = 0x001F, const std::string &base = "") {
  return base + SubstgName(static_cast<uint32_t>(id) << 16 | type);
}

// Tags.
inline constexpr uint32_t kTagSent = 0x00390040u;
inline constexpr uint32_t kTagReceived = 0x0E060040u;
inline constexpr uint32_t kTagCodePage = 0x3FFD0003u;
inline constexpr uint32_t kTagLocale = 0x3FF10003u;
inline constexpr uint32_t kTagInternetCodePage = 0x3FDE0003u;
inline constexpr uint32_t kTagRecipientType = 0x0C150003u;
inline constexpr uint32_t kTagAttachMethod = 0x37050003u;
inline constexpr uint32_t kTagHidden = 0x7FFE000Bu;

// The named-property map, built like a message stores it.
class NamedMap {
 public:
  enum Set : uint8_t { kAppointment = 0x02, kTask = 0x03, kAddress = 0x04, kCommon = 0x08 };
  // {000620xx-0000-0000-C000-000000000046}: its GUID index, from 3.
  uint16_t AddSet(uint8_t set) {
    guids_ += std::string{static_cast<char>(set), 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00};
    guids_ += std::string{static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
    return static_cast<uint16_t>(3 + guids_.size() / 16 - 1);
  }
  // A numeric name: its tag id, 0x8000 + the entry's index.
  uint16_t Add(uint16_t guidIndex, uint32_t lid) {
    return Raw(lid, static_cast<uint32_t>(Count()) << 16 | static_cast<uint32_t>(guidIndex) << 1);
  }
  // A string name in `guidIndex` (2 for PS_PUBLIC_STRINGS): its tag id. The
  // name goes into the string stream, its offset into the entry.
  uint16_t AddString(uint16_t guidIndex, std::u16string_view name) {
    const auto offset = static_cast<uint32_t>(strings_.size());
    std::string text = W(name);
    text.resize(text.size() - 2);  // no terminator
    strings_ += testhost::U32(static_cast<uint32_t>(text.size())) + text;
    strings_.resize((strings_.size() + 3) & ~std::size_t{3}, '\0');
    return Raw(offset,
               static_cast<uint32_t>(Count()) << 16 | static_cast<uint32_t>(guidIndex) << 1 | 1u);
  }
  uint16_t Raw(uint32_t first, uint32_t second) {
    entries_ += testhost::U32(first) + testhost::U32(second);
    return static_cast<uint16_t>(0x8000 + Count() - 1);
  }
  size_t Count() const { return entries_.size() / 8; }
  std::string &guids() { return guids_; }
  std::string &entries() { return entries_; }
  std::string &strings() { return strings_; }
  void PutInto(MemStorage &storage) const {
    storage.Put("__nameid_version1.0/__substg1.0_00020102", guids_);
    storage.Put("__nameid_version1.0/__substg1.0_00030102", entries_);
    storage.Put("__nameid_version1.0/__substg1.0_00040102", strings_);
  }

 private:
  std::string guids_, entries_, strings_;
};

// A one-off entry id: flags, the one-off provider's UID, version 0, the
// flags (0x8000: UTF-16LE; `wide` false: 8-bit bytes as given), then name,
// address type and address, each zero-terminated.
inline std::string OneOff(std::u16string_view name, std::u16string_view type,
                          std::u16string_view address, bool wide = true) {
  std::string id(4, '\0');
  id += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
  id += std::string("\0\0", 2);
  id += wide ? std::string("\x00\x80", 2) : std::string("\x00\x00", 2);
  for (const std::u16string_view text : {name, type, address}) {
    if (wide) {
      id += W(text);
    } else {
      for (const char16_t unit : text) id += static_cast<char>(unit);
      id += '\0';
    }
  }
  return id;
}

// A FLATENTRYLIST of `entries`: the count and their bytes, then each with its
// length, padded to 4 bytes.
inline std::string FlatEntryList(std::initializer_list<std::string> entries) {
  std::string body;
  for (const std::string &entry : entries) {
    body += testhost::U32(static_cast<uint32_t>(entry.size())) + entry;
    body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
  }
  return testhost::U32(static_cast<uint32_t>(entries.size())) +
         testhost::U32(static_cast<uint32_t>(body.size())) + body;
}

// A recipient object: its properties (type) and wide name and address.
inline void PutRecipient(MemStorage &storage, uint32_t index, uint32_t type,
                         std::u16string_view name, std::u16string_view address,
                         uint16_t addressId = 0x3003) {
  const std::string base = Recip(index) + "/";
  storage.Put(base + kProps, Props(8).Value(kTagRecipientType, type));
  if (!name.empty()) storage.Put(Str(0x3001, 0x001F, base), W(name));
  if (!address.empty()) storage.Put(Str(addressId, 0x001F, base), W(address));
}

// The body of an extended read: its calls without the closing breaks.
inline Calls ReadFields(Driver &driver) {
  EXPECT_EQ(driver.Open(), VW_STATUS_OK);
  EXPECT_TRUE(VwExtendedAccepted(driver.proc()));
  EXPECT_EQ(driver.Section(), VW_STATUS_OK);
  driver.out().Clear();
  EXPECT_EQ(driver.Read(), VW_STATUS_OK);
  return testhost::WithoutPassBreaks(driver.out().calls());
}

// Renders the storage in the extended mode and returns the read's calls.
inline Calls Extended(MemStorage &storage, uint32_t flags = 0) {
  Driver driver(storage, DriverOptions::Extended(flags));
  return ReadFields(driver);
}

// A note whose top-level property stream is `props`.
inline void PutNote(MemStorage &storage, const std::string &props = Props(),
                    std::string_view messageClass = "IPM.Note") {
  storage.Put(kClass8, A(messageClass));
  storage.Put(kProps, props);
}

using testhost::Attachment;
using testhost::BodyOpening;
using testhost::Char;
using testhost::Chars;
using testhost::FieldHeader;
using testhost::LineBreak;
using testhost::Notice;
using testhost::Part;
using testhost::Party;
using testhost::Span;
using testhost::SpanBegin;
using testhost::SpanEnd;
using testhost::Tab;
using testhost::Units;
using testhost::XField;

// A body line as the extended rendering opens it, `text` as units.
inline Calls XBody(std::u16string_view text) { return BodyOpening() + Units(text); }

}  // namespace extended_test

#endif
