#include "scenario.h"

#include <msgfilter/extended.h>

#include <algorithm>

// The input layout, field by field (u8/u16/u32 little-endian):
//
//   scenario  u8 setup: bits 0-1 interface version (22, 19, 18, 0xFFFF),
//               bit 2 leave routine 5 unregistered, bit 3 leave 1, 2, 97, 99
//               unregistered, bit 4 an extended scenario, bit 5 leave 100 to
//               105 unregistered; then 1 to 3 documents while bytes remain
//   document  u8 class (see choice::), raw class: u8 length (low 4 bits), bytes,
//               or with bit 4 a meeting item's class (low 4 bits, of 6);
//               wide class: u8 the class, whose UTF-16LE stream makes every
//               string stream of the document a UTF-16LE one (type 001F)
//             u8 property mode: bit 7 no property stream, bit 6 entries
//               written five times over, bits 0-5 the number of entries
//             per entry: u8 tag choice (raw tag: u32), u8 value (bit 7: a raw
//               u32 follows, else one of eight interesting values)
//             u8 tail: bits 0-3 bytes cut off the end of the property stream
//             u16 presence of the field streams (bit per choice::k*)
//             per present field: u8 length (bits 0-5), the bytes; bit 6 adds
//               a zero byte; bit 7: u8 r, the bytes repeated 8 * (r + 1) times
//             u8 list values: bits 0-2 for list A, bits 3-5 for list B; per
//               value u8 length (bits 0-4), the bytes; bit 5 adds a zero byte,
//               bit 6 leaves this value's stream out
//             u8 fault mask, then per set bit its numbers (see Faults)
//             u8 reads: 1 + bits 0-1; per read: u32 line answers, u8 closing
//               (bits 0-2 zero answers, 3-5 answer styles, 6-7 Between); for
//               kDamage: u16 word mask, a u32 per word set
//             in an extended scenario, the extended part:
//             u8 request (extended::k*), u8 code page choice, u16 locale,
//               u8 internet code page choice, u32 u32 sent and received ticks
//               (low, high words of one: sent; the other derived)
//             u8 recipients (bits 0-2, at most 5); per recipient: u8 type,
//               u8 mask (extended::kName...), u8 flags with kFlags, u8 track
//               status (bits 0-2) with kTrack, a string per name bit
//             u8 attachments (bits 0-1, at most 3); per attachment: u8 method
//               (bits 0-2), u8 mask (extended::kHidden...), a string per name
//               bit, u16 data size (with kData), for method 5 with kInner: a
//               subject string, a sender string
//             u8 named entries (bits 0-3), bit 4 no map, bit 5 a damaged
//               entry stream; per entry: u8 LID choice (raw u16 past the
//               list), u8 GUID choice (bits 0-2: index 1 to 8; bit 3 string
//               name), u32 value: a fixed entry for typed LIDs, else a string
//             u16 HTML body length (bits 0-11), the bytes, repeated to it
//             with extended::kPeople in the request, the people part: u8 mask
//             (extended::kSenderOneOff
//               ...); a one-off (see OneOffBlob) for the sender and for
//               recipient 0 as set; for kReplyTo u8 entries (bits 0-2), u16
//               declared size, per entry u8 declared length and a one-off;
//               for kStrings a string appended to "Keywords" in the names'
//               stream (bit 7 of the mask cuts its last bytes); for
//               kKeywordValues two values of tag 0x8000's multi-valued string
//             a string: u8 length (bits 0-5, bit 6 a zero byte), the bytes
namespace fuzzfilter {

namespace {

// Only the body may run long, so that one render stays well below the output
// limit of the fuzz host.
constexpr size_t kMaxBody = 24000;
constexpr size_t kMaxStream = 4096;

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  std::string Bytes(size_t n) {
    const size_t take = std::min(n, size_ - std::min(pos_, size_));
    std::string out(reinterpret_cast<const char *>(data_) + pos_, take);
    pos_ += take;
    return out;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

std::string Le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return out;
}

constexpr const char *kClasses[] = {"IPM.Note",     "IPM.Appointment", "IPM.Contact",
                                    "IPM.Activity", "IPM.StickyNote",  "IPM.Task"};
// The meeting items' classes, for a raw class byte with bit 4 set.
constexpr const char *kMeetingClasses[] = {
    "IPM.Schedule.Meeting.Request",   "IPM.Schedule.Meeting.Resp.Pos",
    "IPM.Schedule.Meeting.Resp.Tent", "IPM.Schedule.Meeting.Resp.Neg",
    "IPM.Schedule.Meeting.Canceled",  "IPM.Schedule.Meeting.Notification.Forward"};

// In a wide document the string properties are UTF-16LE: type 0x001F for
// 0x001E, 0x101F for 0x101E.
uint32_t Widen(uint32_t tag, bool wide) {
  const uint32_t type = tag & 0xFFFFu;
  return wide && (type == 0x001Eu || type == 0x101Eu) ? tag | 1u : tag;
}

uint32_t NarrowTagFor(uint8_t c, Reader &in) {
  switch (c % 11) {
    case choice::kImportance:
      return 0x00170003u;
    case choice::kSensitivity:
      return 0x00360003u;
    case choice::kListA:
      return ListTagA();
    case choice::kListB:
      return ListTagB();
    case choice::kMarker:
      return 0x80000003u;
    case choice::kOtherMarker:
      return 0x80AB0003u;
    case choice::kSubjectTag:
      return 0x0037001Eu;
    case choice::kDetailTag:
      return 0x3A5F001Eu;
    case choice::kEndTag:
      return 0xFFFFFFFFu;
    case choice::kRawTag:
      return in.U32();
    default:
      return 0x0E070003u;
  }
}

uint32_t TagFor(uint8_t c, Reader &in, bool wide) { return Widen(NarrowTagFor(c, in), wide); }

uint32_t ValueFor(uint8_t v, Reader &in) {
  constexpr uint32_t kValues[] = {0, 1, 2, 3, 4, 255, 0xFFFFFFFFu, 0x80000000u};
  if (v & 0x80) return in.U32();
  return kValues[v % 8];
}

std::string PropertyStream(Reader &in, bool wide, bool *present) {
  const uint8_t mode = in.U8();
  std::string entries;
  const int count = mode & 0x3F;
  for (int i = 0; i < count; ++i) {
    const uint32_t tag = TagFor(in.U8(), in, wide);
    const uint32_t value = ValueFor(in.U8(), in);
    entries += Le32(tag) + Le32(6) + Le32(value) + Le32(0);
  }
  std::string stream(32, '\0');
  for (int i = 0; i < ((mode & 0x40) ? 5 : 1); ++i) stream += entries;
  const size_t cut = in.U8() & 0x0F;
  stream.resize(stream.size() - std::min(cut, stream.size()));
  *present = (mode & 0x80) == 0;
  return stream;
}

std::string FieldBytes(Reader &in, size_t max) {
  const uint8_t len = in.U8();
  std::string bytes = in.Bytes(len & 0x3F);
  if (len & 0x40) bytes.push_back('\0');
  if (len & 0x80) {
    const size_t times = 8 * (size_t{in.U8()} + 1);
    std::string long_;
    for (size_t i = 0; i < times && long_.size() < max; ++i) long_ += bytes;
    long_.resize(std::min(long_.size(), max));
    bytes = std::move(long_);
  }
  return bytes;
}

Faults DecodeFaults(Reader &in) {
  Faults f;
  const uint8_t mask = in.U8();
  f.refuseQuery = mask & 0x01;
  if (mask & 0x02) f.failOpenCalls = {in.U8()};
  if (mask & 0x04) f.failReadCalls = {in.U8()};
  if (mask & 0x08) {
    f.shortReadAt = in.U8();
    f.shortReadCount = in.U16() % 2048;
  }
  if (mask & 0x10) f.failTellCalls = {in.U8()};
  if (mask & 0x20) f.shortReadMax = in.U16() % 2048 + 1;
  if (mask & 0x40) {
    f.overReportAt = in.U8();
    f.overReportBy = f.overReportAt % 16 + 1;
  }
  f.junkOnFail = mask & 0x80;
  return f;
}

ReadStep DecodeRead(Reader &in) {
  ReadStep r;
  r.lineAnswers = in.U32();
  const uint8_t closing = in.U8();
  r.closingZeros = closing & 0x07;
  r.zeroAsHighBits = closing & 0x08;
  r.lineOnesAsHighBits = closing & 0x10;
  r.closingAsFFFF = closing & 0x20;
  r.between = static_cast<Between>(closing >> 6);
  if (r.between == Between::kDamage) {
    r.damageMask = in.U16();
    for (int w = 0; w < 9; ++w) {
      if (w != 4 && (r.damageMask & (1u << w))) r.damage[w] = in.U32();
    }
  }
  return r;
}

Document DecodeDocument(Reader &in) {
  Document doc;
  auto put = [&doc](std::string name, std::string bytes) {
    doc.streams.emplace_back(std::move(name), std::move(bytes));
  };
  const uint8_t cls = in.U8() % 10;
  const bool wide = cls == choice::kWideClass;
  if (cls < 6) {
    put("__substg1.0_001A001E", std::string(kClasses[cls]) + '\0');
  } else if (cls == choice::kRawClass) {
    const uint8_t choice = in.U8();
    if ((choice & 0x10) != 0) {
      put("__substg1.0_001A001E", std::string(kMeetingClasses[(choice & 0x0F) % 6]) + '\0');
    } else {
      put("__substg1.0_001A001E", in.Bytes(choice & 0x0F));
    }
  } else if (cls == choice::kFiveBytes) {
    put("__substg1.0_001A001E", "IPM.A");
  } else if (wide) {
    std::string utf16;
    for (const char *c = kClasses[in.U8() % 6]; *c != '\0'; ++c) utf16 += std::string{*c, '\0'};
    put("__substg1.0_001A001F", utf16 + std::string(2, '\0'));
  }
  bool present = true;
  std::string properties = PropertyStream(in, wide, &present);
  if (present) put("__properties_version1.0", std::move(properties));

  const uint16_t fields = in.U16();
  for (int f = 0; f < choice::kFieldCount; ++f) {
    if (fields & (1u << f)) {
      put(FieldStreamName(f), FieldBytes(in, f == choice::kBody ? kMaxBody : kMaxStream));
    }
  }
  const uint8_t values = in.U8();
  const uint32_t counts[2] = {values & 0x07u, (values >> 3) & 0x07u};
  const uint32_t tags[2] = {ListTagA(), ListTagB()};
  for (int list = 0; list < 2; ++list) {
    for (uint32_t i = 0; i < counts[list]; ++i) {
      const uint8_t len = in.U8();
      std::string bytes = in.Bytes(len & 0x1F);
      if (len & 0x20) bytes.push_back('\0');
      if ((len & 0x40) == 0) put(ListValueName(tags[list], i), std::move(bytes));
    }
  }
  if (wide) {
    // Positions 16 to 19 of a property stream's name hold its type.
    for (auto &[name, bytes] : doc.streams) {
      if (name.size() >= 20 &&
          (name.compare(16, 4, "001E") == 0 || name.compare(16, 4, "101E") == 0)) {
        name[19] = 'F';
      }
    }
  }
  doc.faults = DecodeFaults(in);
  const int reads = 1 + (in.U8() & 0x03);
  for (int i = 0; i < reads; ++i) doc.reads.push_back(DecodeRead(in));
  return doc;
}

std::string ExtString(Reader &in, bool wide) {
  const uint8_t len = in.U8();
  std::string bytes = in.Bytes(len & 0x3F);
  if (wide) {
    std::string utf16;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) utf16 += bytes.substr(i, 2);
    bytes = std::move(utf16);
    if (len & 0x40) bytes += std::string(2, '\0');
  } else if (len & 0x40) {
    bytes.push_back('\0');
  }
  return bytes;
}

std::string StringName(const std::string &base, uint16_t id, bool wide) {
  return base + SubstgName(static_cast<uint32_t>(id) << 16 | (wide ? 0x001Fu : 0x001Eu));
}

std::string Entry64(uint32_t tag, uint64_t value) {
  return Le32(tag) + Le32(6) + Le32(static_cast<uint32_t>(value)) +
         Le32(static_cast<uint32_t>(value >> 32));
}

std::string Index8(const char *prefix, uint32_t i) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = prefix;
  for (int shift = 28; shift >= 0; shift -= 4) name.push_back(kHex[(i >> shift) & 0xF]);
  return name + "/";
}

