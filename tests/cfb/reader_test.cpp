// The compound-file reader on files written byte by byte in memory: good
// files of both versions, and files damaged in one field each.
#include <cfb/reader.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../cfb/src/names.h"
#include "cfb_writer.h"

namespace {

using cfb::Reader;
using cfb::Status;
using cfbtest::Built;
using cfbtest::ChildSpec;
using cfbtest::Pattern;

// Sizes the buffer from the stream's own size() and reads from offset 0 with ReadAt. A short read
// is recorded as a failure, but the buffer still comes back at full size, so a caller's comparison
// runs as well.
std::vector<std::uint8_t> ReadAll(cfb::Stream &s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.size()));
  std::size_t got = s.ReadAt(0, out.data(), out.size());
  EXPECT_EQ(got, out.size());
  return out;
}

// Uses EXPECT because gtest's fatal assertions work only in functions that return void. Files with
// damaged chains must also get through here: the tests below expect Open to succeed and the damage
// to surface when a stream is opened.
Reader MustOpen(const Built &b) {
  auto r = Reader::OpenMemory(b.bytes.data(), b.bytes.size());
  EXPECT_TRUE(r.ok()) << r.error().Message();
  return std::move(r).value();
}

// Opens the stream and expects it refused as damaged, with `words` in the
// detail.
void ExpectDamaged(const Reader &reader, const std::string &name, const std::string &words) {
  auto s = reader.OpenStream(name);
  ASSERT_FALSE(s.ok()) << name;
  EXPECT_EQ(s.status(), Status::kDamaged) << s.error().Message();
  EXPECT_NE(s.error().detail.find(words), std::string::npos) << s.error().Message();
  EXPECT_FALSE(cfb::IsSharing(s.error())) << s.error().Message();
}

// Tests index into this list through starts[] and entry_ids[], so the order matters: 0 to 2 are
// mini streams, 3 and 4 regular ones, 5 is empty and 6 is a storage. Streams under 4096 bytes go
// to the mini stream in sectors of 64 bytes. The three here need 1 + 1 + 64 = 66 mini sectors,
// which is more than eight 512-byte sectors can hold, and the tests of a damaged mini stream rely
// on it having several sectors.
std::vector<ChildSpec> Shapes() {
  return {
      {"__substg1.0_0037001F", Pattern(1), false},           // one mini sector, mostly empty
      {"__substg1.0_1000001F", Pattern(64), false},          // exactly one mini sector
      {"__substg1.0_001A001E", Pattern(4095), false},        // the largest mini stream
      {"__properties_version1.0", Pattern(4096, 7), false},  // the smallest regular one
      {"__substg1.0_10130102", Pattern(100000, 3), false},
      {"__substg1.0_0E1D001F", {}, false},  // empty
      {"__recip_version1.0_#00000000", {}, true},
  };
}

// The parameter is the format's major version: 3 has sectors of 512 bytes, 4 has sectors of 4096.
class ReaderVersions : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReaderVersions, ReadsEveryShapeOfStream) {
  auto specs = Shapes();
  Built b = cfbtest::Write(specs, GetParam());
  Reader reader = MustOpen(b);
  EXPECT_EQ(reader.major_version(), GetParam());
  for (const ChildSpec &spec : specs) {
    // A storage has no bytes to compare. The empty stream stays in: it must open and give size 0.
    if (spec.storage) continue;
    auto s = reader.OpenStream(spec.name);
    ASSERT_TRUE(s.ok()) << spec.name << ": " << s.error().Message();
    EXPECT_EQ(s->size(), spec.data.size()) << spec.name;
    EXPECT_EQ(ReadAll(*s), spec.data) << spec.name;
  }
}

TEST_P(ReaderVersions, ListsTheChildrenInNameOrder) {
  Built b = cfbtest::Write(Shapes(), GetParam());
  // The reader is a temporary that is gone after this statement, so the list has to stand on its
  // own.
  auto list = MustOpen(b).ListChildren();
  ASSERT_TRUE(list.ok());
  std::vector<std::string> names;
  for (const cfb::Child &c : *list) names.push_back(c.name);
  // Shorter names sort first, whatever their letters: the __substg names have 20 units,
  // __properties_version1.0 has 23 and the storage has 28. Among names of equal length the first
  // differing unit decides, so 001A comes before 0037.
  EXPECT_EQ(names, (std::vector<std::string>{"__substg1.0_001A001E", "__substg1.0_0037001F",
                                             "__substg1.0_0E1D001F", "__substg1.0_1000001F",
                                             "__substg1.0_10130102", "__properties_version1.0",
                                             "__recip_version1.0_#00000000"}));
  EXPECT_EQ((*list)[6].type, cfb::EntryType::kStorage);
}

INSTANTIATE_TEST_SUITE_P(Cfb, ReaderVersions, ::testing::Values(3u, 4u));

