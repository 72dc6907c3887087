// The verb stream (voting buttons) and the meeting response's answer.
#include "calendar/verbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blob.h"

namespace msgview::calendar {
namespace {

using calendar_test::Blob;

// Writes verb streams from a table of options and checks what DecodeVerbStream makes of them,
// whole, cut short or patched. A stream has two parts: Records gives the version, count and 8-bit
// fields of each verb, and Extras then gives the Unicode names in the same order, without a count
// of its own. The second part may be absent, but if present it must be complete for its names to
// be used. VotingOptionNames then picks the names of the type 4 verbs.
struct Option {
  std::uint32_t type;
  std::string name;
  std::uint32_t id;
  std::string unicode;  // ASCII, written as UTF-16
};

// Reply, Reply to All, Forward, Reply to Folder, then the voting options.
const std::vector<Option> kOptions = {
    {1, "Reply", 102, "Reply"},
    {2, "Reply to All", 103, "Reply to All"},
    {3, "Forward", 104, "Forward"},
    {1, "Reply to Folder", 108, "Reply to Folder"},
    {4, "Yes", 1, "Ja"},
    {4, "No", 2, "Nein"},
    {4, "Maybe", 3, "Vielleicht"},
};

// A one-byte count precedes the text, so it must stay under 256 bytes.
Blob &Text8(Blob &b, std::string_view text) {
  return b.U8(static_cast<std::uint32_t>(text.size())).Raw(text);
}

// A record takes 45 bytes plus twice the name's length, since the name is written twice. The seven
// names total 49 bytes, so the records fill 7 * 45 + 98 = 413 bytes after the 6-byte start.
std::string Records(const std::vector<Option> &options) {
  Blob b;
  b.U16(0x0102).U32(static_cast<std::uint32_t>(options.size()));
  for (const Option &o : options) {
    b.U32(o.type);
    Text8(b, o.name);
    Text8(b, "IPM.Note");
    Text8(b, "");
    Text8(b, o.name);
    b.U32(0).U8(0).U32(1).U32(0).U32(2).U32(0).U32(o.id).U32(0xFFFFFFFF);
  }
  return b.bytes();
}

std::string Extras(const std::vector<Option> &options) {
  Blob b;
  b.U16(0x0104);
  for (const Option &o : options) {
    // Each verb has two Unicode strings, so a reader that took only one would go out of step at
    // the second verb. Counts are in UTF-16 units, equal to size() for ASCII.
    for (int twice = 0; twice < 2; ++twice) {
      b.U8(static_cast<std::uint32_t>(o.unicode.size())).Utf16(o.unicode);
    }
  }
  return b.bytes();
}

TEST(VerbStream, TheVerbsInOrderWithTheirUnicodeNames) {
  const DecodedVerbs out = DecodeVerbStream(Records(kOptions) + Extras(kOptions));
  EXPECT_TRUE(out.ok) << out.notice;
  ASSERT_EQ(out.verbs.size(), 7u);
  for (std::size_t k = 0; k < kOptions.size(); ++k) {
    EXPECT_EQ(out.verbs[k].type, kOptions[k].type) << k;
    EXPECT_EQ(out.verbs[k].display_name_8bit, kOptions[k].name) << k;
    EXPECT_EQ(out.verbs[k].message_class_8bit, "IPM.Note") << k;
    EXPECT_EQ(out.verbs[k].use_us_headers, 1u) << k;
    EXPECT_EQ(out.verbs[k].send_behavior, 2u) << k;
    EXPECT_EQ(out.verbs[k].id, kOptions[k].id) << k;
    EXPECT_EQ(out.verbs[k].display_name, kOptions[k].unicode) << k;
  }
  EXPECT_EQ(VotingOptionNames(out.verbs), (std::vector<std::string>{"Ja", "Nein", "Vielleicht"}));

  // A writer before the Unicode names: the 8-bit ones, when ASCII.
  std::vector<Option> older = kOptions;
  // 0xE9 is not ASCII and its code page is unknown here, so this option is left out of the names
  // while its raw 8-bit name stays available.
  older[5].name = "N\xE9";
  const DecodedVerbs old_out = DecodeVerbStream(Records(older));
  EXPECT_TRUE(old_out.ok) << old_out.notice;
  ASSERT_EQ(old_out.verbs.size(), 7u);
  EXPECT_EQ(old_out.verbs[4].display_name, std::nullopt);
  EXPECT_EQ(old_out.verbs[5].display_name_8bit, "N\xE9");
  EXPECT_EQ(VotingOptionNames(old_out.verbs), (std::vector<std::string>{"Yes", "Maybe"}));
}

TEST(VerbStream, CutAtEveryByteKeepsTheVerbsReadWhole) {
  const std::string records = Records(kOptions);
  const std::string whole = records + Extras(kOptions);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const DecodedVerbs out = DecodeVerbStream(whole.substr(0, cut));
    // A cut exactly between the two parts is a valid stream, the only cut that is.
    if (cut == records.size()) {
      EXPECT_TRUE(out.ok) << out.notice;  // an older writer's stream
      continue;
    }
    EXPECT_FALSE(out.ok) << cut;
    EXPECT_FALSE(out.notice.empty()) << cut;
    EXPECT_TRUE(out.notice.starts_with("verb stream: ")) << out.notice;
    if (cut > records.size()) {
      // Every record whole; no Unicode name unless all of them were read.
      ASSERT_EQ(out.verbs.size(), 7u) << cut;
      for (const Verb &verb : out.verbs) EXPECT_EQ(verb.display_name, std::nullopt) << cut;
    }
    // Verbs that survive a cut must be the first ones in order, with none skipped.
    for (std::size_t k = 0; k < out.verbs.size(); ++k) {
      EXPECT_EQ(out.verbs[k].id, kOptions[k].id) << cut;
    }
  }
}

TEST(VerbStream, BadVersionsAndCounts) {
  std::string huge = Records(kOptions);
  // Bytes 2 to 5 hold the verb count, after the two-byte version.
  huge.replace(2, 4, "\xFF\xFF\xFF\xFF");
  std::string long_name = Records({kOptions[4]});
  // Byte 10 follows the version, the count and the verb type. A count of 240 runs past the end of
  // this 57-byte stream (6 + 45 + 2 * 3).
  long_name[10] = static_cast<char>(0xF0);  // the display name's count
  std::string more_names = Records(kOptions) + Extras(kOptions) + "\x01";
  struct Case {
    std::string bytes;
    std::string notice;
    std::size_t verbs;
  };
  const Case cases[] = {
      {"", "verb stream: the stream ends at byte 0, in the version", 0},
      {"\x02\x01\x01", "verb stream: the stream ends at byte 3, in the count", 0},
      {Blob().U16(0x0103).U32(0).bytes(), "verb stream: version 0x0103, not 0x0102", 0},
      {huge, "verb stream: 4294967295 verbs declared, with 413 bytes left", 0},
      {long_name, "verb stream: the stream ends at byte 57, in verb 1", 0},
      {Records(kOptions) + "\x05\x01", "verb stream: second version 0x0105, not 0x0104", 7},
      {Records(kOptions) + std::string("\x04\x01\x00", 3),
       "verb stream: 7 Unicode names declared, with 1 bytes left", 7},
      {more_names, "verb stream: 1 bytes after the names", 7},
  };
  for (const Case &c : cases) {
    const DecodedVerbs out = DecodeVerbStream(c.bytes);
    EXPECT_FALSE(out.ok) << c.notice;
    EXPECT_EQ(out.notice, c.notice);
    EXPECT_EQ(out.verbs.size(), c.verbs) << c.notice;
    // The capacity must not follow the declared count: reserving room for 4294967295 verbs before
    // checking the bytes left would exhaust memory.
    EXPECT_LT(out.verbs.capacity(), 64u) << c.notice;
  }
}

}  // namespace
}  // namespace msgview::calendar
