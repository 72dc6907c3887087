// Code-page decoding against the generator's reference decoding of every
// byte and pair, known code points, ill-formed and cut sequences, and the
// locale and charset-label mappings.
#include "codepages/codepage.h"

#include <gtest/gtest.h>
#include <msgunicode/utf8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using msgfilter::codepages::AnsiCodePageOfLcid;
using msgfilter::codepages::CodePage;
using msgfilter::codepages::CodePageOfCharset;
using msgfilter::codepages::Decode;
using msgfilter::codepages::DecodedChar;
using msgfilter::codepages::FindCodePage;

using Units = std::vector<std::uint16_t>;
using Bytes = std::vector<std::uint8_t>;

// Decodes a whole stream.
Units DecodeAll(const CodePage &page, const Bytes &bytes) {
  // Both the reference test and the known-point tests take their output from here, and the
  // buffered test compares against it.
  Units units;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The last argument is true because the rest of the stream is in view: a sequence cut by the
    // end must be decoded as it stands, not answered with a request for more bytes.
    const DecodedChar d = Decode(page, bytes.data() + at, bytes.size() - at, true);
    EXPECT_GE(d.units, 1);
    EXPECT_GE(d.consumed, 1);
    // The expectations above don't stop the function, so this break does: a step that consumes
    // nothing would otherwise repeat at the same offset forever.
    if (d.units == 0 || d.consumed == 0) break;
    // One step can yield two units, as for a UTF-8 character above U+FFFF, which becomes a
    // surrogate pair.
    units.insert(units.end(), d.unit, d.unit + d.units);
    at += d.consumed;
  }
  // Fails both when the loop gave up early and when a step claimed more bytes than were left.
  EXPECT_EQ(at, bytes.size());
  return units;
}

// Decodes the stream the way a rule engine does: through a buffer of
// `capacity` bytes, refilled from the stream, a cut sequence carried over to
// the front.
Units DecodeBuffered(const CodePage &page, const Bytes &stream, std::size_t capacity) {
  Units units;
  // The capacity must hold the longest sequence of the page. With a smaller buffer, a cut sequence
  // would fill it without ever completing, and the outer loop would never end.
  std::vector<std::uint8_t> buffer(capacity);
  std::size_t filled = 0;
  std::size_t read = 0;
  while (true) {
    while (filled < capacity && read < stream.size()) buffer[filled++] = stream[read++];
    // Taken after the refill, so it turns true in the round that loads the last byte, even if the
    // buffer is then exactly full. An empty stream is at its end at once and returns no units.
    const bool end = read == stream.size();
    std::size_t at = 0;
    while (at < filled) {
      const DecodedChar d = Decode(page, buffer.data() + at, filled - at, end);
      // No units means that the bytes from `at` on are the start of a sequence that needs more
      // input; they must not be skipped.
      if (d.units == 0) break;
      units.insert(units.end(), d.unit, d.unit + d.units);
      at += d.consumed;
    }
    if (end && at == filled) return units;
    // Only a cut sequence stays, and it fits in front of new bytes.
    EXPECT_LT(filled - at, msgfilter::codepages::kMaxSequenceBytes);
    // Once the end has been announced, a decoder may not ask for more bytes. The return below
    // keeps a decoder that does so from looping here, since there is nothing left to refill with.
    EXPECT_FALSE(end);
    if (end) return units;
    // Copying upwards is right for overlapping ranges, as the target is never behind the source.
    // With five bytes of capacity and the 932 text 82 A0 41 B1 88 9F, the first round leaves 88 at
    // index 4; it moves to index 0, `filled` becomes 1, and the next refill puts 9F behind it.
    for (std::size_t i = at; i < filled; ++i) buffer[i - at] = buffer[i];
    filled -= at;
  }
}

// --- Every page against the generator's reference ---

