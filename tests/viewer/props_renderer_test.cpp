// The props format fed property records directly, over a document access
// of streams in memory: each type's value at its edges, and the bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "renderer.h"

namespace {

using msgview::Format;

// An in-memory document for the renderer under test: a test fills `streams` by name, the renderer
// reads values through the overrides, and what it warns of collects in `warnings`. Embedded
// messages never render here and the document is never damaged, so output depends only on the
// records, the streams and `limit`.
class Streams final : public msgview::DocumentAccess {
 public:
  // The transparent comparator lets `find` take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> streams;
  std::size_t limit = std::size_t{256} << 20;
  std::vector<std::string> warnings;
  std::optional<std::string> ReadStream(std::string_view path, std::size_t most) override {
    return ReadValue(path, most);
  }
  std::optional<std::string> ReadValue(std::string_view path, std::size_t most) override {
    const auto it = streams.find(path);
    // A stream longer than `most` is refused whole, not cut; one of exactly `most` bytes is
    // returned.
    if (it == streams.end() || it->second.size() > most) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> RenderEmbedded(std::string_view, std::size_t) override {
    return std::nullopt;
  }
  std::optional<std::string> RenderEmbeddedApart(std::string_view, std::size_t) override {
    return std::nullopt;
  }
  bool Damaged() const override { return false; }
  void Warn(std::string text) override { warnings.push_back(std::move(text)); }
  std::size_t SizeLimit() const override { return limit; }
};

// A record with its value inline. All else stays zero: no flags, no path, no data size. The low 16
// bits of the tag are the type, so 0x00010003 is property 1 of type 3.
PropertyRecord Fixed(uint32_t tag, uint64_t value) {
  PropertyRecord r{};
  r.size = sizeof r;
  r.tag = tag;
  std::memcpy(r.value, &value, sizeof value);  // little-endian hosts only
  return r;
}

// A record whose value lies in a stream; the size goes into both the inline value and `dataSize`.
// Nothing checks that the stream exists, so a case can name one that `streams` lacks.
PropertyRecord InStream(uint32_t tag, const std::string &path, uint32_t size) {
  PropertyRecord r = Fixed(tag, size);
  r.flags = VW_PROPERTY_HAS_DATA;
  r.dataSize = size;
  std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
  return r;
}

// Runs one whole document through a new props renderer. The access must be set before the first
// record, since values are read through it, and the sink is read only after Finish.
std::string Render(Streams &streams, const std::vector<PropertyRecord> &records) {
  msgview::StringSink sink;
  std::unique_ptr<msgview::Renderer> renderer =
      msgview::MakeRenderer(Format::kProps, msgview::RenderOptions{Format::kProps, "x.msg"}, sink);
  EXPECT_EQ(renderer->RequestFlags(), VW_EXTENDED_PROPERTIES);
  renderer->SetDocumentAccess(&streams);
  for (const PropertyRecord &r : records) renderer->Property(&r);
  renderer->Finish();
  return sink.str();
}

// The value text of one record.
std::string Value(Streams &streams, const PropertyRecord &record) {
  const std::string line = Render(streams, {record});
  const std::size_t at = line.find("\"value\": ");
  // The key with its colon and space is 9 characters and the line ends in a brace and a newline,
  // hence 11. Without the length check the unsigned subtraction below could wrap.
  if (at == std::string::npos || line.size() < at + 11) return "(no value) " + line;
  return line.substr(at + 9, line.size() - at - 11);
}

TEST(PropsRendererTest, EachTypesValueAtItsEdges) {
  Streams s;
  s.streams["bin4096"] = std::string(4096, '\xff');
  // The first three GUID fields are little-endian, so 28 03 02 00 reads 00020328; the last eight
  // bytes stand in order.
  s.streams["guid"] =
      std::string("\x28\x03\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16);
  // Explicit lengths keep the embedded zeros. The units are A, the pair D83D DE00, a lone DC00, Z,
  // a zero, and an X that must not show.
  s.streams["wide"] = std::string("A\0\x3d\xd8\x00\xde\x00\xdcZ\0\0\0X\0", 14);
  s.streams["ansi"] = std::string("\x80\x9f\0tail", 7);
  s.streams["shorts"] = std::string("\xff\xff\x02\x00\x03", 5);
  // Two FILETIMEs: zero, then 116444736000000000 in little-endian bytes, the start of 1970.
  s.streams["times"] = std::string(8, '\0') + std::string("\x00\x80\x3e\xd5\xde\xb1\x9d\x01", 8);
  double nan = 0;
  // Exponent bits all set and a nonzero fraction: a NaN, which JSON has no number for, so null is
  // expected.
  const uint64_t nanBits = 0x7FF8000000000000ull;
  std::memcpy(&nan, &nanBits, sizeof nan);
  struct Case {
    const char *what;
    PropertyRecord record;
    std::string value;
  };
  // Several cases sit on either side of an edge: 4096 bytes of binary print as hex but 4097 as a
  // size, and one 100 ns tick past the last of 9999 turns a date into the raw filetime. Currency
  // counts ten-thousandths, so -123456 is -12.3456.
  const Case cases[] = {
      {"a short, signed", Fixed(0x00010002, 0xFFFF), "-1"},
      {"a long, signed", Fixed(0x00010003, 0x80000000u), "-2147483648"},
      {"an error code, unsigned", Fixed(0x0001000A, 0x80004005u), "2147500037"},
      {"a boolean of any nonzero", Fixed(0x0001000B, 0x0100), "true"},
      {"a boolean's high bytes are not its value", Fixed(0x0001000B, 0xFFFF0000u), "false"},
      {"a double", Fixed(0x00010005, 0x3FF8000000000000ull), "1.5"},
      {"a NaN", Fixed(0x00010005, nanBits), "null"},
      {"a negative currency", Fixed(0x00010006, static_cast<uint64_t>(-123456)), "-12.3456"},
      {"an I8", Fixed(0x00010014, 0x8000000000000000ull), "-9223372036854775808"},
      {"the epoch of 1970", Fixed(0x00010040, 116444736000000000ull), "\"1970-01-01T00:00:00Z\""},
      {"the last second of 9999", Fixed(0x00010040, 2650467743999999999ull),
       "\"9999-12-31T23:59:59Z\""},
      {"a zero time", Fixed(0x00010040, 0), "{\"filetime\": 0}"},
      {"a time past 9999", Fixed(0x00010040, 2650467744000000000ull),
       "{\"filetime\": 2650467744000000000}"},
      {"an unknown fixed type", Fixed(0x00010009, 0x0102), "\"0201000000000000\""},
      {"4096 bytes of binary, in hex", InStream(0x00010102, "bin4096", 4096),
       "\"" + std::string(8192, 'f') + "\""},
      {"4097 bytes of binary, its size", InStream(0x00010102, "bin4097", 4097), "{\"size\": 4097}"},
      {"a stream that does not open", Fixed(0x0001001F, 6), "null"},
      {"a GUID", InStream(0x00010048, "guid", 16), "\"{00020328-0000-0000-C000-000000000046}\""},
      {"UTF-16: a pair joined, a lone low surrogate, to the zero", InStream(0x0001001F, "wide", 14),
       "\"A\\ud83d\\ude00\\ufffdZ\""},
      {"8-bit in 1252, to the zero", InStream(0x0001001E, "ansi", 7), "\"\\u20ac\\u0178\""},
      {"multi-valued shorts, a cut value left out", InStream(0x00011002, "shorts", 5), "[-1, 2]"},
      {"multi-valued times", InStream(0x00011040, "times", 16),
       "[{\"filetime\": 0}, \"1970-01-01T00:00:00Z\"]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Value(s, c.record), c.value);
  }
}

TEST(PropsRendererTest, MultiValuedStringsAreOneLineOfTheirValues) {
  Streams s;
  s.streams["v0"] = std::string("a\0", 2);
  s.streams["v1"] = std::string("b\0", 2);
  PropertyRecord first = InStream(0x3A4F101E, "v0", 2);
  first.flags |= VW_PROPERTY_MULTI_VALUE;
  first.valueCount = 3;
  // The values of one property share tag and count and differ in index and path. The middle one
  // names no stream, so it must leave a null in its place rather than shift "b" forward.
  PropertyRecord second = first;
  second.valueIndex = 1;
  std::snprintf(second.path, sizeof second.path, "missing");
  PropertyRecord third = first;
  third.valueIndex = 2;
  std::snprintf(third.path, sizeof third.path, "v1");
  PropertyRecord none = Fixed(0x3A50101F, 0);
  // No values at all: the count stays 0 and an empty list is expected, not a missing line.
  none.flags = VW_PROPERTY_MULTI_VALUE;
  EXPECT_EQ(Render(s, {first, second, third, none}),
            "{\"path\": \"message\", \"tag\": \"3A4F101E\", \"type\": \"PT_MV_STRING8\", "
            "\"value\": [\"a\", null, \"b\"]}\n"
            "{\"path\": \"message\", \"tag\": \"3A50101F\", \"type\": \"PT_MV_UNICODE\", "
            "\"value\": []}\n");
}

TEST(PropsRendererTest, TheDocumentStopsAtItsSizeLimitWithAWarning) {
  Streams s;
  // At 1 MiB, one line of 614400 letters fits and two do not.
  s.limit = std::size_t{1} << 20;
  s.streams["big"] = std::string(600 << 10, 'a');
  const PropertyRecord big = InStream(0x1000001E, "big", 600 << 10);
  const std::string one = Render(s, {big});
  ASSERT_GT(one.size(), std::size_t{600} << 10);
  EXPECT_TRUE(s.warnings.empty());
  // The second line would pass the limit: it and all after it are left out.
  EXPECT_EQ(Render(s, {big, big, Fixed(0x00170003, 1)}), one);
  // Two records were left out, yet there is a single warning; the small last one would have fitted
  // but is dropped too.
  EXPECT_EQ(s.warnings, std::vector<std::string>{"left out the properties beyond 1 MiB"});
}

}  // namespace
