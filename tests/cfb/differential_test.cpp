// Our compound-file reader against libgsf: for every file that both accept,
// both give the same bytes for every top-level stream, and our reader finds
// every top-level child that libgsf lists.
#include <cfb/reader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cfb_writer.h"
#include "gsf_oracle.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsAscii(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

std::vector<std::uint8_t> ReadAll(cfb::Stream &s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.size()));
  out.resize(s.ReadAt(0, out.data(), out.size()));
  return out;
}

// What the two readers made of one file.
struct Comparison {
  bool both_opened = false;
  int streams_compared = 0;
  std::vector<std::string> disagreements;
  // Our reader refused a header that libgsf let pass (byte order, version,
  // mini stream cutoff: libgsf does not check them).
  int header_refused = 0;
  // libgsf gave bytes that differ from the undamaged file's, ours did not.
  int libgsf_misread = 0;
  // libgsf read a stream whose chain ends before its size (and warned),
  // ours refused it as damaged.
  int libgsf_read_short_chain = 0;
  // libgsf read a stream whose chain reaches a sector that another stream
  // (or the directory, the FAT, the mini stream) holds; ours refused it.
  int libgsf_read_shared = 0;
};

// What the two readers must agree on.
enum class Match {
  // A sound file: ours opens what libgsf opens, and both list the same
  // children.
  kExact,
  // Any bytes (a fuzzer's): ours opens what libgsf opens and lists every
  // child libgsf lists, and may list more. libgsf drops an entry, with every
  // entry below it in the tree, where ours keeps it: a stream whose size is
  // larger than the file (ours lists it and refuses to open it), an entry in
  // a directory sector that the file ends inside (libgsf reads whole
  // sectors; ours reads an entry that lies in the file).
  kAtLeastLibgsf,
  // A damaged copy of a sound file: as kAtLeastLibgsf, but the header may be
  // refused, and the lists are not compared.
  kDamagedCopy,
};

// Stream contents by directory entry id.
using StreamMap = std::map<std::uint32_t, std::vector<std::uint8_t>>;

// Compares our reader with libgsf's view of the same file. A stream libgsf
// reads must read the same through ours; our reader may refuse nothing that
// libgsf reads, but a stream whose chain ends before its size (libgsf warns
// and makes up the rest, ours refuses it) and, in damaged files, a stream
// whose chain reaches a sector that something else holds. `match` says how the lists of
// children compare.
// For a damaged copy of a good file, `truth` holds each stream as the good
// file lays it out, read from the damaged bytes: where the readers disagree
// and ours gives those bytes, libgsf misread.
Comparison Compare(const gsforacle::Contents &gsf, const cfb::Result<cfb::Reader> &ours,
                   Match match, const StreamMap *truth = nullptr) {
  Comparison result;
  if (!gsf.opened) return result;
  if (!ours.ok() && match == Match::kDamagedCopy) {
    ++result.header_refused;
    return result;
  }
  if (!ours.ok()) {
    result.disagreements.push_back("libgsf opens the file, ours: " + ours.error().Message());
    return result;
  }
  result.both_opened = true;
  auto listed = ours->ListChildren();
  if (!listed.ok()) {
    result.disagreements.push_back("listing children: " + listed.error().Message());
    return result;
  }
  if (match != Match::kDamagedCopy) {
    std::multiset<std::string> gsf_names, our_names;
    for (const auto &c : gsf.children) gsf_names.insert(c.name);
    for (const auto &c : *listed) our_names.insert(c.name);
    const bool same = gsf_names == our_names;
    const bool holds_all =
        std::includes(our_names.begin(), our_names.end(), gsf_names.begin(), gsf_names.end());
    if (match == Match::kExact ? !same : !holds_all) {
      result.disagreements.push_back("the lists of children differ");
    }
  }
  for (const gsforacle::Child &child : gsf.children) {
    // A damaged name field reads as an empty name: nobody asks for that.
    if (child.storage || !child.read || child.name.empty()) continue;
    // The filter asks by ASCII name; other names are reached from the list.
    cfb::Result<cfb::Child> found = cfb::Error{cfb::Status::kNotFound, child.name};
    if (IsAscii(child.name)) {
      found = ours->FindChild(child.name);
    } else {
      for (const cfb::Child &c : *listed) {
        if (c.name == child.name) found = c;
      }
    }
    cfb::Result<cfb::Stream> stream = found.ok() ? ours->OpenStream(*found) : found.error();
    if (!stream.ok()) {
      if (match != Match::kExact && child.warned && stream.status() == cfb::Status::kDamaged &&
          stream.error().detail.find(" chain ") != std::string::npos) {
        ++result.libgsf_read_short_chain;
        continue;
      }
      if (match != Match::kExact && stream.status() == cfb::Status::kDamaged &&
          stream.error().detail.find(" chain reaches ") != std::string::npos &&
          stream.error().detail.ends_with(" holds")) {
        ++result.libgsf_read_shared;
        continue;
      }
      result.disagreements.push_back(child.name +
                                     ": libgsf reads it, ours: " + stream.error().Message());
      continue;
    }
    std::vector<std::uint8_t> bytes = ReadAll(*stream);
    if (bytes != child.bytes) {
      if (truth != nullptr && truth->count(found->id) && truth->at(found->id) == bytes) {
        ++result.libgsf_misread;
      } else {
        result.disagreements.push_back(child.name + ": the bytes differ");
      }
      continue;
    }
    ++result.streams_compared;
  }
  return result;
}