TEST(Reader, FindsNamesWithoutRegardToCaseAndReportsWhatItCannotOpen) {
  Built b = cfbtest::Write(Shapes());
  Reader reader = MustOpen(b);
  // The query differs from the stored name in case only, and the child comes back with the
  // spelling in the file, not that of the query.
  auto child = reader.FindChild("__SUBSTG1.0_0037001f");
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(child->name, "__substg1.0_0037001F");
  EXPECT_EQ(child->size, 1u);
  EXPECT_EQ(reader.FindChild("__substg1.0_0037001E").status(), Status::kNotFound);
  EXPECT_EQ(reader.FindChild("").status(), Status::kNotFound);
  // A directory entry has room for 31 units and a terminator, so no entry can hold 40. Such a name
  // is simply absent, not an error of another kind.
  EXPECT_EQ(reader.FindChild(std::string(40, 'a')).status(), Status::kNotFound);
  EXPECT_EQ(reader.OpenStream("__recip_version1.0_#00000000").status(), Status::kNotAStream);
}

TEST(Reader, ReadsAcrossSectorsAndFollowsItsPosition) {
  auto data = Pattern(10000, 5);
  // The writer lays a stream out in consecutive sectors; relink it so that
  // its chain jumps backwards after the first sector.
  Built b = cfbtest::Write({{"big", data, false}});
  // With a single child, starts[0] is the first sector of "big", and the sectors after it hold the
  // rest in order.
  std::uint32_t first = b.starts[0];
  std::uint32_t count = (10000 + 511) / 512;  // 20 sectors: first .. first+19
  // Relink as first, first+19, first+18, ..., first+1 and move the bytes.
  std::vector<std::uint8_t> copy = b.bytes;
  std::vector<std::uint32_t> chain{first};
  for (std::uint32_t i = count - 1; i >= 1; --i) chain.push_back(first + i);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Position i of the stream now lives in sector chain[i]: the second 512 bytes move to
    // first+19, the third to first+18. The last link gets the end-of-chain marker 0xFFFFFFFE. The
    // bytes come from the untouched copy because the move overwrites sectors that are still to be
    // read: first+19 is written at i = 1 and is the source at i = 19.
    b.SetFat(chain[i], i + 1 < chain.size() ? chain[i + 1] : 0xFFFFFFFE);
    std::copy_n(copy.begin() + b.SectorOffset(first + static_cast<std::uint32_t>(i)), 512,
                b.bytes.begin() + b.SectorOffset(chain[i]));
  }
  Reader reader = MustOpen(b);
  auto s = reader.OpenStream("big");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(ReadAll(*s), data);
  std::uint8_t buf[700];
  // The offsets sit around sector bounds and the end. From 511, a read of 700 bytes takes 1 byte
  // from the first sector, 512 from the second and 187 from the third, across two jumps of the
  // chain. From 9300 it ends exactly at the stream's last byte, and from 9999 only one byte is
  // left.
  for (std::uint64_t offset : {0u, 511u, 512u, 1000u, 9300u, 9999u}) {
    std::size_t want = std::min<std::size_t>(sizeof buf, 10000 - offset);
    ASSERT_EQ(s->ReadAt(offset, buf, sizeof buf), want);
    EXPECT_TRUE(std::equal(buf, buf + want, data.begin() + offset)) << offset;
  }
  // Reading at or past the end gives 0 bytes and is no error.
  EXPECT_EQ(s->ReadAt(10000, buf, 1), 0u);
  EXPECT_EQ(s->ReadAt(1u << 30, buf, 1), 0u);
  // Read moves the position by the bytes it delivered, not by those asked for: from 9990 it ends
  // at 10000. Seeking past the end is allowed; the position stays at 20000 and reads there give
  // nothing.
  s->Seek(9990);
  EXPECT_EQ(s->Read(buf, sizeof buf), 10u);
  EXPECT_EQ(s->Tell(), 10000u);
  EXPECT_EQ(s->Read(buf, sizeof buf), 0u);
  s->Seek(20000);
  EXPECT_EQ(s->Read(buf, 1), 0u);
  EXPECT_EQ(s->Tell(), 20000u);
}

TEST(Reader, OpensFilesSmallAndLarge) {
  // Small files are read into memory whole, larger ones a block at a time
  // as they are read, the largest mapped: all read alike.
  for (std::size_t size : {std::size_t{1000}, std::size_t{300} << 10, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    auto data = Pattern(size, 2);
    Built b = cfbtest::Write({{"a", Pattern(100), false}, {"b", data, false}});
    std::string path = ::testing::TempDir() + "cfb_reader_test.cfb";
    {
      std::FILE *f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(std::fwrite(b.bytes.data(), 1, b.bytes.size(), f), b.bytes.size());
      std::fclose(f);
    }
    auto r = Reader::Open(path);
    std::remove(path.c_str());
    ASSERT_TRUE(r.ok()) << r.error().Message();
    auto s = r->OpenStream("b");
    ASSERT_TRUE(s.ok());
    // Its end first: a block read on its own, then the rest around it.
    std::vector<std::uint8_t> tail(1000);
    ASSERT_EQ(s->ReadAt(size - tail.size(), tail.data(), tail.size()), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), data.end() - 1000));
    EXPECT_EQ(ReadAll(*s), data);
  }
  EXPECT_EQ(Reader::Open(::testing::TempDir() + "no such file.msg").status(), Status::kIoError);
  EXPECT_EQ(Reader::Open(::testing::TempDir()).status(), Status::kIoError);
}