uint32_t PageFor(uint8_t c, Reader &in) {
  constexpr size_t n = sizeof extended::kPages / sizeof extended::kPages[0];
  return c < n ? extended::kPages[c] : in.U16();
}

// The type a named LID's value has, or 0 for a string.
uint16_t NamedType(uint16_t lid) {
  switch (lid) {
    case 0x820D:
    case 0x820E:
    case 0x8105:
      return 0x0040;
    case 0x8215:
    case 0x8223:
      return 0x000B;
    case 0x8101:
      return 0x0003;
    case 0x8102:
      return 0x0005;
    default:
      return 0;
  }
}

// A one-off entry id: u8 flags (bit 0 UTF-16, bit 1 another provider's UID,
// bits 4-7 bytes cut from its end), then a string of its name, type and
// address bytes as they come (the fuzz input decides the terminators).
std::string OneOffBlob(Reader &in) {
  const uint8_t flags = in.U8();
  std::string id(4, '\0');
  id += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
  if (flags & 0x02) id[9] = '\x7F';
  id += (flags & 0x01) != 0 ? std::string("\0\0\0\x80", 4) : std::string(4, '\0');
  id += ExtString(in, false);
  id.resize(id.size() - std::min<size_t>(flags >> 4, id.size()));
  return id;
}