struct Golden {
  std::uint32_t id;
  // The running hash over the output of the whole case list, so the cases must be fed in the
  // generator's order.
  std::uint64_t hash;
  // Compared apart from the hash, so that a case list of the wrong length shows as such and not
  // just as a hash mismatch.
  std::uint32_t cases;
  // A bitmap of 256 bits, one per byte value: byte b is bit b % 64 of word b / 64. Byte 0x82 (130)
  // is bit 2 of word 2.
  std::uint64_t leads[4];
};

constexpr Golden kGolden[] = {
#include "codepage_golden.inc"
};

// The 64-bit FNV-1a offset basis and prime. The hash below folds in a whole 16-bit unit per step
// instead of a byte, so its values differ from those of a bytewise FNV-1a over the same data.
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

struct CaseHash {
  std::uint64_t hash = kFnvOffset;
  std::uint32_t cases = 0;
  void Add(const CodePage &page, const Bytes &bytes) {
    Units units = DecodeAll(page, bytes);
    // Closes the case, so that the borders between cases count too: units 41 42 from one case hash
    // differently from 41 in one case and 42 in the next.
    units.push_back(0xFFFF);
    for (const std::uint16_t unit : units) hash = (hash ^ unit) * kFnvPrime;
    ++cases;
  }
};

// The cases of gen_codepages.py's utf8_cases().
CaseHash HashUtf8Cases(const CodePage &page) {
  // Values at the edges of the UTF-8 ranges, such as 7F/80 and BF/C0 around the continuation
  // bytes, 8F/90 and 9F/A0 where the second byte's range is narrowed after some leads, and F4/F5
  // at the last legal lead. They stand in for all 256 values where the full product would be too
  // large.
  static constexpr std::uint8_t kSample[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                             0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED,
                                             0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // The loops add 256, 65,536, 311,296 (64 × 256 × 19) and 54,872 (8 × 19 × 19 × 19) cases,
  // 431,960 in total. Changing a bound, the samples or the loop order changes the result and needs
  // matching reference data.
  CaseHash h;
  for (unsigned b = 0; b < 0x100; ++b) h.Add(page, {static_cast<std::uint8_t>(b)});
  for (unsigned a = 0; a < 0x100; ++a) {
    for (unsigned b = 0; b < 0x100; ++b) {
      h.Add(page, {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
    }
  }
  // Starts at C0, not C2, and runs to FF, so bytes that can't begin a legal sequence are also
  // tried with two bytes after them.
  for (unsigned a = 0xC0; a < 0x100; ++a) {
    for (unsigned b = 0; b < 0x100; ++b) {
      for (const std::uint8_t c : kSample) {
        h.Add(page, {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), c});
      }
    }
  }
  // F5 to F7 have the bit pattern of a four-byte lead but would exceed U+10FFFF; they are covered
  // along with the legal F0 to F4.
  for (unsigned a = 0xF0; a < 0xF8; ++a) {
    for (const std::uint8_t b : kSample) {
      for (const std::uint8_t c : kSample) {
        for (const std::uint8_t d : kSample) h.Add(page, {static_cast<std::uint8_t>(a), b, c, d});
      }
    }
  }
  return h;
}

// Every byte alone; for a double-byte page also every pair of a byte from
// 0x80 and any byte.
CaseHash HashTableCases(const CodePage &page) {
  // A single-byte page gives 256 cases, a double-byte page 256 + 128 × 256 = 33,024.
  CaseHash h;
  for (unsigned b = 0; b < 0x100; ++b) h.Add(page, {static_cast<std::uint8_t>(b)});
  if (page.kind == msgfilter::codepages::CodePageKind::kDoubleByte) {
    // Takes the whole upper half and not just the page's lead bytes, so the hash also covers how a
    // non-lead byte is followed by a fresh start.
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      for (unsigned trail = 0; trail < 0x100; ++trail) {
        h.Add(page, {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)});
      }
    }
  }
  return h;
}