TEST(Reader, AFileCutShortAfterItOpenedReadsZerosWhereItEnds) {
  // Read a block at a time: what is gone when a block is first read reads
  // as zeros, the same every time.
  auto data = Pattern(std::size_t{300} << 10, 5);
  Built b = cfbtest::Write({{"a", Pattern(100), false}, {"b", data, false}});
  std::string path = ::testing::TempDir() + "cfb_cut_short.cfb";
  {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.bytes.data(), 1, b.bytes.size(), f), b.bytes.size());
    std::fclose(f);
  }
  auto r = Reader::Open(path);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  auto s = r->OpenStream("b");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  constexpr std::size_t kKept = std::size_t{64} << 10;  // the block read at the open
  ASSERT_EQ(truncate(path.c_str(), kKept), 0);
  std::vector<std::uint8_t> expected = data;
  const std::size_t start = b.SectorOffset(b.starts[1]);
  ASSERT_LT(start, kKept);
  std::fill(expected.begin() + static_cast<std::ptrdiff_t>(kKept - start), expected.end(), 0);
  EXPECT_EQ(ReadAll(*s), expected);
  EXPECT_EQ(ReadAll(*s), expected);
  std::remove(path.c_str());
}

// Resident memory of this process, file pages included.
long ResidentKiB() {
  // The second number in statm is the resident set in pages, which the page size turns into KiB.
  // The result is 0 if the file cannot be read.
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  long size = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Reader, ReadingALongStreamKeepsMemoryBounded) {
  constexpr std::size_t kSize = std::size_t{48} << 20;
  std::string path = ::testing::TempDir() + "cfb_long_stream.cfb";
  {
    // The scope destroys the built image before the baseline is taken, which keeps it from
    // blurring the growth measured later.
    Built b = cfbtest::Write({{"long", Pattern(kSize, 4), false}});
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.bytes.data(), 1, b.bytes.size(), f), b.bytes.size());
    std::fclose(f);
  }
  long before = ResidentKiB();
  auto r = Reader::Open(path);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  auto s = r->OpenStream("long");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  std::vector<std::uint8_t> block(65536);
  std::uint64_t total = 0;
  bool same = true;
  while (std::size_t got = s->Read(block.data(), block.size())) {
    // Samples 17 bytes of a full block against the formula of the pattern, because an expected
    // copy of 48 MiB would itself count as resident memory. The running total keeps the formula in
    // step across blocks: the first byte of the second block is (65536 + 4) % 251 = 29.
    for (std::size_t k = 0; k < got; k += 4093) same &= block[k] == (total + k + 4) % 251;
    total += got;
  }
  // Measured while the reader and the stream are still alive, so that whatever they hold on to is
  // counted.
  long grown = ResidentKiB() - before;
  std::remove(path.c_str());
  EXPECT_EQ(total, kSize);
  EXPECT_TRUE(same);
  // Without handing pages back, all 48 MiB of the file would stay resident.
  EXPECT_LT(grown, 16 * 1024) << grown << " KiB";
}

TEST(Reader, StreamsOutliveTheirReader) {
  Built b = cfbtest::Write(Shapes());
  // The reader is a temporary, destroyed at the end of this statement, while the bytes in b live
  // on. The stream must itself keep whatever it needs of the reader's state.
  auto s = MustOpen(b).OpenStream("__substg1.0_10130102");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(ReadAll(*s), Pattern(100000, 3));
}

TEST(Reader, FollowsTheDifatPastTheHeadersFatSectors) {
  // A version 3 FAT sector covers 128 sectors; the header lists 109 FAT
  // sectors and each DIFAT sector 127 more. This stream needs 237.
  auto data = Pattern(237 * 128 * 512, 1);
  Built b = cfbtest::Write({{"huge", data, false}, {"small", Pattern(10), false}});
  // The header and one DIFAT sector reach 109 + 127 = 236 FAT sectors, so the 237th is the first
  // that needs a second DIFAT sector.
  ASSERT_EQ(b.difat_sectors.size(), 2u);
  Reader reader = MustOpen(b);
  auto s = reader.OpenStream("huge");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(ReadAll(*s), data);

  // A DIFAT sector that points back to itself leaves the FAT sectors of the
  // next one unlisted: the stream that needs them is damaged, the walk ends.
  std::size_t first = b.SectorOffset(b.difat_sectors[0]);
  // A DIFAT sector has 128 slots of four bytes. Slots 0 to 126 list FAT sectors and slot 127, at
  // byte 508, links to the next DIFAT sector.
  b.Put32(first + 4 * 127, b.difat_sectors[0]);
  Reader damaged = MustOpen(b);
  ExpectDamaged(damaged, "huge", "FAT has no entry");
  // The FAT sectors listed before the loop stay usable, so a stream that needs only those still
  // opens.
  EXPECT_TRUE(damaged.OpenStream("small").ok());
}