void DecodePeople(Reader &in, Document &doc, std::string &names) {
  auto put = [&doc](std::string name, std::string bytes) {
    doc.streams.emplace_back(std::move(name), std::move(bytes));
  };
  const uint8_t mask = in.U8();
  if (mask & extended::kSenderOneOff) {
    put("__substg1.0_0C190102", OneOffBlob(in));
    put("__substg1.0_0C1E001E", "EX");
  }
  if (mask & extended::kRecipientOneOff) {
    put("__recip_version1.0_#00000000/__substg1.0_0FFF0102", OneOffBlob(in));
  }
  if (mask & extended::kReplyTo) {
    const uint32_t count = in.U8() & 0x07u;
    std::string list = Le32(count) + Le32(in.U16());
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t declared = in.U8();
      const std::string entry = OneOffBlob(in);
      list += Le32(declared == 0xFF ? static_cast<uint32_t>(entry.size()) : declared) + entry;
      list.resize((list.size() + 3) & ~size_t{3}, '\0');
    }
    put("__substg1.0_004F0102", list);
    put("__substg1.0_0050001E", "A; B");
  }
  if (mask & extended::kStrings) {
    names += ExtString(in, false);
    if (mask & 0x80) names.resize(names.size() - std::min<size_t>(6, names.size()));
  }
  if (mask & extended::kKeywordValues) {
    put("__substg1.0_8000101F", Le32(8) + Le32(6));
    put("__substg1.0_8000101F-00000000", std::string("R\0e\0d\0\0\0", 8));
    put("__substg1.0_8000101F-00000001", std::string("B\0\x00\xD8\0\0", 6));
  }
}