std::string Join(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += "  " + l + "\n";
  return s;
}

class Differential : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gsforacle::QuietLog(); }
};

TEST_F(Differential, EveryCorpusFile) {
  fs::path corpus = MSGFILTER_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto &entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".msg") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    // Ours through its mapping of the file, libgsf through stdio.
    gsforacle::Contents gsf = gsforacle::ReadFile(entry.path().string());
    ASSERT_TRUE(gsf.opened);
    Comparison c = Compare(gsf, cfb::Reader::Open(entry.path().string()), Match::kExact);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
    EXPECT_GT(c.streams_compared, 0);
  }
  EXPECT_GT(files, 0);
}

std::vector<gsforacle::Spec> Substreams(int count, std::size_t max_size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<gsforacle::Spec> specs;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", 0x0037 + i, i % 2 ? 0x001F : 0x0102);
    specs.push_back({name, cfbtest::Pattern(random() % (max_size + 1), i), false, {}});
  }
  return specs;
}

struct Written {
  std::string what;
  std::vector<gsforacle::Spec> specs;
  std::vector<std::uint8_t> bytes;
};

// Files written by libgsf in several shapes.
std::vector<Written> GsfWrittenFiles() {
  using gsforacle::Spec;
  std::vector<Spec> edges;
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 100000u}) {
    edges.push_back({"stream of " + std::to_string(size), cfbtest::Pattern(size, 3), false, {}});
  }
  std::vector<Spec> note = Substreams(20, 2000, 1);
  note.push_back({"__properties_version1.0", cfbtest::Pattern(32 + 16 * 40), false, {}});
  note.push_back({"__recip_version1.0_#00000000",
                  {},
                  true,
                  {{"__properties_version1.0", cfbtest::Pattern(300), false, {}}}});
  note.push_back({"__nameid_version1.0", {}, true, Substreams(3, 200, 2)});
  std::vector<Spec> many = Substreams(400, 6000, 3);
  std::vector<Spec> large = {{"large", cfbtest::Pattern(9 << 20, 9), false, {}},
                             {"small", cfbtest::Pattern(100), false, {}}};
  std::vector<Spec> names = {{"MixedCase", cfbtest::Pattern(10), false, {}},
                             {"mixedcasf", cfbtest::Pattern(11), false, {}},
                             {"\xC3\x9C"
                              "ber",
                              cfbtest::Pattern(12),
                              false,
                              {}},
                             {"\xE2\x82\xAC"
                              "uro",
                              cfbtest::Pattern(13),
                              false,
                              {}},
                             {"\x01"
                              "CompObj",
                              cfbtest::Pattern(14),
                              false,
                              {}},
                             {"a", cfbtest::Pattern(15), false, {}},
                             {std::string(31, 'z'), cfbtest::Pattern(16), false, {}}};
  std::vector<Written> files;
  auto add = [&files](std::string what, std::vector<Spec> specs, unsigned sector) {
    std::vector<std::uint8_t> bytes = gsforacle::Write(specs, sector);
    what += sector == 512 ? " (512-byte sectors)" : " (4096-byte sectors)";
    files.push_back({std::move(what), std::move(specs), std::move(bytes)});
  };
  for (unsigned sector : {512u, 4096u}) {
    add("edge sizes", edges, sector);
    add("a note", note, sector);
    add("400 children", many, sector);
    add("names", names, sector);
  }
  add("a 9 MiB stream", large, 512);
  add("empty", {}, 512);
  return files;
}