TEST(Reader, RefusesWhatIsNotACompoundFile) {
  Built good = cfbtest::Write(Shapes());
  // Each row either cuts the good file short or overwrites one field. Fewer than eight bytes
  // cannot hold the signature and count as "not a compound file"; once the signature matches, a
  // bad header counts as damage.
  struct Case {
    const char *what;
    std::size_t length;  // of the good file's prefix; 0 for all of it
    std::size_t offset;  // a 16-bit field to change, or 0
    std::uint32_t value;
    Status status;
    const char *detail;
  } cases[] = {
      {"empty", 1, 0, 0, Status::kNotCompoundFile, "signature"},
      {"seven bytes", 7, 0, 0, Status::kNotCompoundFile, "signature"},
      {"bad signature", 0, 0x06, 0x1234, Status::kNotCompoundFile, "signature"},
      {"header cut short", 300, 0, 0, Status::kDamaged, "header"},
      {"byte order", 0, 0x1C, 0xFEFF, Status::kDamaged, "byte order"},
      {"major version", 0, 0x1A, 5, Status::kDamaged, "version 5"},
      {"sector shift", 0, 0x1E, 10, Status::kDamaged, "sector shift 10"},
      {"mini sector shift", 0, 0x20, 7, Status::kDamaged, "mini sector shift 7"},
      {"cutoff", 0, 0x38, 0x800, Status::kDamaged, "cutoff 2048"},
  };
  for (const Case &c : cases) {
    std::vector<std::uint8_t> bytes = good.bytes;
    // Length 0 already means the whole file, so length 1 stands for the empty one.
    if (c.length) bytes.resize(c.length == 1 ? 0 : c.length);
    if (c.offset) {
      // Written low byte first, as the format stores numbers: 0x1234 becomes 0x34, 0x12. The
      // cutoff is a 32-bit field, but its upper half is zero, so changing the lower two bytes is
      // enough to turn 4096 into 2048.
      bytes[c.offset] = static_cast<std::uint8_t>(c.value);
      bytes[c.offset + 1] = static_cast<std::uint8_t>(c.value >> 8);
    }
    auto r = Reader::OpenMemory(bytes.data(), bytes.size());
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.status(), c.status) << c.what;
    EXPECT_NE(r.error().detail.find(c.detail), std::string::npos)
        << c.what << ": " << r.error().Message();
  }
}

TEST(Reader, RefusesDamagedChains) {
  // Each row damages one link or size and names the stream that must then be refused. A size of
  // 9000 fails because 8 sectors hold 4096 bytes, and a size of 65 because one mini sector holds
  // 64. "mini FAT chain loops" covers two different loops: a stream's own chain inside the mini
  // FAT, and the FAT chain of the sectors that store the mini FAT.
  struct Case {
    const char *what;
    const char *stream;
    void (*damage)(Built &b);
    const char *detail;
  } cases[] = {
      {"a FAT chain that loops", "__substg1.0_10130102",
       [](Built &b) { b.SetFat(b.starts[4] + 5, b.starts[4] + 2); }, "FAT chain loops at sector"},
      {"a FAT chain into a free marker", "__substg1.0_10130102",
       [](Built &b) { b.SetFat(b.starts[4] + 5, 0xFFFFFFFF); },
       "0xFFFFFFFF, which is not a sector"},
      {"a FAT chain past the end of the file", "__substg1.0_10130102",
       [](Built &b) { b.SetFat(b.starts[4], 0x00100000); }, "0x00100000, which is not a sector"},
      {"a first sector past the end of the file", "__properties_version1.0",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, 0x7FFFFFFF); }, "not a sector"},
      {"a size larger than the chain", "__properties_version1.0",
       [](Built &b) { b.SetSize(b.entry_ids[3], 9000); }, "larger than its chain of 8 sectors"},
      {"a size larger than the file", "__properties_version1.0",
       [](Built &b) { b.SetSize(b.entry_ids[3], 0x7FFFFFFF); }, "larger than the file"},
      {"a mini chain that loops", "__substg1.0_001A001E",
       [](Built &b) { b.SetMiniFat(b.starts[2] + 3, b.starts[2]); }, "mini FAT chain loops"},
      {"a mini chain past the mini stream", "__substg1.0_001A001E",
       [](Built &b) { b.SetMiniFat(b.starts[2], 5000); }, "0x00001388, which is not a sector"},
      {"a mini size larger than the chain", "__substg1.0_1000001F",
       [](Built &b) { b.SetSize(b.entry_ids[1], 65); }, "larger than its chain of 1 mini sectors"},
      {"a mini stream whose own chain loops", "__substg1.0_1000001F",
       [](Built &b) { b.SetFat(b.mini_stream_sectors[1], b.mini_stream_sectors[0]); },
       "mini stream chain loops"},
      {"a mini FAT whose chain loops", "__substg1.0_1000001F",
       [](Built &b) { b.SetFat(b.mini_fat_sectors[0], b.mini_fat_sectors[0]); },
       "mini FAT chain loops"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each row, so that damage does not add up.
    Built b = cfbtest::Write(Shapes());
    c.damage(b);
    Reader reader = MustOpen(b);
    ExpectDamaged(reader, c.stream, c.detail);
    ExpectDamaged(reader, c.stream, c.detail);  // nothing of a refused open is kept
  }
}

