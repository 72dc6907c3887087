// The stored RTF body's decompression: the format's two examples, the
// uncompressed form, and streams damaged in each way the header and the
// data can be.
#include "rtf/lzfu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace msgview::rtf {
namespace {

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

void PutLe32(std::string *out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A stored stream: the header over `data`, its CRC computed unless given.
std::string Stored(std::uint32_t type, std::uint32_t raw, std::string_view data,
                   std::int64_t crc = -1) {
  std::string out;
  PutLe32(&out, static_cast<std::uint32_t>(data.size() + 12));
  PutLe32(&out, raw);
  PutLe32(&out, type);
  PutLe32(&out, crc < 0 ? Crc32(data) : static_cast<std::uint32_t>(crc));
  out.append(data);
  return out;
}

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

const std::string kFirst = FromHex(
    "2d0000002b0000004c5a4675f1c5c7a703000a007263706731323542320af32068656c090020627705b06c647d0a"
    "800fa0");
const std::string kSecond = FromHex("1a0000001c0000004c5a4675e2d44b51410004205758595a0d6e7d010eb0");

TEST(Decompress, TheFormatsExamples) {
  const Decompressed first = Decompress(kFirst, kNoLimit);
  EXPECT_EQ(first.status, DecompressStatus::kOk) << first.notice;
  EXPECT_EQ(first.text, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  EXPECT_EQ(first.notice, "");

  // A reference that overlaps the write position.
  const Decompressed second = Decompress(kSecond, kNoLimit);
  EXPECT_EQ(second.status, DecompressStatus::kOk) << second.notice;
  EXPECT_EQ(second.text, "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
}

TEST(Decompress, TheCrcCoversTheDataAfterTheHeader) {
  EXPECT_EQ(Crc32(kFirst.substr(16)), 0xA7C7C5F1u);
  EXPECT_EQ(Crc32(kSecond.substr(16)), 0x514BD4E2u);
  EXPECT_EQ(Crc32(""), 0u);
}

TEST(Decompress, UncompressedIsTheDataUpToItsRawSize) {
  const Decompressed stored = Decompress(Stored(kUncompressed, 5, "{\\rtf}", 0), kNoLimit);
  EXPECT_EQ(stored.status, DecompressStatus::kOk) << stored.notice;
  EXPECT_EQ(stored.text, "{\\rtf");

  // Its CRC is 0 and not checked.
  EXPECT_EQ(Decompress(Stored(kUncompressed, 6, "{\\rtf}", 0x1234), kNoLimit).status,
            DecompressStatus::kOk);

  const Decompressed short_data = Decompress(Stored(kUncompressed, 60, "{\\rtf}", 0), kNoLimit);
  EXPECT_EQ(short_data.status, DecompressStatus::kTruncated);
  EXPECT_EQ(short_data.text, "{\\rtf}");
  EXPECT_EQ(short_data.notice, "compressed RTF: the stream ends after 6 of 60 bytes");
}

TEST(Decompress, ABadHeaderGivesNoText) {
  struct Case {
    std::string stored;
    std::string notice;
  };
  const Case cases[] = {
      {"", "compressed RTF: shorter than its header (0 bytes)"},
      {kFirst.substr(0, 15), "compressed RTF: shorter than its header (15 bytes)"},
      {Stored(0x12345678, 4, "abcd"), "compressed RTF: unknown type 0x12345678"},
      {std::string("\x05\0\0\0", 4) + kFirst.substr(4),
       "compressed RTF: its size 5 is smaller than its header"},
  };
  for (const Case &c : cases) {
    const Decompressed out = Decompress(c.stored, kNoLimit);
    EXPECT_EQ(out.status, DecompressStatus::kBadHeader) << c.notice;
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.notice, c.notice);
  }
}

TEST(Decompress, ACrcMismatchKeepsTheTextWithANotice) {
  std::string damaged = kFirst;
  damaged[12] = 0;  // the CRC's low byte
  const Decompressed out = Decompress(damaged, kNoLimit);
  EXPECT_EQ(out.status, DecompressStatus::kBadCrc);
  EXPECT_EQ(out.text, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  EXPECT_EQ(out.notice, "compressed RTF: CRC 0xa7c7c500 does not match the data's 0xa7c7c5f1");

  // A changed data byte: the CRC no longer matches what the data says.
  std::string changed = kSecond;
  changed[20] = 'V';  // the first literal W
  const Decompressed changed_out = Decompress(changed, kNoLimit);
  EXPECT_EQ(changed_out.status, DecompressStatus::kBadCrc);
  EXPECT_EQ(changed_out.text, "{\\rtf1 VXYZVXYZVXYZVXYZVXYZ}");
}

TEST(Decompress, ACutStreamKeepsWhatCameBefore) {
  // Cut inside the second reference of the first example's last run.
  for (std::size_t cut = 17; cut < kFirst.size(); ++cut) {
    const Decompressed out = Decompress(kFirst.substr(0, cut), kNoLimit);
    EXPECT_EQ(out.status, DecompressStatus::kTruncated) << cut;
    EXPECT_TRUE(
        std::string("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n").starts_with(out.text))
        << cut;
    EXPECT_NE(out.notice.find("the stream ends after"), std::string::npos);
  }
  // No end marker and fewer bytes than the raw size: cut.
  const Decompressed no_end =
      Decompress(Stored(kCompressed, 10, std::string("\0abc", 4)), kNoLimit);
  EXPECT_EQ(no_end.status, DecompressStatus::kTruncated);
  EXPECT_EQ(no_end.text, "abc");
  EXPECT_EQ(no_end.notice, "compressed RTF: the stream ends after 3 of 10 bytes");
}

TEST(Decompress, TheTextStopsAtTheRawSize) {
  // The second example claims 20 bytes: the rest of its text is padding.
  std::string shorter = kSecond;
  shorter[4] = 20;
  const Decompressed out = Decompress(shorter, kNoLimit);
  EXPECT_EQ(out.status, DecompressStatus::kOk) << out.notice;
  EXPECT_EQ(out.text, "{\\rtf1 WXYZWXYZWXYZW");
}

TEST(Decompress, AHugeRawSizeAllocatesOnlyWhatTheDataCanGive) {
  const Decompressed out =
      Decompress(Stored(kCompressed, 0xFFFFFFFF, std::string("\0abcdefgh", 9)), kNoLimit);
  EXPECT_EQ(out.status, DecompressStatus::kTruncated);
  EXPECT_EQ(out.text, "abcdefgh");
  EXPECT_LT(out.text.capacity(), 1024u);
  EXPECT_EQ(out.notice, "compressed RTF: the stream ends after 8 of 4294967295 bytes");

  const Decompressed stored = Decompress(Stored(kUncompressed, 0xFFFFFFFF, "abc", 0), kNoLimit);
  EXPECT_EQ(stored.status, DecompressStatus::kTruncated);
  EXPECT_EQ(stored.text, "abc");
}

TEST(Decompress, RepeatingReferencesStopAtTheLimit) {
  // Every item a reference to offset 0, 16 bytes long: 8 * 16 bytes of
  // output for each 17 bytes of input, and never the end marker (the write
  // position, 207 + 16k, is odd).
  std::string data;
  for (int run = 0; run < 10000; ++run) {
    data.push_back('\xFF');
    for (int item = 0; item < 8; ++item) data.append("\x00\x0E", 2);
  }
  constexpr std::size_t kLimit = 1 << 20;
  const Decompressed out = Decompress(Stored(kCompressed, 0xFFFFFFFF, data), kLimit);
  EXPECT_EQ(out.status, DecompressStatus::kOverLimit);
  EXPECT_EQ(out.text.size(), kLimit);
  EXPECT_EQ(out.text.substr(0, 16), "{\\rtf1\\ansi\\mac\\");
  EXPECT_EQ(out.notice, "compressed RTF: the text passes the limit of 1048576 bytes");

  // Under the raw size the same stream ends cleanly at it.
  const Decompressed capped = Decompress(Stored(kCompressed, 100, data), kLimit);
  EXPECT_EQ(capped.status, DecompressStatus::kOk) << capped.notice;
  EXPECT_EQ(capped.text.size(), 100u);

  const Decompressed stored = Decompress(Stored(kUncompressed, 10, "0123456789", 0), 4);
  EXPECT_EQ(stored.status, DecompressStatus::kOverLimit);
  EXPECT_EQ(stored.text, "0123");
}

TEST(Decompress, ExtraBytesAfterTheClaimedSizeAreNotData) {
  const Decompressed out = Decompress(kFirst + "trailing", kNoLimit);
  EXPECT_EQ(out.status, DecompressStatus::kOk) << out.notice;
  EXPECT_EQ(out.text, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
}

}  // namespace
}  // namespace msgview::rtf