// libgsf cannot read back some files its own writer makes (with 4096-byte
// sectors and more than about a hundred children it reports "Inconsistent
// block allocation table"); ours must still read what was written.
bool LibgsfRefusesItsOwn(const std::string &what) {
  return what == "400 children (4096-byte sectors)";
}

TEST_F(Differential, EveryFileLibgsfWrites) {
  for (const auto &[what, specs, bytes] : GsfWrittenFiles()) {
    SCOPED_TRACE(what);
    // Ours reads what the writer was given...
    auto ours = cfb::Reader::OpenMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(ours.ok()) << ours.error().Message();
    for (const gsforacle::Spec &spec : specs) {
      if (spec.storage || !IsAscii(spec.name)) continue;
      auto stream = ours->OpenStream(spec.name);
      ASSERT_TRUE(stream.ok()) << spec.name << ": " << stream.error().Message();
      EXPECT_EQ(ReadAll(*stream), spec.data) << spec.name;
    }
    // ... and agrees with libgsf on it.
    gsforacle::Contents gsf = gsforacle::ReadMemory(bytes.data(), bytes.size());
    ASSERT_EQ(gsf.opened, !LibgsfRefusesItsOwn(what));
    Comparison c = Compare(gsf, ours, Match::kExact);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
    EXPECT_EQ(static_cast<std::size_t>(c.streams_compared),
              std::count_if(gsf.children.begin(), gsf.children.end(),
                            [](const gsforacle::Child &ch) { return !ch.storage; }));
  }
}

TEST_F(Differential, EveryFileOurTestWriterWrites) {
  std::vector<cfbtest::ChildSpec> specs;
  for (int i = 0; i < 50; ++i) {
    specs.push_back({"s" + std::to_string(i * 37), cfbtest::Pattern(i * 97), false});
  }
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    cfbtest::Built b = cfbtest::Write(specs, major);
    gsforacle::Contents gsf = gsforacle::ReadMemory(b.bytes.data(), b.bytes.size());
    ASSERT_TRUE(gsf.opened);
    Comparison c =
        Compare(gsf, cfb::Reader::OpenMemory(b.bytes.data(), b.bytes.size()), Match::kExact);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
    EXPECT_EQ(c.streams_compared, 50);
  }
}

// The fuzz target's seeds; MSGFILTER_CFB_SEEDS names another folder, e.g.
// the corpus a fuzz run wrote.
TEST_F(Differential, EveryFuzzSeed) {
  const char *other = std::getenv("MSGFILTER_CFB_SEEDS");
  fs::path seeds = other != nullptr && *other != '\0' ? fs::path(other) : MSGFILTER_CFB_SEEDS_DIR;
  int files = 0;
  for (const auto &entry : fs::directory_iterator(seeds)) {
    SCOPED_TRACE(entry.path().string());
    std::vector<std::uint8_t> bytes = Slurp(entry.path());
    gsforacle::Contents gsf = gsforacle::ReadMemory(bytes.data(), bytes.size());
    Comparison c =
        Compare(gsf, cfb::Reader::OpenMemory(bytes.data(), bytes.size()), Match::kAtLeastLibgsf);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
    ++files;
  }
  EXPECT_GT(files, 0);
}