// No two streams share a sector, nor a stream and the file's own structure:
// a file that lets K attachments point at one stream's sectors would give its
// data K times. Whichever is opened first keeps the sectors; the one opened
// after it is damage. The same stream opened again is not sharing.
TEST(Reader, RefusesStreamsThatShareSectors) {
  const std::string kLong = "__substg1.0_10130102", kProps = "__properties_version1.0";
  const std::string kMini64 = "__substg1.0_1000001F", kMini4095 = "__substg1.0_001A001E";
  const std::string kMini1 = "__substg1.0_0037001F";
  auto in = [](const std::string &stream, const std::string &what) {
    return "stream \"" + stream + "\": " + what;
  };
  struct Case {
    const char *what;
    std::function<void(Built &)> damage;
    std::string first;   // opened (twice) before, and whole
    std::string second;  // refused
    std::function<std::string(const Built &)> detail;
  } cases[] = {
      {"a stream whose chain runs into another's",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.starts[4] + 10); }, kLong,
       kProps,
       [&](const Built &b) {
         return in(kProps, "FAT chain reaches sector " + std::to_string(b.starts[4] + 10) +
                               ", which another stream holds");
       }},
      {"the same, opened the other way round",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.starts[4] + 10); }, kProps,
       kLong,
       [&](const Built &b) {
         return in(kLong, "FAT chain reaches sector " + std::to_string(b.starts[4] + 10) +
                              ", which another stream holds");
       }},
      {"a mini chain that runs into another's",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[1]) + 0x74, b.starts[2] + 3); }, kMini4095,
       kMini64,
       [&](const Built &b) {
         return in(kMini64, "mini FAT chain reaches mini sector " +
                                std::to_string(b.starts[2] + 3) + ", which another stream holds");
       }},
      {"a stream in the directory's sectors",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.directory_sectors[1]); }, "",
       kProps,
       [&](const Built &b) {
         return in(kProps, "FAT chain reaches sector " + std::to_string(b.directory_sectors[1]) +
                               ", which the directory holds");
       }},
      {"a stream in the FAT's sector",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.fat_sectors[0]); }, "",
       kProps,
       [&](const Built &b) {
         return in(kProps, "FAT chain reaches sector " + std::to_string(b.fat_sectors[0]) +
                               ", which the FAT holds");
       }},
      {"a stream in the mini stream's sectors",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.mini_stream_sectors[0]); },
       kMini1, kProps,
       [&](const Built &b) {
         return in(kProps, "FAT chain reaches sector " + std::to_string(b.mini_stream_sectors[0]) +
                               ", which the mini stream holds");
       }},
      {"the mini stream in a stream's sectors, the stream opened first",
       [](Built &b) { b.Put32(b.EntryOffset(b.entry_ids[3]) + 0x74, b.mini_stream_sectors[0]); },
       kProps, kMini1,
       [&](const Built &b) {
         return in(kMini1, "mini stream chain reaches sector " +
                               std::to_string(b.mini_stream_sectors[0]) +
                               ", which another stream holds");
       }},
      {"the mini FAT in the directory's sectors",
       [](Built &b) { b.Put32(0x3C, b.directory_sectors[1]); }, kProps, kMini1,
       [&](const Built &b) {
         return in(kMini1, "mini FAT chain reaches sector " +
                               std::to_string(b.directory_sectors[1]) +
                               ", which the directory holds");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Built b = cfbtest::Write(Shapes());
    c.damage(b);
    Reader reader = MustOpen(b);
    for (int twice = 0; twice < 2 && !c.first.empty(); ++twice) {
      auto first = reader.OpenStream(c.first);
      ASSERT_TRUE(first.ok()) << first.error().Message();
      EXPECT_EQ(first->size(), ReadAll(*first).size());
    }
    for (int twice = 0; twice < 2; ++twice) {
      auto second = reader.OpenStream(c.second);
      ASSERT_FALSE(second.ok());
      EXPECT_EQ(second.error().Message(), "damaged compound file: " + c.detail(b));
      EXPECT_TRUE(cfb::IsSharing(second.error()));
    }
    if (!c.first.empty()) {
      EXPECT_TRUE(reader.OpenStream(c.first).ok());
    }
  }
  // In a sound file every stream opens, each twice, in any order.
  Built sound = cfbtest::Write(Shapes());
  Reader reader = MustOpen(sound);
  for (int round = 0; round < 2; ++round) {
    for (const ChildSpec &spec : Shapes()) {
      if (spec.storage) continue;
      auto s = reader.OpenStream(spec.name);
      ASSERT_TRUE(s.ok()) << spec.name << ": " << s.error().Message();
      EXPECT_EQ(ReadAll(*s), spec.data);
    }
  }
}

TEST(Reader, ShortMiniStreamKeepsTheMiniSectorsItHolds) {
  Built b = cfbtest::Write(Shapes());
  // The root claims more than its chain holds: the chain ends one sector
  // early, so the last mini sectors are gone but the first ones remain.
  ASSERT_GE(b.mini_stream_sectors.size(), 3u);
  // Ending the chain at the last sector but one drops the final sector. The first eight sectors
  // hold mini sectors 0 to 63, so those numbered 64 and up are lost, and with them the tail of the
  // 4095-byte stream.
  b.SetFat(b.mini_stream_sectors[b.mini_stream_sectors.size() - 2], 0xFFFFFFFE);
  Reader reader = MustOpen(b);
  auto first = reader.OpenStream("__substg1.0_0037001F");
  ASSERT_TRUE(first.ok()) << first.error().Message();
  EXPECT_EQ(ReadAll(*first), Pattern(1));
  ExpectDamaged(reader, "__substg1.0_001A001E", "not a sector of the mini stream");
}