TEST(CodePage, EveryPageDecodesAsTheReference) {
  for (const Golden &golden : kGolden) {
    SCOPED_TRACE(golden.id);
    const CodePage *page = FindCodePage(golden.id);
    // Leaves the test at once, because the page is dereferenced below; the remaining pages are
    // then not checked.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->id, golden.id);
    const CaseHash h = golden.id == 65001 ? HashUtf8Cases(*page) : HashTableCases(*page);
    EXPECT_EQ(h.cases, golden.cases);
    EXPECT_EQ(h.hash, golden.hash);
    // A lead byte alone asks for more bytes; no other byte does.
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      const bool lead = ((golden.leads[b / 64] >> (b % 64)) & 1) != 0;
      // UTF-8 leads are worked out here instead of relying on the bitmap: C0 and C1 could only
      // start overlong forms, and F5 and above would pass U+10FFFF.
      const bool utf8Lead = golden.id == 65001 && b >= 0xC2 && b <= 0xF4;
      EXPECT_EQ(Decode(*page, &byte, 1, false).units == 0, lead || utf8Lead) << b;
    }
  }
}

TEST(CodePage, OnlyTheSupportedIdsAreFound) {
  // Guards the reference table itself: a page dropped from it would otherwise go untested without
  // a failure.
  EXPECT_EQ(std::size(kGolden), 30u);
  // Contains neighbours of supported ids, such as 65000 and 65002, as well as 50220, which the
  // charset-label mapping does return. A caller of that mapping must therefore be ready for an id
  // that has no page here.
  for (const std::uint32_t id : {0u, 1u, 437u, 850u, 1200u, 1201u, 1259u, 20932u, 28590u, 28602u,
                                 28606u, 50220u, 51932u, 54936u, 65000u, 65002u, 0xFFFFFFFFu}) {
    EXPECT_EQ(FindCodePage(id), nullptr) << id;
  }
}

// --- Known code points, ill-formed sequences ---

struct Point {
  std::uint32_t page;
  Bytes bytes;
  Units units;
};

constexpr std::uint16_t R = 0xFFFD;

