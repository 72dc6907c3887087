// The props format (-f props): every stored property of a message, one
// JSON object per line (docs/json.md, "-f props"), from the filter's
// property records (VW_EXTENDED_PROPERTIES). The filter names where each
// value is; this unit reads the streams it names, decodes the values by
// their type, and renders an embedded message as a document of its own in
// the same format, its paths under "attach/N/".
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document_access.h"
#include "escape.h"
#include "formats.h"
#include "rtf/text_writer.h"

namespace msgview {
namespace {

// The most bytes of a binary value shown as hex; a longer one shows its size.
constexpr std::size_t kHexLimit = 4096;
// The most bytes of the named-property map's string stream read.
constexpr std::size_t kNameStreamLimit = std::size_t{1} << 20;

constexpr uint16_t kMultiBit = 0x1000;

struct TypeName {
  uint16_t type;
  const char *name;
  uint8_t size;  // bytes of one value in a multi-valued stream; 0 when variable
};

// clang-format off
constexpr TypeName kTypes[] = {
  {0x0002, "SHORT",    2}, {0x0003, "LONG",     4}, {0x0004, "FLOAT",   4},
  {0x0005, "DOUBLE",   8}, {0x0006, "CURRENCY", 8}, {0x0007, "APPTIME", 8},
  {0x000A, "ERROR",    4}, {0x000B, "BOOLEAN",  2}, {0x000D, "OBJECT",  0},
  {0x0014, "I8",       8}, {0x001E, "STRING8",  0}, {0x001F, "UNICODE", 0},
  {0x0040, "SYSTIME",  8}, {0x0048, "CLSID",   16}, {0x00FB, "SVREID",  0},
  {0x00FD, "SRESTRICT", 0}, {0x00FE, "ACTIONS", 0}, {0x0102, "BINARY",  0},
};
// clang-format on

const TypeName *FindType(uint16_t type) {
  for (const TypeName &t : kTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

// "PT_UNICODE", "PT_MV_LONG"; a type without a name as "0x0ABC".
std::string TypeText(uint16_t type) {
  const bool multi = (type & kMultiBit) != 0;
  const TypeName *t = FindType(static_cast<uint16_t>(type & ~kMultiBit));
  if (t == nullptr) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", type);
    return hex;
  }
  return std::string(multi ? "PT_MV_" : "PT_") + t->name;
}

struct SetName {
  const char *guid;
  const char *name;
};

// clang-format off
constexpr SetName kSets[] = {
  {"{00020328-0000-0000-C000-000000000046}", "PS_MAPI"},
  {"{00020329-0000-0000-C000-000000000046}", "PS_PUBLIC_STRINGS"},
  {"{00020386-0000-0000-C000-000000000046}", "PS_INTERNET_HEADERS"},
  {"{00062002-0000-0000-C000-000000000046}", "PSETID_Appointment"},
  {"{00062003-0000-0000-C000-000000000046}", "PSETID_Task"},
  {"{00062004-0000-0000-C000-000000000046}", "PSETID_Address"},
  {"{00062008-0000-0000-C000-000000000046}", "PSETID_Common"},
  {"{0006200A-0000-0000-C000-000000000046}", "PSETID_Log"},
  {"{0006200E-0000-0000-C000-000000000046}", "PSETID_Note"},
  {"{00062040-0000-0000-C000-000000000046}", "PSETID_Sharing"},
  {"{00062041-0000-0000-C000-000000000046}", "PSETID_PostRss"},
  {"{6ED8DA90-450B-101B-98DA-00AA003F1305}", "PSETID_Meeting"},
  {"{41F28F13-83F4-4114-A584-EEDB5A6B0BFF}", "PSETID_Messaging"},
  {"{4442858E-A9E3-4E80-B900-317A210CC15B}", "PSETID_UnifiedMessaging"},
  {"{11000E07-B51B-40D6-AF21-CAA85EDAB1D0}", "PSETID_CalendarAssistant"},
  {"{71035549-0739-4DCB-9163-00F0580DBBDF}", "PSETID_AirSync"},
  {"{96357F7F-59E1-47D0-99A7-46515C183B54}", "PSETID_Attachment"},
};
// clang-format on

uint32_t Le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Le64(const uint8_t *p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// A GUID as stored (Data1 to Data3 little-endian) in registry form.
std::string GuidText(const uint8_t *g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Le32(g),
                g[4] | g[5] << 8, g[6] | g[7] << 8, g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                g[15]);
  return text;
}

std::string SetText(const uint8_t *g) {
  std::string guid = GuidText(g);
  for (const SetName &s : kSets) {
    if (guid == s.guid) return s.name;
  }
  return guid;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

std::string Quoted(std::string_view text) { return JsonString(text); }

// A FILETIME as RFC 3339 UTC, whole seconds; one beyond year 9999 (or 0,
// "never") as {"filetime": N}.
std::string TimeText(uint64_t ticks) {
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr int64_t kUnixEpoch = 11644473600;  // seconds from 1601 to 1970
  constexpr uint64_t kYear10000 = 2650467744000000000ull;
  if (ticks == 0 || ticks >= kYear10000) return "{\"filetime\": " + std::to_string(ticks) + "}";
  using namespace std::chrono;
  const sys_seconds at{seconds{static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpoch}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "\"%04d-%02u-%02uT%02d:%02d:%02dZ\"",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

// The shortest text that reads back as `value`.
std::string DoubleText(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
#if defined(__cpp_lib_to_chars)
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
#else
  // A C++ library without floating-point to_chars (the WebAssembly build's):
  // the fewest significant digits that read back the same.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
#endif
}

// Currency: a count of ten-thousandths.
std::string CurrencyText(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%04u", static_cast<unsigned>(magnitude % 10000));
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + fraction;
}

// One fixed-size value of `type` from its bytes (8, or 16 for a CLSID).
std::string FixedText(uint16_t type, const uint8_t *v) {
  switch (type) {
    case 0x0002:
      return std::to_string(static_cast<int16_t>(v[0] | v[1] << 8));
    case 0x0003:
      return std::to_string(static_cast<int32_t>(Le32(v)));
    case 0x000A:
      return std::to_string(Le32(v));
    case 0x0004: {
      float f = 0;
      const uint32_t bits = Le32(v);
      std::memcpy(&f, &bits, sizeof f);
      return DoubleText(f);
    }
    case 0x0005:
    case 0x0007: {
      double d = 0;
      const uint64_t bits = Le64(v);
      std::memcpy(&d, &bits, sizeof d);
      return DoubleText(d);
    }
    case 0x0006:
      return CurrencyText(static_cast<int64_t>(Le64(v)));
    case 0x000B:
      return (v[0] | v[1]) != 0 ? "true" : "false";
    case 0x0014:
      return std::to_string(static_cast<int64_t>(Le64(v)));
    case 0x0040:
      return TimeText(Le64(v));
    case 0x0048:
      return Quoted(GuidText(v));
    default:
      return Quoted(Hex(std::string_view(reinterpret_cast<const char *>(v), 8)));
  }
}

// UTF-16LE text as UTF-8, to its first zero unit.
std::string Utf16Text(std::string_view bytes) {
  std::string text;
  rtf::TextWriter writer(&text, rtf::Escape::kNone);
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto unit = static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                            static_cast<unsigned char>(bytes[at + 1]) << 8);
    if (unit == 0) break;
    writer.Unit(unit);
  }
  writer.Flush();
  return text;
}

// 8-bit text in `codePage` as UTF-8, to its first zero byte.
std::string CodePageText(std::string_view bytes, uint32_t codePage) {
  const std::size_t end = bytes.find('\0');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::string text;
  rtf::TextWriter writer(&text, rtf::Escape::kNone);
  writer.Bytes(bytes, codePage == 0 ? 1252 : codePage);
  writer.Flush();
  return text;
}

class PropsRenderer final : public Renderer {
 public:
  using Renderer::Renderer;

  uint32_t RequestFlags() const override { return VW_EXTENDED_PROPERTIES; }
  void SetDocumentAccess(DocumentAccess *access) override { access_ = access; }

  void Property(const PropertyRecord *r) override {
    if (r == nullptr || r->size < sizeof(PropertyRecord) || access_ == nullptr || full_) return;
    const auto type = static_cast<uint16_t>(r->tag & 0xFFFFu);
    if ((r->flags & VW_PROPERTY_MULTI_VALUE) != 0) return MultiValue(*r, type);
    Line(*r, ValueText(*r, type));
    if ((r->flags & VW_PROPERTY_EMBEDDED) != 0) Embedded(*r);
  }

 protected:
  std::vector<int16_t> HandledRoutines() const override { return {}; }
  void WriteError(std::string_view error) override {
    out_.Write("{\"error\": " + Quoted(error) + "}\n");
  }

 private:
  // Bytes this document may still write and read.
  std::size_t Room() const {
    const std::size_t limit = access_->SizeLimit();
    return used_ < limit ? limit - used_ : 0;
  }

  static std::string PathOf(const PropertyRecord &r) {
    switch (r.where) {
      case VW_WHERE_RECIPIENT:
        return "recip/" + std::to_string(r.index);
      case VW_WHERE_ATTACHMENT:
        return "attach/" + std::to_string(r.index);
      default:
        return "message";
    }
  }

  static std::string_view Field(const char *text) {
    return {text, strnlen(text, VW_ATTACH_PATH_SIZE)};
  }

  // The value's stream, at most `limit` bytes; one larger than the room
  // left fills the document (Put then writes nothing more).
  std::optional<std::string> Read(const PropertyRecord &r, std::size_t limit) {
    if ((r.flags & VW_PROPERTY_HAS_DATA) == 0) return std::nullopt;
    if (r.dataSize > Room()) tooLarge_ = true;
    if (r.dataSize > limit) return std::nullopt;
    return access_->ReadValue(Field(r.path), limit);
  }

  // A binary value: hex up to kHexLimit bytes, else its size.
  std::string BinaryText(const PropertyRecord &r) {
    if ((r.flags & VW_PROPERTY_HAS_DATA) == 0) return "null";
    if (r.dataSize > kHexLimit) return "{\"size\": " + std::to_string(r.dataSize) + "}";
    const std::optional<std::string> bytes = Read(r, kHexLimit);
    return bytes ? Quoted(Hex(*bytes)) : "null";
  }

  std::string StringText(const PropertyRecord &r, uint16_t type) {
    const std::optional<std::string> bytes = Read(r, Room());
    if (!bytes) return "null";
    return Quoted(type == 0x001F ? Utf16Text(*bytes) : CodePageText(*bytes, Area().codePage));
  }

  std::string ValueText(const PropertyRecord &r, uint16_t type) {
    switch (type) {
      case 0x001E:
      case 0x001F:
        return StringText(r, type);
      case 0x0048: {
        const std::optional<std::string> bytes = Read(r, 16);
        if (!bytes || bytes->size() != 16) return "null";
        return FixedText(type, reinterpret_cast<const uint8_t *>(bytes->data()));
      }
      case 0x000D:
        return "null";
      default:
        break;
    }
    if ((type & kMultiBit) != 0) return ArrayText(r, type);
    // A type without a name is fixed-size unless the filter named a stream.
    const TypeName *t = FindType(type);
    if (t == nullptr && r.path[0] == '\0') return FixedText(type, r.value);
    if (t == nullptr || t->size == 0 || t->size > 8) return BinaryText(r);
    return FixedText(type, r.value);
  }

  // A multi-valued property of fixed-size values, all in one stream.
  std::string ArrayText(const PropertyRecord &r, uint16_t type) {
    const auto single = static_cast<uint16_t>(type & ~kMultiBit);
    const TypeName *t = FindType(single);
    if (t == nullptr || t->size == 0) return BinaryText(r);
    const std::optional<std::string> bytes = Read(r, Room());
    if (!bytes) return "null";
    std::string text = "[";
    const auto *data = reinterpret_cast<const uint8_t *>(bytes->data());
    for (std::size_t at = 0; at + t->size <= bytes->size(); at += t->size) {
      if (at != 0) text += ", ";
      std::array<uint8_t, 16> value{};
      std::memcpy(value.data(), data + at, t->size);
      text += FixedText(single, value.data());
    }
    return text + "]";
  }

  // One value of a multi-valued string or binary: the line goes out with
  // the last.
  void MultiValue(const PropertyRecord &r, uint16_t type) {
    if (r.valueIndex == 0) values_ = "[";
    if (r.valueCount != 0) {
      if (r.valueIndex != 0) values_ += ", ";
      if (type == (kMultiBit | 0x0102)) {
        values_ += BinaryText(r);
      } else {
        values_ += StringText(r, static_cast<uint16_t>(type & ~kMultiBit));
      }
    }
    if (r.valueCount == 0 || r.valueIndex + 1 >= r.valueCount) {
      Line(r, values_ + "]");
      values_.clear();
    }
  }

  std::string NameText(const PropertyRecord &r) {
    if (!names_) {
      names_ = access_->ReadValue(Field(r.namePath), kNameStreamLimit);
      if (!names_) names_ = std::string();
    }
    if (r.nameOffset > names_->size() || r.nameSize > names_->size() - r.nameOffset) return "null";
    return Quoted(Utf16Text(std::string_view(*names_).substr(r.nameOffset, r.nameSize)));
  }

  void Line(const PropertyRecord &r, const std::string &value) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08X", r.tag);
    std::string line = "{\"path\": \"" + PathOf(r) + "\", \"tag\": \"" + tag +
                       "\", \"type\": " + Quoted(TypeText(static_cast<uint16_t>(r.tag))) + ", ";
    if ((r.flags & VW_PROPERTY_NAMED) != 0 && (r.flags & VW_PROPERTY_UNMAPPED) == 0) {
      line += "\"set\": " + Quoted(SetText(r.set)) + ", ";
      if ((r.flags & VW_PROPERTY_STRING_NAME) != 0) {
        line += "\"name\": " + NameText(r) + ", ";
      } else {
        line += "\"lid\": " + std::to_string(r.lid) + ", ";
      }
    }
    line += "\"value\": " + value + "}\n";
    Put(line);
  }

  void Put(std::string_view text) {
    if (full_) return;
    if (tooLarge_ || text.size() > Room()) {
      full_ = true;
      access_->Warn("left out the properties beyond " + std::to_string(access_->SizeLimit() >> 20) +
                    " MiB");
      return;
    }
    used_ += text.size();
    out_.Write(text);
  }

  // The embedded message's lines, each path under the attachment's.
  void Embedded(const PropertyRecord &r) {
    const std::optional<std::string> text = access_->RenderEmbeddedApart(Field(r.path), Room());
    if (!text) return;
    static constexpr std::string_view kOpen = "{\"path\": \"";
    const std::string prefix = PathOf(r) + "/";
    std::string lines;
    std::size_t at = 0;
    while (at < text->size()) {
      std::size_t end = text->find('\n', at);
      end = end == std::string::npos ? text->size() : end + 1;
      const std::string_view line = std::string_view(*text).substr(at, end - at);
      if (line.substr(0, kOpen.size()) == kOpen) {
        lines += kOpen;
        lines += prefix;
        lines += line.substr(kOpen.size());
      } else {
        lines += line;
      }
      at = end;
    }
    Put(lines);
  }

  DocumentAccess *access_ = nullptr;
  std::size_t used_ = 0;
  bool full_ = false;
  bool tooLarge_ = false;  // a value read for the line did not fit
  std::string values_;
  std::optional<std::string> names_;
};

}  // namespace

std::unique_ptr<Renderer> MakePropsRenderer(const RenderOptions &, OutputSink &out) {
  return std::make_unique<PropsRenderer>(out);
}

}  // namespace msgview