// Found by fuzzing against libgsf: once one mini chain points past the mini
// stream, libgsf reads the later mini sectors of the other streams from mini
// sector 0. Each stream here keeps to its own chain.
TEST(Reader, ADamagedMiniChainLeavesTheOtherMiniChainsAlone) {
  std::vector<ChildSpec> specs = {
      {"__substg1.0_00390102", Pattern(278, 2), false},
      {"__substg1.0_003A001F", Pattern(185, 3), false},
      {"__properties_version1.0", Pattern(128, 5), false},
  };
  Built b = cfbtest::Write(specs);
  // The first stream needs five mini sectors for its 278 bytes. The link out of its second one now
  // leads to 131079, while the three streams together use only 5 + 3 + 2 = 10.
  b.SetMiniFat(b.starts[0] + 1, 0x00020007);
  Reader reader = MustOpen(b);
  // Twice: the second round opens what the first kept of each stream.
  for (int round = 0; round < 2; ++round) {
    ExpectDamaged(reader, specs[0].name, "0x00020007, which is not a sector of the mini stream");
    for (std::size_t i = 1; i < specs.size(); ++i) {
      SCOPED_TRACE(specs[i].name);
      auto s = reader.OpenStream(specs[i].name);
      ASSERT_TRUE(s.ok()) << s.error().Message();
      EXPECT_EQ(ReadAll(*s), specs[i].data);
    }
  }
}

TEST(Reader, TruncatedFilesFailCleanly) {
  Built good = cfbtest::Write(Shapes());
  // A step of 97 shares no factor with the sector size, so the cuts fall at changing places within
  // sectors and fields.
  for (std::size_t length = 0; length < good.bytes.size(); length += 97) {
    std::vector<std::uint8_t> bytes(good.bytes.begin(), good.bytes.begin() + length);
    auto r = Reader::OpenMemory(bytes.data(), bytes.size());
    if (!r.ok()) {
      EXPECT_TRUE(r.status() == Status::kNotCompoundFile || r.status() == Status::kDamaged);
      continue;
    }
    for (const ChildSpec &spec : Shapes()) {
      auto s = r->OpenStream(spec.name);
      if (s.ok()) {
        // A stream that opens in a cut file must be complete and correct; a partial result does
        // not pass.
        EXPECT_EQ(ReadAll(*s), spec.data) << spec.name << " at length " << length;
      } else {
        // kNotAStream is there for the storage in Shapes(). kNotFound is not accepted: a name
        // whose directory entry was cut off must be reported as damage, not as absent.
        EXPECT_TRUE(s.status() == Status::kDamaged || s.status() == Status::kNotAStream)
            << s.error().Message();
      }
    }
  }
  // Cut inside the large stream's last sector: it is refused, the rest read.
  std::vector<std::uint8_t> bytes = good.bytes;
  // The writer's sectors are consecutive, so this is one past the stream's last byte. The last
  // sector holds only 100000 - 195 * 512 = 160 bytes of it, and the resize below removes the final
  // one.
  std::size_t end_of_big = good.SectorOffset(good.starts[4]) + 100000;
  ASSERT_LE(end_of_big, bytes.size());
  bytes.resize(end_of_big - 1);
  auto r = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok());
  ExpectDamaged(*r, "__substg1.0_10130102", "past the end of the file");
  EXPECT_TRUE(r->OpenStream("__properties_version1.0").ok());
}

TEST(Reader, DirectoryChainThatLoopsDamagesTheFile) {
  std::vector<ChildSpec> many;
  // Entries take 128 bytes, four to a sector of 512, so 20 children and the root spread over
  // several directory sectors and give the chain something to loop through.
  for (int i = 0; i < 20; ++i) many.push_back({"s" + std::to_string(i), Pattern(10), false});
  Built b = cfbtest::Write(many);
  ASSERT_GE(b.directory_sectors.size(), 2u);
  b.SetFat(b.directory_sectors.back(), b.directory_sectors[0]);
  Reader reader = MustOpen(b);
  auto c = reader.FindChild("s3");
  // A broken directory chain makes the lookup itself fail as damaged, although "s3" was written to
  // the file.
  EXPECT_EQ(c.status(), Status::kDamaged);
  EXPECT_NE(c.error().detail.find("directory chain loops"), std::string::npos);
}

std::vector<ChildSpec> ManyChildren(int n) {
  std::vector<ChildSpec> v;
  for (int i = 0; i < n; ++i) {
    char name[32];
    // Four hex digits give all names the same length, so they sort by index: 0 gives 0000, 1 gives
    // 0007 and 59 gives 019D. The sizes run from 1 to 50 bytes, one mini sector each.
    std::snprintf(name, sizeof name, "__substg1.0_%04X001F", i * 7);
    v.push_back({name, Pattern(static_cast<std::size_t>(i % 50 + 1), i), false});
  }
  return v;
}