void DecodeExtended(Reader &in, Document &doc) {
  auto put = [&doc](std::string name, std::string bytes) {
    doc.streams.emplace_back(std::move(name), std::move(bytes));
  };
  bool hasProperties = false;
  for (const auto &stream : doc.streams) hasProperties |= stream.first == "__properties_version1.0";
  std::string extra;  // entries appended to the top-level property stream
  const uint8_t request = in.U8();
  doc.requestExtended = (request & extended::kRequest) != 0;
  doc.extendedFlags = ((request & extended::kEmbedded) != 0 ? VW_EXTENDED_EMBEDDED : 0u) |
                      ((request & extended::kProperties) != 0 ? VW_EXTENDED_PROPERTIES : 0u);
  const uint8_t pageChoice = in.U8();
  if (pageChoice != 0xFF) extra += Entry64(0x3FFD0003u, PageFor(pageChoice, in));
  const uint16_t locale = in.U16();
  if (locale != 0) extra += Entry64(0x3FF10003u, locale);
  const uint8_t internetChoice = in.U8();
  if (internetChoice != 0xFF) extra += Entry64(0x3FDE0003u, PageFor(internetChoice, in));
  const uint64_t sent = in.U32() | static_cast<uint64_t>(in.U32()) << 32;
  if (sent != 0) extra += Entry64(0x00390040u, sent) + Entry64(0x0E060040u, sent >> 1);

  const uint32_t recipients = in.U8() % 6;
  for (uint32_t r = 0; r < recipients; ++r) {
    const std::string base = Index8("__recip_version1.0_#", r);
    const uint8_t type = in.U8();
    const uint8_t mask = in.U8();
    const bool wide = (mask & extended::kWide) != 0;
    std::string props = std::string(8, '\0') + Entry64(0x0C150003u, type % 5);
    // An attendee's flags and track status, of their type or (kAttendeeType)
    // of another.
    const uint16_t attendeeType = (mask & extended::kAttendeeType) != 0 ? 0x0002 : 0x0003;
    if (mask & extended::kFlags) props += Entry64(0x5FFD0000u | attendeeType, in.U8());
    if (mask & extended::kTrack) props += Entry64(0x5FFF0000u | attendeeType, in.U8() % 8);
    put(base + "__properties_version1.0", props);
    if (mask & extended::kName) put(StringName(base, 0x3001, wide), ExtString(in, wide));
    if (mask & extended::kAddress) put(StringName(base, 0x3003, wide), ExtString(in, wide));
    if (mask & extended::kSmtp) put(StringName(base, 0x39FE, wide), ExtString(in, wide));
  }
  const uint32_t attachments = in.U8() % 4;
  for (uint32_t a = 0; a < attachments; ++a) {
    const std::string base = Index8("__attach_version1.0_#", a);
    const uint32_t method = in.U8() & 0x07;
    const uint8_t mask = in.U8();
    const bool wide = (mask & extended::kAttachWide) != 0;
    std::string p = std::string(8, '\0') + Entry64(0x37050003u, method);
    if (mask & extended::kHidden) p += Entry64(0x7FFE000Bu, 1);
    put(base + "__properties_version1.0", p);
    if (mask & extended::kLongName) put(StringName(base, 0x3707, wide), ExtString(in, wide));
    if (mask & extended::kMime) put(StringName(base, 0x370E, wide), ExtString(in, wide));
    if (mask & extended::kContentId) put(StringName(base, 0x3712, wide), ExtString(in, wide));
    if (mask & extended::kContentLocation) {
      put(StringName(base, 0x3713, wide), ExtString(in, wide));
    }
    if (mask & extended::kData) {
      put(base + "__substg1.0_37010102", std::string(in.U16() % 4096, 'd'));
    }
    if (method == 5 && (mask & extended::kInner) != 0) {
      const std::string inner = base + "__substg1.0_3701000D/";
      put(inner + "__properties_version1.0", std::string(24, '\0'));
      put(StringName(inner, 0x0037, wide), ExtString(in, wide));
      put(StringName(inner, 0x0C1A, wide), ExtString(in, wide));
    }
  }

  const uint8_t named = in.U8();
  std::string guids;
  for (uint8_t set : {0x02, 0x03, 0x04, 0x08, 0x01, 0x06}) {
    guids += std::string{static_cast<char>(set), 0x20, 0x06, 0, 0, 0, 0, 0};
    guids += std::string{static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
  }
  std::string entries;
  constexpr size_t kLidCount = sizeof extended::kLids / sizeof extended::kLids[0];
  for (uint32_t i = 0; i < (named & 0x0Fu); ++i) {
    const uint8_t lidChoice = in.U8();
    const uint16_t lid = lidChoice < kLidCount ? extended::kLids[lidChoice] : in.U16();
    const uint8_t guid = in.U8();
    const uint32_t value = in.U32();
    entries += Le32(lid) + Le32(i << 16 | ((guid & 0x07u) + 1) << 1 | ((guid >> 3) & 1u));
    const auto id = static_cast<uint16_t>(0x8000 + i);
    const uint16_t type = NamedType(lid);
    if (type != 0) {
      extra += Entry64(static_cast<uint32_t>(id) << 16 | type,
                       type == 0x0040 ? static_cast<uint64_t>(value) << 24 : value);
    } else {
      const bool wide = (value & 1u) != 0;
      std::string text;
      for (uint32_t k = 0; k < (value >> 1 & 0x1Fu); ++k) {
        text += static_cast<char>('A' + (value >> 8) % 26);
        if (wide) text += '\0';
      }
      put(StringName("", id, wide), text);
    }
  }
  const uint16_t htmlLength = in.U16() & 0x0FFF;
  if (htmlLength != 0) {
    const std::string piece = ExtString(in, false);
    std::string html;
    while (!piece.empty() && html.size() < htmlLength) html += piece;
    html.resize(std::min<size_t>(html.size(), htmlLength));
    put("__substg1.0_10130102", html);
  }
  // The names of string-named entries: "Keywords" at offset 0.
  std::string names = Le32(16) + std::string("K\0e\0y\0w\0o\0r\0d\0s\0", 16);
  if (request & extended::kPeople) DecodePeople(in, doc, names);
  if ((named & 0x10) == 0) {
    if (named & 0x20) entries.resize(entries.size() - std::min<size_t>(3, entries.size()));
    put("__nameid_version1.0/__substg1.0_00020102", guids);
    put("__nameid_version1.0/__substg1.0_00030102", entries);
    put("__nameid_version1.0/__substg1.0_00040102", names);
  }
  if (hasProperties) {
    for (auto &[name, bytes] : doc.streams) {
      if (name != "__properties_version1.0") continue;
      if ((doc.extendedFlags & VW_EXTENDED_EMBEDDED) != 0 && bytes.size() >= 32) bytes.erase(24, 8);
      if ((request & extended::kKeepCounts) == 0 && bytes.size() >= 24) {
        bytes.replace(16, 4, Le32(recipients));
        bytes.replace(20, 4, Le32(attachments));
      }
      bytes += extra;
      break;
    }
  }
}

}  // namespace