// The two places where libgsf and ours part on fuzzed bytes, each in a file
// of our writer with one field changed: what kAtLeastLibgsf lets pass, and
// only that.
TEST_F(Differential, FuzzedFilesPartOnlyWhereLibgsfDrops) {
  std::vector<cfbtest::ChildSpec> specs;
  for (int i = 0; i < 7; ++i) specs.push_back({"s" + std::to_string(i), cfbtest::Pattern(100, i)});
  {
    SCOPED_TRACE("the tree's top stream is larger than the file");
    cfbtest::Built b = cfbtest::Write(specs);
    b.SetSize(b.tree_root, b.bytes.size() + 1);
    gsforacle::Contents gsf = gsforacle::ReadMemory(b.bytes.data(), b.bytes.size());
    ASSERT_TRUE(gsf.opened);
    auto ours = cfb::Reader::OpenMemory(b.bytes.data(), b.bytes.size());
    auto listed = ours->ListChildren();
    EXPECT_LT(gsf.children.size(), listed->size());
    for (const cfb::Child &child : *listed) {
      if (child.id == b.tree_root) {
        EXPECT_EQ(ours->OpenStream(child).status(), cfb::Status::kDamaged);
      }
    }
    EXPECT_FALSE(Compare(gsf, ours, Match::kExact).disagreements.empty());
    Comparison c = Compare(gsf, ours, Match::kAtLeastLibgsf);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
  }
  {
    // libgsf's view of the sound file, ours of a copy whose chain of s3
    // points past the mini stream: tolerated where libgsf warned about s3.
    SCOPED_TRACE("a mini stream's chain points past the mini stream");
    cfbtest::Built good = cfbtest::Write(specs);
    cfbtest::Built bad = good;
    bad.SetMiniFat(bad.starts[3], 0x00310067);
    gsforacle::Contents gsf = gsforacle::ReadMemory(good.bytes.data(), good.bytes.size());
    auto ours = cfb::Reader::OpenMemory(bad.bytes.data(), bad.bytes.size());
    EXPECT_EQ(ours->OpenStream("s3").status(), cfb::Status::kDamaged);
    EXPECT_EQ(Compare(gsf, ours, Match::kAtLeastLibgsf).disagreements.size(), 1u);
    for (gsforacle::Child &child : gsf.children) child.warned = child.name == "s3";
    EXPECT_FALSE(Compare(gsf, ours, Match::kExact).disagreements.empty());
    Comparison c = Compare(gsf, ours, Match::kAtLeastLibgsf);
    EXPECT_TRUE(c.disagreements.empty()) << Join(c.disagreements);
    EXPECT_EQ(c.libgsf_read_short_chain, 1);
    EXPECT_EQ(c.streams_compared, 6);
  }
  {
    SCOPED_TRACE("ours lists fewer children than libgsf");
    cfbtest::Built b = cfbtest::Write(specs);
    gsforacle::Contents gsf = gsforacle::ReadMemory(b.bytes.data(), b.bytes.size());
    gsforacle::Child extra;
    extra.name = "extra";
    gsf.children.push_back(extra);
    auto ours = cfb::Reader::OpenMemory(b.bytes.data(), b.bytes.size());
    EXPECT_FALSE(Compare(gsf, ours, Match::kAtLeastLibgsf).disagreements.empty());
  }
}

// Damaged copies of libgsf's own files: wherever both readers read a stream
// they agree on its bytes, and a stream libgsf reads is one ours reads.
TEST_F(Differential, DamagedCopiesOfLibgsfFiles) {
  auto files = GsfWrittenFiles();
  std::mt19937 random(66);
  int both = 0, compared = 0, header_refused = 0, libgsf_misread = 0;
  std::vector<std::string> disagreements;
  for (const auto &[what, specs, good] : files) {
    if (good.size() > (1 << 20) || LibgsfRefusesItsOwn(what)) continue;
    std::vector<std::uint8_t> layout = good;
    auto layout_reader = cfb::Reader::OpenMemory(layout.data(), layout.size());
    ASSERT_TRUE(layout_reader.ok());
    auto good_list = layout_reader->ListChildren();
    ASSERT_TRUE(good_list.ok());
    std::vector<std::pair<std::uint32_t, cfb::Stream>> layout_streams;
    for (const cfb::Child &child : *good_list) {
      if (child.type != cfb::EntryType::kStream) continue;
      auto stream = layout_reader->OpenStream(child);
      ASSERT_TRUE(stream.ok());
      layout_streams.emplace_back(child.id, std::move(stream).value());
    }
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> bytes = good;
      int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        // Mostly in the header and the structures near it.
        std::size_t span = random() % 2 ? 1024 : bytes.size();
        bytes[random() % std::min(span, bytes.size())] = static_cast<std::uint8_t>(random());
      }
      // The streams of the good file's layout, over the damaged bytes: a
      // Stream reads the sectors it found when it was opened.
      std::copy(bytes.begin(), bytes.end(), layout.begin());
      StreamMap truth;
      for (const auto &[id, stream] : layout_streams) {
        std::vector<std::uint8_t> content(static_cast<std::size_t>(stream.size()));
        stream.ReadAt(0, content.data(), content.size());
        truth[id] = std::move(content);
      }
      gsforacle::Contents gsf = gsforacle::ReadMemory(bytes.data(), bytes.size());
      Comparison c = Compare(gsf, cfb::Reader::OpenMemory(bytes.data(), bytes.size()),
                             Match::kDamagedCopy, &truth);
      both += c.both_opened;
      compared += c.streams_compared;
      header_refused += c.header_refused;
      libgsf_misread += c.libgsf_misread;
      for (const std::string &d : c.disagreements) {
        disagreements.push_back(what + " round " + std::to_string(round) + ": " + d);
      }
    }
  }
  EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " disagreements:\n"
                                     << Join(disagreements);
  EXPECT_GT(both, 0);
  EXPECT_GT(compared, 0);
  std::printf(
      "%d files opened by both, %d streams the same, %d headers only libgsf took, "
      "%d streams libgsf misread\n",
      both, compared, header_refused, libgsf_misread);
}

}  // namespace