void ExpectAllFound(const Reader &reader, const std::vector<ChildSpec> &specs, Status missing) {
  for (const ChildSpec &spec : specs) {
    auto s = reader.OpenStream(spec.name);
    ASSERT_TRUE(s.ok()) << spec.name << ": " << s.error().Message();
    EXPECT_EQ(ReadAll(*s), spec.data);
  }
  // This name is as long as the others and sorts after all of them, so a search by order would
  // follow right links down to the end of the tree, where some of the cases put their damage.
  EXPECT_EQ(reader.FindChild("__substg1.0_FFFF001F").status(), missing);
}

// Property-stream names whose keys share the low 12 bits of their hash, so
// that a storage's table of names (up to 4096 slots, twice the names or
// more) puts them all in one run of slots: more probes than the table
// allows itself, and the sorted names stand in for it.
std::vector<ChildSpec> CollidingChildren(std::size_t n) {
  std::vector<ChildSpec> v;
  std::uint32_t wanted = 0;
  for (std::uint32_t tag = 0; v.size() < n; ++tag) {
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%08X", tag);
    cfb::detail::Key key;
    if (!cfb::detail::QueryKey(name, &key)) {
      ADD_FAILURE() << name;
      return v;
    }
    const std::uint32_t low = cfb::detail::HashKey(key) & 0xFFF;
    if (v.empty()) wanted = low;
    if (low != wanted) continue;
    v.push_back({name, Pattern(v.size() % 40 + 1, static_cast<unsigned>(v.size())), false});
  }
  return v;
}

// The names of the root's tree in its order (left, entry, right), read from
// the entries' bytes; for a tree without loops.
std::vector<std::string> InTreeOrder(const Built &b) {
  std::vector<std::string> names;
  std::vector<std::uint32_t> stack;
  std::uint32_t id = b.tree_root;
  while (id != 0xFFFFFFFF || !stack.empty()) {
    for (; id != 0xFFFFFFFF; id = b.Left(id)) stack.push_back(id);
    id = stack.back();
    stack.pop_back();
    const std::size_t at = b.EntryOffset(id);
    std::string name;
    for (std::size_t i = 0; i + 2 < b.bytes[at + 0x40]; i += 2)
      name += static_cast<char>(b.bytes[at + i]);
    names.push_back(name);
    id = b.Right(id);
  }
  return names;
}

TEST(Reader, DamagedTreesHideNoChild) {
  // A name that is not there is "not found", unless a link of the tree
  // leads out of the directory: then it may have been lost, and the file
  // is reported damaged. The same among names that a table of hashes
  // holds and among names so alike that it is given up.
  struct Case {
    const char *what;
    void (*damage)(Built &b);
    Status missing = Status::kNotFound;
    bool whole_tree = false;  // every entry still on the tree: listed in its order
  } cases[] = {
      {"sound", [](Built &) {}, Status::kNotFound, true},
      {"a right link back to the top of the tree",
       [](Built &b) {
         std::uint32_t id = b.tree_root;
         while (b.Right(id) != 0xFFFFFFFF) id = b.Right(id);
         b.SetRight(id, b.tree_root);
       }},
      {"a left link to itself",
       [](Built &b) {
         std::uint32_t id = b.tree_root;
         while (b.Left(id) != 0xFFFFFFFF) id = b.Left(id);
         b.SetLeft(id, id);
       }},
      {"names out of order",
       [](Built &b) {
         // Swap everything but the tree links between the top of the tree and
         // its left child: each name keeps its bytes, the order breaks.
         std::size_t top = b.EntryOffset(b.tree_root), left = b.EntryOffset(b.Left(b.tree_root));
         for (std::size_t k = 0; k < 128; ++k) {
           if (k < 0x44 || k >= 0x50) std::swap(b.bytes[top + k], b.bytes[left + k]);
         }
       },
       Status::kNotFound, true},
      {"an id past the directory",
       [](Built &b) {
         std::uint32_t id = b.tree_root;
         while (b.Right(id) != 0xFFFFFFFF) id = b.Right(id);
         b.SetRight(id, 0x00FFFFFF);
       },
       Status::kDamaged},
  };
  for (const std::vector<ChildSpec> &specs : {ManyChildren(60), CollidingChildren(40)}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      Built b = cfbtest::Write(specs);
      c.damage(b);
      Reader reader = MustOpen(b);
      ExpectAllFound(reader, specs, c.missing);
      if (c.whole_tree) {
        auto list = reader.ListChildren();
        ASSERT_TRUE(list.ok());
        std::vector<std::string> names;
        for (const cfb::Child &child : *list) names.push_back(child.name);
        EXPECT_EQ(names, InTreeOrder(b));
      }
    }
  }
}