Scenario Decode(const uint8_t *data, size_t size) {
  Reader in(data, size);
  Scenario s;
  const uint8_t setup = in.U8();
  constexpr uint16_t kVersions[] = {22, 19, 18, 0xFFFF};
  s.version = kVersions[setup & 0x03];
  s.registerBreak = (setup & 0x04) == 0;
  s.registerText = (setup & 0x08) == 0;
  s.extended = (setup & 0x10) != 0;
  s.registerExtended = (setup & 0x20) == 0;
  do {
    s.documents.push_back(DecodeDocument(in));
    if (s.extended) DecodeExtended(in, s.documents.back());
  } while (!in.done() && s.documents.size() < 3);
  return s;
}

Encoder &Encoder::U8(uint8_t v) {
  out_.push_back(static_cast<char>(v));
  return *this;
}
Encoder &Encoder::U16(uint16_t v) {
  return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}
Encoder &Encoder::U32(uint32_t v) {
  return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}
Encoder &Encoder::Bytes(const std::string &bytes) {
  out_ += bytes;
  return *this;
}

const char *FieldStreamName(int field) {
  constexpr const char *kNames[choice::kFieldCount] = {
      "__substg1.0_0E04001E", "__substg1.0_0E03001E", "__substg1.0_0037001E",
      "__substg1.0_800A001E", "__substg1.0_3A17001E", "__substg1.0_3A08001E",
      "__substg1.0_3A09001E", "__substg1.0_3A16001E", "__substg1.0_8015001E",
      "__substg1.0_3A51001E", "__substg1.0_1000001E", "__substg1.0_3A5F001E",
      "__substg1.0_8005101E", "__substg1.0_3A1E101E"};
  return kNames[field];
}

uint32_t ListTagA() { return 0x8005101Eu; }
uint32_t ListTagB() { return 0x3A1E101Eu; }

std::string SubstgName(uint32_t tag) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "__substg1.0_";
  for (int shift = 28; shift >= 0; shift -= 4) name.push_back(kHex[(tag >> shift) & 0xF]);
  return name;
}

std::string ListValueName(uint32_t listTag, uint32_t index) {
  std::string name = SubstgName(listTag) + "-";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) name.push_back(kHex[(index >> shift) & 0xF]);
  return name;
}

}  // namespace fuzzfilter