namespace {

// Writes the fuzz target's seed files; run by hand when they need to change:
//   cfb_differential_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*WriteFuzzSeeds'
TEST(FuzzSeeds, DISABLED_WriteFuzzSeeds) {
  fs::path seeds = MSGFILTER_CFB_SEEDS_DIR;
  fs::create_directories(seeds);
  auto save = [&](const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(seeds / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  using gsforacle::Spec;
  std::vector<Spec> note = Substreams(6, 300, 4);
  note.push_back({"__properties_version1.0", cfbtest::Pattern(32 + 16 * 6), false, {}});
  note.push_back({"__substg1.0_1000001E", cfbtest::Pattern(4200), false, {}});
  note.push_back({"__recip_version1.0_#00000000",
                  {},
                  true,
                  {{"__properties_version1.0", cfbtest::Pattern(40), false, {}}}});
  save("gsf-note-512.cfb", gsforacle::Write(note, 512));
  save("gsf-small-4096.cfb", gsforacle::Write(Substreams(3, 100, 5), 4096));

  std::vector<cfbtest::ChildSpec> specs = {
      {"__substg1.0_0037001E", cfbtest::Pattern(20), false},
      {"__substg1.0_1000001E", cfbtest::Pattern(4096), false},
      {"__substg1.0_0E04001E", cfbtest::Pattern(130), false},
      {"__recip_version1.0_#00000000", {}, true},
  };
  cfbtest::Built b = cfbtest::Write(specs);
  save("ours-v3.cfb", b.bytes);
  cfbtest::Built loop = b;
  loop.SetRight(loop.tree_root, loop.tree_root);
  save("ours-tree-loop.cfb", loop.bytes);
  cfbtest::Built cycle = b;
  cycle.SetFat(cycle.starts[1] + 3, cycle.starts[1]);
  cycle.SetMiniFat(cycle.starts[2], cycle.starts[2]);
  save("ours-chain-loops.cfb", cycle.bytes);

  // Two streams in each table that share sectors: a regular one whose chain
  // runs into another's, a mini one that starts in another's.
  std::vector<cfbtest::ChildSpec> two_long = specs;
  two_long.push_back({"__substg1.0_0E03001E", cfbtest::Pattern(5000, 1), false});
  cfbtest::Built crossed = cfbtest::Write(two_long);
  crossed.Put32(crossed.EntryOffset(crossed.entry_ids[4]) + 0x74, crossed.starts[1] + 2);
  crossed.Put32(crossed.EntryOffset(crossed.entry_ids[0]) + 0x74, crossed.starts[2] + 1);
  save("ours-shared-sectors.cfb", crossed.bytes);

  // Two recipient storages whose child links lead into one tree.
  cfbtest::Built shared = cfbtest::Write({{"__recip_version1.0_#00000000", {}, true},
                                          {"__recip_version1.0_#00000001", {}, true},
                                          {"__properties_version1.0", cfbtest::Pattern(40), false},
                                          {"__substg1.0_3001001F", cfbtest::Pattern(30), false},
                                          {"__substg1.0_3003001F", cfbtest::Pattern(90), false}});
  const std::vector<std::uint32_t> &id = shared.entry_ids;
  for (std::uint32_t entry : id) {
    shared.SetLeft(entry, 0xFFFFFFFF);
    shared.SetRight(entry, 0xFFFFFFFF);
  }
  shared.SetChild(0, id[2]);
  shared.SetLeft(id[2], id[0]);
  shared.SetRight(id[0], id[1]);
  shared.SetChild(id[0], id[3]);
  shared.SetChild(id[1], id[3]);
  shared.SetRight(id[3], id[4]);
  save("ours-shared-storage.cfb", shared.bytes);
}

}  // namespace
