// The stored RTF body's decompression: the format's two examples, the
// uncompressed form, streams damaged in each way the header and the data
// can be, and long generated streams against a plain reading of the format.
#include "rtf/lzfu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// The CRC a bit at a time, as the format defines it.
std::uint32_t BitwiseCrc(std::string_view bytes, std::uint32_t crc) {
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

TEST(Decompress, TheCrcOfEveryLengthAndStartIsTheBitwiseOne) {
  std::string bytes;
  std::uint32_t seed = 7;
  for (int i = 0; i < 100; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(seed >> 23));
  }
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string_view part = std::string_view(bytes).substr(0, length);
    for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
      EXPECT_EQ(Crc32(part, start), BitwiseCrc(part, start)) << length << " " << start;
    }
    // Continued from the CRC of a first part.
    EXPECT_EQ(Crc32(part.substr(length / 3), Crc32(part.substr(0, length / 3))),
              BitwiseCrc(part, 0))
        << length;
  }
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

// The format read as it is described: a 4096-byte ring that starts with the
// preload, one item at a time, to the end marker or the end of the data.
std::string PlainDecompress(std::string_view data) {
  static constexpr std::string_view kPreload =
      "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
      "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl"
      "\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
  static_assert(kPreload.size() == 207);
  std::array<char, 4096> ring{};
  kPreload.copy(ring.data(), kPreload.size());
  std::size_t write = kPreload.size();
  std::string out;
  const auto put = [&](char c) {
    out.push_back(c);
    ring[write] = c;
    write = (write + 1) % ring.size();
  };
  std::size_t at = 0;
  while (at < data.size()) {
    const auto control = static_cast<unsigned char>(data[at++]);
    for (int bit = 0; bit < 8 && at < data.size(); ++bit) {
      if ((control >> bit & 1) == 0) {
        put(data[at++]);
        continue;
      }
      if (data.size() - at < 2) return out;
      const unsigned reference =
          static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]);
      at += 2;
      std::size_t offset = reference >> 4;
      if (offset == write) return out;
      for (unsigned n = 0; n < (reference & 0xF) + 2; ++n) {
        put(ring[offset]);
        offset = (offset + 1) % ring.size();
      }
    }
  }
  return out;
}

// Items of every kind: control bytes of each value in turn, literals, and
// references of every length from 1 to 15 bytes back (a run that repeats
// what it writes), 16 to 40 (a block copy that reads what it just wrote)
// and anywhere in the ring (in the first 4096 bytes, into the preload),
// then the end marker.
std::string GeneratedData(std::size_t controls) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::string data;
  std::size_t write = 207;
  for (std::size_t n = 0; n < controls; ++n) {
    const unsigned control = n % 256;
    data.push_back(static_cast<char>(control));
    for (int bit = 0; bit < 8; ++bit) {
      if ((control >> bit & 1) == 0) {
        data.push_back(static_cast<char>('a' + next() % 26));
        write = (write + 1) % 4096;
        continue;
      }
      const unsigned kind = next() % 3;
      const std::size_t distance = kind == 0   ? 1 + next() % 15
                                   : kind == 1 ? 16 + next() % 25
                                               : 1 + next() % 4095;
      const std::size_t length = 2 + next() % 16;
      const std::size_t offset = (write + 4096 - distance) % 4096;
      data.push_back(static_cast<char>(offset >> 4));
      data.push_back(static_cast<char>((offset & 0xF) << 4 | (length - 2)));
      write = (write + length) % 4096;
    }
  }
  data.push_back(1);
  data.push_back(static_cast<char>(write >> 4));
  data.push_back(static_cast<char>((write & 0xF) << 4));
  return data;
}

TEST(Decompress, GeneratedStreamsReadAsTheFormatSays) {
  const std::string data = GeneratedData(4096);
  const std::string plain = PlainDecompress(data);
  ASSERT_GT(plain.size(), 4096u * 8);
  const Decompressed out =
      Decompress(Stored(kCompressed, static_cast<std::uint32_t>(plain.size()), data), kNoLimit);
  EXPECT_EQ(out.status, DecompressStatus::kOk) << out.notice;
  EXPECT_EQ(out.text, plain);
  // Cut anywhere, the text is what came before the cut, as far as the raw
  // size asks.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{17}, std::size_t{24}, std::size_t{25},
                                data.size() / 2 + 3, data.size() - 20, data.size() - 4}) {
    const std::string part = data.substr(0, cut);
    const std::string expected = PlainDecompress(part);
    const Decompressed cut_out =
        Decompress(Stored(kCompressed, static_cast<std::uint32_t>(plain.size()), part), kNoLimit);
    EXPECT_EQ(cut_out.status, DecompressStatus::kTruncated) << cut;
    EXPECT_EQ(cut_out.text, expected) << cut;
    // A limit anywhere in the text cuts it there.
    const std::size_t limit = expected.size() / 2 + 1;
    const Decompressed limited =
        Decompress(Stored(kCompressed, static_cast<std::uint32_t>(plain.size()), data), limit);
    EXPECT_EQ(limited.status, DecompressStatus::kOverLimit) << limit;
    EXPECT_EQ(limited.text, plain.substr(0, limit)) << limit;
  }
}

}  // namespace
}  // namespace msgview::rtf