// Most rows run several sequences together, so they also check where decoding resumes. In the
// UTF-8 row ED A0 80, ED accepts only 80 to 9F next, so ED, A0 and 80 give one U+FFFD apiece. In
// the 932 row F0 40 and F9 FC, ten leads with 188 trails each make 1,880 places, which run from
// U+E000 to U+E757.
const Point kPoints[] = {
    // Windows single-byte pages, with their C1 fill-ins.
    {1252, {0x80, 0x81, 0x8D, 0x9F, 0xE9, 0xFF}, {0x20AC, 0x0081, 0x008D, 0x0178, 0x00E9, 0x00FF}},
    {1250, {0x8A, 0xA5, 0xB9, 0xF8, 0x98}, {0x0160, 0x0104, 0x0105, 0x0159, 0x0098}},
    {1251, {0xC0, 0xFF, 0xA8, 0xB9, 0x98}, {0x0410, 0x044F, 0x0401, 0x2116, 0x0098}},
    {1253, {0xC1, 0xF9, 0xA2, 0xAA, 0xD2, 0xFF}, {0x0391, 0x03C9, 0x0386, R, R, R}},
    {1254, {0xD0, 0xDD, 0xFE, 0xF0}, {0x011E, 0x0130, 0x015F, 0x011F}},
    {1255, {0xE0, 0xFA, 0xA4, 0xCA, 0xD9, 0xFF}, {0x05D0, 0x05EA, 0x20AA, 0x05BA, R, R}},
    {1256, {0xC7, 0x81, 0x90, 0xFF}, {0x0627, 0x067E, 0x06AF, 0x06D2}},
    {1257, {0xC0, 0xFF, 0xA1, 0xA5}, {0x0104, 0x02D9, R, R}},
    {1258, {0xC3, 0xD2, 0xFE, 0xDE}, {0x0102, 0x0309, 0x20AB, 0x0303}},
    {874, {0xA1, 0xFB, 0x80, 0x85, 0xDB, 0xFF}, {0x0E01, 0x0E5B, 0x20AC, 0x2026, R, R}},
    {20127, {0x41, 0x7F, 0x80, 0xFF}, {0x0041, 0x007F, R, R}},
    // ISO-8859-n: C1 controls are themselves; a hole is U+FFFD.
    {28591, {0x80, 0x9F, 0xA4, 0xFF}, {0x0080, 0x009F, 0x00A4, 0x00FF}},
    {28592, {0xA1, 0xB1, 0xFE}, {0x0104, 0x0105, 0x0163}},
    {28593, {0xA1, 0xA5, 0xFD}, {0x0126, R, 0x016D}},
    {28595, {0xB0, 0xF0}, {0x0410, 0x2116}},
    {28596, {0xC7, 0xA1, 0xFF}, {0x0627, R, R}},
    {28597, {0xC1, 0xA4, 0xD2}, {0x0391, 0x20AC, R}},
    {28598, {0xE0, 0xFA, 0xBF}, {0x05D0, 0x05EA, R}},
    {28599, {0xD0, 0xFD}, {0x011E, 0x0131}},
    {28600, {0xA1, 0xFF}, {0x0104, 0x0138}},
    {28601, {0xA1, 0xFB, 0xDB}, {0x0E01, 0x0E5B, R}},
    {28603, {0xA1, 0xFF}, {0x201D, 0x2019}},
    {28604, {0xA1, 0xFF}, {0x1E02, 0x00FF}},
    {28605, {0xA4, 0xBC, 0xBE}, {0x20AC, 0x0152, 0x0178}},
    // 932: JIS X 0208, Microsoft's choices, NEC and IBM extensions,
    // half-width katakana, user-defined area, the single bytes Windows adds.
    {932, {0x82, 0xA0, 0x88, 0x9F, 0x5C, 0x7E}, {0x3042, 0x4E9C, 0x005C, 0x007E}},
    {932, {0x81, 0x60, 0x81, 0x5F, 0x81, 0x91, 0x81, 0xCA}, {0xFF5E, 0xFF3C, 0xFFE0, 0xFFE2}},
    {932,
     {0x87, 0x40, 0x87, 0x9C, 0xED, 0x40, 0xFA, 0x40, 0xFC, 0x4B},
     {0x2460, 0x222A, 0x7E8A, 0x2170, 0x9ED1}},
    {932, {0xA1, 0xDF, 0xB1}, {0xFF61, 0xFF9F, 0xFF71}},
    {932, {0xF0, 0x40, 0xF9, 0xFC}, {0xE000, 0xE757}},
    {932, {0x80, 0xA0, 0xFD, 0xFF}, {0x0080, 0xF8F0, 0xF8F1, 0xF8F3}},
    // A lead byte and a byte that is no trail: the ASCII or katakana byte
    // starts afresh; an undefined pair of two non-characters is one U+FFFD.
    {932,
     {0x82, 0x20, 0xEA, 0xB1, 0x85, 0x40, 0xEA, 0xEA, 0x41},
     {R, 0x20, R, 0xFF71, R, 0x40, R, 0x41}},
    {932, {0x81, 0xFD, 0x41, 0xFC, 0xFC, 0xA0}, {R, 0xF8F1, 0x0041, R, 0xF8F0}},
    // 936: GB2312 and GBK, the euro byte, a user-defined pair.
    {936, {0xB0, 0xA1, 0xD6, 0xD0, 0x81, 0x40, 0xA1, 0xA4}, {0x554A, 0x4E2D, 0x4E02, 0x00B7}},
    {936, {0x80, 0xFF, 0xAA, 0xA1, 0xA1, 0x40}, {0x20AC, R, 0xE000, 0xE4C6}},
    {936, {0x81, 0x7F, 0x81, 0x30}, {R, 0x007F, R, 0x0030}},
    // 949: KS X 1001 and the Unified Hangul additions; C9 and FE undefined.
    {949, {0xB0, 0xA1, 0xC8, 0xFE, 0x81, 0x41, 0xC6, 0x52}, {0xAC00, 0xD79D, 0xAC02, 0xD7A3}},
    {949, {0xA1, 0xA1, 0xC9, 0xA1, 0xFE, 0xFE}, {0x3000, R, 0xFFE2, R}},
    // 950: Big5 with Microsoft's choices and the F9 box drawing additions.
    {950,
     {0xA4, 0x40, 0xA1, 0x45, 0xA1, 0xC3, 0xF9, 0xF9, 0xA1, 0x40},
     {0x4E00, 0x2027, 0xFFE3, 0x2550, 0x3000}},
    {950, {0xA4, 0x7F, 0xA4, 0xA0, 0x80, 0xFF}, {R, 0x007F, R, R, R}},
    // UTF-8: each maximal subpart of an ill-formed sequence is one U+FFFD.
    {65001,
     {0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
     {0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64}},
    {65001, {0xC0, 0xAF, 0xE0, 0x80, 0xBF, 0xF0, 0x80, 0x80, 0x80}, {R, R, R, R, R, R, R, R, R}},
    {65001, {0xED, 0xA0, 0x80, 0xED, 0x9F, 0xBF}, {R, R, R, 0xD7FF}},
    {65001, {0xF4, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}, {R, R, R, R, 0xDBFF, 0xDFFF}},
    {65001, {0xF0, 0x9F, 0x98, 0x80, 0xF0, 0x9F, 0x98, 0x41}, {0xD83D, 0xDE00, R, 0x41}},
    {65001, {0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0xAC, 0xF5, 0xFE}, {0xFEFF, 0x20AC, R, R}},
    // Cut by the end of the stream: one U+FFFD.
    {65001, {0x41, 0xF0, 0x9F, 0x98}, {0x41, R}},
    {932, {0x41, 0x82}, {0x41, R}},
};

TEST(CodePage, KnownPointsAndIllFormedSequences) {
  for (const Point &point : kPoints) {
    const CodePage *page = FindCodePage(point.page);
    ASSERT_NE(page, nullptr) << point.page;
    EXPECT_EQ(DecodeAll(*page, point.bytes), point.units) << point.page;
  }
}

TEST(CodePage, Utf8DecodesEveryScalarValue) {
  const CodePage &page = *FindCodePage(65001);
  Bytes bytes;
  Units expected;
  for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no well-formed UTF-8 encoding.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char utf8[4];
    const std::size_t length = msgunicode::EncodeUtf8(c, utf8);
    bytes.insert(bytes.end(), utf8, utf8 + length);
    if (c < 0x10000) {
      expected.push_back(static_cast<std::uint16_t>(c));
    } else {
      // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
      // 0x200, give DE00.
      expected.push_back(static_cast<std::uint16_t>(0xD800 | ((c - 0x10000) >> 10)));
      expected.push_back(static_cast<std::uint16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
    }
  }
  // One stream holds the whole range, so a wrong length anywhere also shifts what follows it.
  EXPECT_EQ(DecodeAll(page, bytes), expected);
}

// --- Sequences cut by the end of the buffer ---

TEST(CodePage, CutSequenceAsksForMoreUntilTheEndOfTheStream) {
  struct Cut {
    std::uint32_t page;
    Bytes bytes;
    bool needsMore;         // without the end of the stream
    // Smaller than the row's byte count where the sequence is already broken: E2 41 consumes one
    // byte and leaves 41 to be decoded by itself.
    std::uint8_t consumed;  // with it
    // The default suits ill-formed and cut rows; a row whose first byte is a complete character
    // gives its own value.
    std::uint16_t unit = 0xFFFD;
  };
  const Cut cuts[] = {
      {65001, {0xC3}, true, 1},
      {65001, {0xE2, 0x82}, true, 2},
      {65001, {0xF0, 0x9F, 0x98}, true, 3},
      {65001, {0xE0, 0x80}, false, 1},  // already ill-formed: no more needed
      {65001, {0xF4, 0x90}, false, 1},
      {65001, {0xE2, 0x41}, false, 1},
      {65001, {0xC1}, false, 1},
      {65001, {0x80}, false, 1},
      {932, {0x82}, true, 1},
      {932, {0xA1}, false, 1, 0xFF61},
      {932, {0x85}, false, 1},
      {936, {0x81}, true, 1},
      {936, {0x80}, false, 1, 0x20AC},
      {949, {0xFD}, true, 1},
      {949, {0xC9}, false, 1},
      {950, {0xA1}, true, 1},
      {950, {0x81}, false, 1},
  };
  for (const Cut &cut : cuts) {
    SCOPED_TRACE(testing::Message() << cut.page << " " << cut.bytes.size());
    const CodePage &page = *FindCodePage(cut.page);
    const DecodedChar more = Decode(page, cut.bytes.data(), cut.bytes.size(), false);
    // A request for more must be reported in both fields, zero units and zero consumed, since
    // callers test the one and advance by the other.
    EXPECT_EQ(more.units == 0, cut.needsMore);
    EXPECT_EQ(more.consumed == 0, cut.needsMore);
    const DecodedChar end = Decode(page, cut.bytes.data(), cut.bytes.size(), true);
    // However many bytes were cut off together, they make one unit: F0 9F 98 is a single U+FFFD
    // that consumes three bytes.
    EXPECT_EQ(end.units, 1);
    EXPECT_EQ(end.unit[0], cut.unit);
    EXPECT_EQ(end.consumed, cut.consumed);
  }
}

// Through buffers of every small size, a text of each multi-byte page gives
// what the whole stream gives, ill-formed parts and the cut tail included.
TEST(CodePage, BufferedDecodingMatchesTheWholeStream) {
  // Every text ends in an unfinished sequence, so the last refill has to be decoded with the end
  // of the stream announced.
  const struct {
    std::uint32_t page;
    Bytes text;
  } texts[] = {
      {932, {0x82, 0xA0, 0x41, 0xB1, 0x88, 0x9F, 0x82, 0x20, 0x85, 0x88, 0xB1, 0xFA, 0x40, 0x82}},
      {936, {0xB0, 0xA1, 0x80, 0x41, 0x81, 0x30, 0xFF, 0xD6, 0xD0, 0xAA, 0xA1, 0xB0}},
      {949, {0xB0, 0xA1, 0x41, 0x81, 0x41, 0xC9, 0xA1, 0xC8, 0xFE, 0xB0}},
      {950, {0xA4, 0x40, 0x41, 0xA4, 0x7F, 0xF9, 0xF9, 0x80, 0xA4}},
      {65001,
       {0xF0, 0x9F, 0x98, 0x80, 0x41, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0x80, 0xC3, 0xA9, 0xF0, 0x9F,
        0x98, 0x41, 0xE2, 0x82}},
  };
  for (const auto &text : texts) {
    const CodePage &page = *FindCodePage(text.page);
    const Units whole = DecodeAll(page, text.text);
    // Begins at the longest sequence because DecodeBuffered can't finish with less. Stepping the
    // capacity moves the cut to different places in the text; at 9 the 950 text, nine bytes long,
    // fits in one fill.
    for (std::size_t capacity = msgfilter::codepages::kMaxSequenceBytes; capacity <= 9;
         ++capacity) {
      EXPECT_EQ(DecodeBuffered(page, text.text, capacity), whole)
          << text.page << " capacity " << capacity;
    }
  }
}

// --- Locale ids and charset labels ---

TEST(CodePage, AnsiCodePageOfLocale) {
  // The language part alone does not settle the page. 1050 (0x041A), 2074 (0x081A) and 3098
  // (0x0C1A) share the low ten bits, yet the first two give 1250 and the third 1251. Bits from 16
  // up carry the sort order and must not matter: 0x0411 with bit 16 set still gives 932. Zero and
  // 0xFFFFFFFF fall back to 1252.
  const struct {
    std::uint32_t lcid;
    std::uint32_t codePage;
  } cases[] = {
      {1041, 932},
      {2052, 936},
      {4100, 936},
      {1028, 950},
      {3076, 950},
      {5124, 950},
      {1042, 949},
      {1049, 1251},
      {2073, 1251},
      {1058, 1251},
      {1059, 1251},
      {1026, 1251},
      {1071, 1251},
      {1087, 1251},
      {3098, 1251},
      {8218, 1251},
      {2092, 1251},
      {2115, 1251},
      {1032, 1253},
      {1055, 1254},
      {1068, 1254},
      {1091, 1254},
      {1037, 1255},
      {1025, 1256},
      {2049, 1256},
      {3073, 1256},
      {14337, 1256},
      {1065, 1256},
      {1056, 1256},
      {1054, 874},
      {1066, 1258},
      {1029, 1250},
      {1038, 1250},
      {1045, 1250},
      {1050, 1250},
      {1051, 1250},
      {1060, 1250},
      {1048, 1250},
      {1052, 1250},
      {2074, 1250},
      {5146, 1250},
      {1061, 1257},
      {1062, 1257},
      {1063, 1257},
      {1033, 1252},
      {2057, 1252},
      {1031, 1252},
      {1036, 1252},
      {3084, 1252},
      {1040, 1252},
      {1034, 1252},
      {3082, 1252},
      {1043, 1252},
      {1030, 1252},
      {1053, 1252},
      {1044, 1252},
      {1035, 1252},
      {1039, 1252},
      {1046, 1252},
      {2070, 1252},
      {1081, 1252},
      {0, 1252},
      {0x0409 | (1u << 16), 1252},
      {0x0411 | (1u << 16), 932},
      {0xFFFFFFFF, 1252},
  };
  for (const auto &c : cases) EXPECT_EQ(AnsiCodePageOfLcid(c.lcid), c.codePage) << c.lcid;
}

TEST(CodePage, CodePageOfCharsetLabel) {
  // Case, surrounding blanks and the choice of underscore or hyphen in Shift_JIS make no
  // difference. ISO-8859-1 and ISO-8859-9 go to the Windows pages 1252 and 1254, although 28591
  // and 28599 exist as pages, while ISO-8859-2 and ISO-8859-15 keep their own. Zero means not
  // recognised; "utf-" and "utf-88" make sure that neither a prefix nor an extension of a known
  // label passes.
  const struct {
    const char *label;
    std::uint32_t codePage;
  } cases[] = {
      {"utf-8", 65001},
      {"UTF-8", 65001},
      {" utf8\t", 65001},
      {"windows-1252", 1252},
      {"Windows-1250", 1250},
      {"windows-1258", 1258},
      {"windows-874", 874},
      {"ISO-8859-1", 1252},
      {"us-ascii", 1252},
      {"latin1", 1252},
      {"iso-8859-2", 28592},
      {"ISO-8859-15", 28605},
      {"iso-8859-9", 1254},
      {"iso-8859-13", 28603},
      {"tis-620", 874},
      {"Shift_JIS", 932},
      {"shift-jis", 932},
      {"gb2312", 936},
      {"GBK", 936},
      {"big5", 950},
      {"EUC-KR", 949},
      {"ks_c_5601-1987", 949},
      {"ISO-2022-JP", 50220},
      {"csISO2022JP", 50220},
      {"", 0},
      {"   ", 0},
      {"utf-", 0},
      {"utf-88", 0},
      {"iso-8859-12", 0},
      {"gb18030", 0},
      {"euc-jp", 0},
      {"x-user-defined", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CodePageOfCharset(c.label, std::char_traits<char>::length(c.label)), c.codePage)
        << c.label;
  }
  // The length bounds the label: no terminator needed.
  const char unterminated[] = {'b', 'i', 'g', '5', 'x'};
  // Reading past the given length would see "big5x" and miss the match.
  EXPECT_EQ(CodePageOfCharset(unterminated, 4), 950u);
  // A null pointer is accepted with length zero and counts as an empty label.
  EXPECT_EQ(CodePageOfCharset(nullptr, 0), 0u);
}

}  // namespace
