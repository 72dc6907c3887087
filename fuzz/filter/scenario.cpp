#include "scenario.h"

#include <algorithm>

// The input layout, field by field (u8/u16/u32 little-endian):
//
//   scenario  u8 setup: bits 0-1 interface version (22, 19, 18, 0xFFFF),
//               bit 2 leave routine 5 unregistered, bit 3 leave 1, 2, 97, 99
//               unregistered; then 1 to 3 documents while bytes remain
//   document  u8 class (see choice::), raw class: u8 length (low 4 bits), bytes;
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
    const uint8_t len = in.U8() & 0x0F;
    put("__substg1.0_001A001E", in.Bytes(len));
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

}  // namespace

Scenario Decode(const uint8_t *data, size_t size) {
  Reader in(data, size);
  Scenario s;
  const uint8_t setup = in.U8();
  constexpr uint16_t kVersions[] = {22, 19, 18, 0xFFFF};
  s.version = kVersions[setup & 0x03];
  s.registerBreak = (setup & 0x04) == 0;
  s.registerText = (setup & 0x08) == 0;
  do {
    s.documents.push_back(DecodeDocument(in));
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