// The names of `specs` in the order of the tree Write builds (name order).
std::vector<std::size_t> TreeOrder(const std::vector<ChildSpec> &specs) {
  std::vector<std::size_t> order(specs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::string &x = specs[a].name, &y = specs[b].name;
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return order;
}

// Two children of one name (the second renamed to the first's, in other
// case): a lookup finds the first in the order of the tree, whichever was
// renamed, among names a table of hashes holds as among names so alike that
// the table is given up for a sorted search.
void ExpectTheFirstOfEqualNames(std::vector<ChildSpec> specs) {
  const std::vector<std::size_t> order = TreeOrder(specs);
  const std::size_t first = order[order.size() / 2], second = order[order.size() / 2 + 1];
  for (bool rename_second : {true, false}) {
    SCOPED_TRACE(rename_second ? "second renamed" : "first renamed");
    Built b = cfbtest::Write(specs);
    const std::size_t renamed = rename_second ? second : first;
    const std::string &kept = specs[rename_second ? first : second].name;
    std::string other_case = kept;
    for (char &c : other_case)
      c = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
    b.SetName(b.entry_ids[renamed], other_case);
    Reader reader = MustOpen(b);
    for (const std::string &name : {kept, other_case}) {
      auto s = reader.OpenStream(name);
      ASSERT_TRUE(s.ok()) << name << ": " << s.error().Message();
      EXPECT_EQ(ReadAll(*s), specs[first].data) << name;
    }
    // The name given up is not found, and every other child still is.
    EXPECT_EQ(reader.FindChild(specs[renamed].name).status(), Status::kNotFound);
    for (std::size_t i = 0; i < specs.size(); ++i) {
      if (i == first || i == second) continue;
      auto s = reader.OpenStream(specs[i].name);
      ASSERT_TRUE(s.ok()) << specs[i].name << ": " << s.error().Message();
      EXPECT_EQ(ReadAll(*s), specs[i].data) << specs[i].name;
    }
  }
}

TEST(Reader, FindsEveryChildAmongNamesWhoseHashesCollide) {
  const std::vector<ChildSpec> specs = CollidingChildren(40);
  ASSERT_EQ(specs.size(), 40u);
  Built b = cfbtest::Write(specs);
  Reader reader = MustOpen(b);
  // Each found in the sorted search that stands in for the table, in any
  // case, and the names between them not.
  for (const ChildSpec &spec : specs) {
    std::string lower = spec.name;
    for (char &c : lower) c = static_cast<char>(std::tolower(c));
    for (const std::string &name : {spec.name, lower}) {
      auto s = reader.OpenStream(name);
      ASSERT_TRUE(s.ok()) << name << ": " << s.error().Message();
      EXPECT_EQ(ReadAll(*s), spec.data) << name;
    }
    std::string next = spec.name;
    next.back() = next.back() == 'F' ? 'E' : 'F';
    if (std::none_of(specs.begin(), specs.end(),
                     [&](const ChildSpec &c) { return c.name == next; })) {
      EXPECT_EQ(reader.FindChild(next).status(), Status::kNotFound) << next;
    }
  }
}

TEST(Reader, ANameHeldTwiceFindsTheFirstInTreeOrder) {
  {
    SCOPED_TRACE("a table of names");
    ExpectTheFirstOfEqualNames(ManyChildren(30));
  }
  {
    SCOPED_TRACE("names whose hashes collide");
    ExpectTheFirstOfEqualNames(CollidingChildren(40));
  }
}

TEST(Reader, VersionThreeIgnoresTheHighHalfOfTheSize) {
  auto specs = Shapes();
  Built b = cfbtest::Write(specs, 3);
  // The size is a 64-bit field at 0x78, so 0x7C is its upper half.
  b.Put32(b.EntryOffset(b.entry_ids[4]) + 0x7C, 0xDEADBEEF);
  // If the upper half counted, this stream of one byte would claim 4 GiB + 1 and no longer be a
  // mini stream.
  b.Put32(b.EntryOffset(b.entry_ids[0]) + 0x7C, 1);
  Reader reader = MustOpen(b);
  auto s = reader.OpenStream(specs[4].name);
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(ReadAll(*s), specs[4].data);
  auto t = reader.OpenStream(specs[0].name);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->size(), 1u);

  // Version 4 takes all 64 bits: the same garbage makes the size impossible.
  Built v4 = cfbtest::Write(specs, 4);
  // With all 64 bits in use the size becomes 0xDEADBEEF000186A0, whose lower half is still 100000.
  v4.Put32(v4.EntryOffset(v4.entry_ids[4]) + 0x7C, 0xDEADBEEF);
  ExpectDamaged(MustOpen(v4), specs[4].name, "larger than the file");
}

TEST(Reader, SurvivesRandomDamage) {
  Built good = cfbtest::Write(ManyChildren(30));
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(6);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good.bytes;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      // Mostly the structures (the first sectors), sometimes anywhere.
      std::size_t at = random() % 4 ? random() % std::min<std::size_t>(bytes.size(), 4096)
                                    : random() % bytes.size();
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    auto r = Reader::OpenMemory(bytes.data(), bytes.size());
    // Refusing a damaged file is a valid outcome. What the test asks is that opening, listing and
    // reading come back without a crash or an endless loop.
    if (!r.ok()) continue;
    (void)r->ListChildren();
    for (const ChildSpec &spec : ManyChildren(30)) {
      auto s = r->OpenStream(spec.name);
      if (!s.ok()) continue;
      // A damaged entry can claim a large size, so the buffer is capped at 1 MiB.
      std::vector<std::uint8_t> out(
          static_cast<std::size_t>(std::min<std::uint64_t>(s->size(), 1 << 20)));
      // The contents are not compared, since the damage may have hit the data itself. But a stream
      // that was opened must deliver as many bytes as its size promises.
      EXPECT_EQ(s->ReadAt(0, out.data(), out.size()), out.size());
    }
  }
}

}  // namespace
