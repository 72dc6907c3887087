// Storages inside storages: our reader against libgsf over files that
// libgsf's writer nests several levels deep, and the reader's own checks on a
// sub-storage's tree (a loop, a link out of the directory, nesting without
// end, a name asked of the wrong storage).
#include <cfb/reader.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfb_writer.h"
#include "gsf_oracle.h"

namespace {

using cfb::Reader;
using cfb::Status;
using gsforacle::Spec;

// A storage holding a mini and a regular stream and, below `levels` more,
// the same again; the names repeat at every level.
Spec Level(int levels, unsigned seed) {
  Spec storage{"__attach_version1.0_#0000000" + std::to_string(seed % 10), {}, true, {}};
  storage.children.push_back(
      {"__substg1.0_3001001F", cfbtest::Pattern(90 + seed, seed), false, {}});
  storage.children.push_back(
      {"__substg1.0_37010102", cfbtest::Pattern(5000 + 37 * seed, seed + 1), false, {}});
  storage.children.push_back({"__substg1.0_0E1D001F", {}, false, {}});
  if (levels > 0) {
    Spec inner = Level(levels - 1, seed + 1);
    inner.name = "__substg1.0_3701000D";
    storage.children.push_back(inner);
  }
  return storage;
}

std::vector<Spec> NestedFile() {
  std::vector<Spec> top = {
      {"__properties_version1.0", cfbtest::Pattern(200), false, {}},
      {"__substg1.0_1000001E", cfbtest::Pattern(4200, 9), false, {}},
      {"__recip_version1.0_#00000000",
       {},
       true,
       {{"__substg1.0_3001001F", cfbtest::Pattern(40, 3), false, {}}}},
  };
  top.push_back(Level(6, 1));
  top.push_back(Level(2, 4));
  return top;
}

std::vector<std::uint8_t> ReadAll(const cfb::Stream &s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.size()));
  out.resize(s.ReadAt(0, out.data(), out.size()));
  return out;
}

std::vector<std::uint8_t> GsfBytes(GsfInput *input) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(gsf_input_size(input)));
  if (!out.empty() && gsf_input_read(input, out.size(), out.data()) == nullptr) out.clear();
  return out;
}

// Walks libgsf's storage and ours side by side: every child libgsf lists is
// found by name in the same storage of ours, with the same kind, the same
// bytes, and by its whole path from the root. Counts the streams compared.
void CompareStorage(GsfInfile *gsf, const Reader &ours, const cfb::Child &storage,
                    const std::string &path, int *streams, int *storages) {
  auto listed = ours.ListChildren(storage);
  ASSERT_TRUE(listed.ok()) << path << ": " << listed.error().Message();
  const int count = gsf_infile_num_children(gsf);
  EXPECT_EQ(listed->size(), static_cast<std::size_t>(count)) << path;
  for (int i = 0; i < count; ++i) {
    const std::string name = gsf_infile_name_by_index(gsf, i);
    const std::string full = path.empty() ? name : path + "/" + name;
    SCOPED_TRACE(full);
    GsfInput *child = gsf_infile_child_by_index(gsf, i);
    ASSERT_NE(child, nullptr);
    auto found = ours.FindChild(storage, name);
    ASSERT_TRUE(found.ok()) << found.error().Message();
    EXPECT_EQ(found->name, name);
    auto by_path = ours.FindPath(full);
    ASSERT_TRUE(by_path.ok()) << by_path.error().Message();
    EXPECT_EQ(by_path->id, found->id);
    const bool is_storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    ASSERT_EQ(found->type == cfb::EntryType::kStorage, is_storage);
    if (is_storage) {
      ++*storages;
      EXPECT_EQ(ours.OpenStream(*found).status(), Status::kNotAStream);
      CompareStorage(GSF_INFILE(child), ours, *found, full, streams, storages);
    } else {
      auto stream = ours.OpenStream(*found);
      ASSERT_TRUE(stream.ok()) << stream.error().Message();
      EXPECT_EQ(ReadAll(*stream), GsfBytes(child));
      EXPECT_EQ(ours.FindChild(*found, "x").status(), Status::kNotAStorage);
      ++*streams;
    }
    g_object_unref(child);
  }
}

class NestedVersions : public ::testing::TestWithParam<unsigned> {};

TEST_P(NestedVersions, EveryLevelReadsAsLibgsfReadsIt) {
  const std::vector<std::uint8_t> bytes = gsforacle::Write(NestedFile(), GetParam());
  GsfInput *input = gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
  GError *error = nullptr;
  GsfInfile *gsf = gsf_infile_msole_new(input, &error);
  g_object_unref(input);
  ASSERT_NE(gsf, nullptr);
  auto ours = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(ours.ok()) << ours.error().Message();
  int streams = 0, storages = 0;
  CompareStorage(gsf, *ours, ours->Root(), "", &streams, &storages);
  g_object_unref(gsf);
  EXPECT_EQ(storages, 1 + 7 + 3);
  EXPECT_EQ(streams, 2 + 1 + 3 * (7 + 3));
  // The deepest stream by its path, as the filter's extended rendering names it.
  std::string deepest = "__attach_version1.0_#00000001";
  for (int i = 0; i < 6; ++i) deepest += "/__substg1.0_3701000D";
  auto stream = ours->FindPath(deepest + "/__SUBSTG1.0_37010102");
  ASSERT_TRUE(stream.ok()) << stream.error().Message();
  EXPECT_EQ(stream->size, 5000u + 37 * 7);
}

INSTANTIATE_TEST_SUITE_P(Nested, NestedVersions, ::testing::Values(512u, 4096u));

// The offset of the directory entry named `name` (the first one, in the
// order of the file): entries are 128-byte records at 128-byte boundaries.
std::size_t EntryOffset(const std::vector<std::uint8_t> &bytes, const std::string &name) {
  std::vector<std::uint8_t> utf16;
  for (char c : name) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
  utf16.insert(utf16.end(), {0, 0});
  for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128) {
    if (std::memcmp(bytes.data() + at, utf16.data(), utf16.size()) == 0 &&
        bytes[at + 0x40] == utf16.size()) {
      return at;
    }
  }
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

std::uint32_t Get32(const std::vector<std::uint8_t> &b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void Put32(std::vector<std::uint8_t> *b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A recipient storage with many streams, so that its tree has depth.
std::vector<std::uint8_t> RecipientFile() {
  Spec recipient{"__recip_version1.0_#00000000", {}, true, {}};
  for (int i = 0; i < 12; ++i) {
    recipient.children.push_back(
        {"__substg1.0_300" + std::to_string(i) + "001F", cfbtest::Pattern(30 + i, i), false, {}});
  }
  return gsforacle::Write({{"__properties_version1.0", cfbtest::Pattern(64), false, {}},
                           {"__substg1.0_3001001F", cfbtest::Pattern(20), false, {}},
                           recipient});
}

TEST(NestedDamage, ASubStoragesTreeThatLoopsLosesNamesAsDamage) {
  std::vector<std::uint8_t> bytes = RecipientFile();
  const std::size_t recipient = EntryOffset(bytes, "__recip_version1.0_#00000000");
  const std::uint32_t tree_root = Get32(bytes, recipient + 0x4C);
  // The tree's root links back to itself on its right: what lay there is lost.
  auto reader0 = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(reader0.ok());
  auto storage0 = reader0->FindChild("__recip_version1.0_#00000000");
  ASSERT_TRUE(storage0.ok());
  auto all = reader0->ListChildren(*storage0);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 12u);
  std::vector<std::uint8_t> damaged = bytes;
  // The tree root's entry, by its name in the listing.
  std::string root_name;
  for (const cfb::Child &c : *all) {
    if (c.id == tree_root) root_name = c.name;
  }
  ASSERT_FALSE(root_name.empty());
  const std::size_t at = EntryOffset(damaged, root_name);
  ASSERT_NE(Get32(damaged, at + 0x48), 0xFFFFFFFFu) << "the root has a right subtree to lose";
  Put32(&damaged, at + 0x48, tree_root);

  auto reader = Reader::OpenMemory(damaged.data(), damaged.size());
  ASSERT_TRUE(reader.ok());
  auto storage = reader->FindChild("__recip_version1.0_#00000000");
  ASSERT_TRUE(storage.ok()) << "the root's own tree is sound";
  auto left = reader->ListChildren(*storage);
  ASSERT_TRUE(left.ok());
  EXPECT_LT(left->size(), 12u);
  EXPECT_GT(left->size(), 0u);
  // Every name still listed opens; one that was lost is damage, not absence.
  for (const cfb::Child &c : *left) EXPECT_TRUE(reader->FindChild(*storage, c.name).ok());
  int lost = 0;
  for (const cfb::Child &c : *all) {
    auto found = reader->FindChild(*storage, c.name);
    if (found.ok()) continue;
    ++lost;
    EXPECT_EQ(found.status(), Status::kDamaged);
    EXPECT_NE(found.error().detail.find("loops back to entry " + std::to_string(tree_root)),
              std::string::npos)
        << found.error().Message();
  }
  EXPECT_EQ(lost, static_cast<int>(12 - left->size()));
  // The root's streams are untouched.
  EXPECT_TRUE(reader->OpenStream("__substg1.0_3001001F").ok());
}

TEST(NestedDamage, ASubStoragesChildOutsideTheDirectoryIsDamage) {
  std::vector<std::uint8_t> bytes = RecipientFile();
  Put32(&bytes, EntryOffset(bytes, "__recip_version1.0_#00000000") + 0x4C, 0x7FFFFF00);
  auto reader = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.ok());
  auto storage = reader->FindChild("__recip_version1.0_#00000000");
  ASSERT_TRUE(storage.ok());
  auto found = reader->FindChild(*storage, "__substg1.0_3001001F");
  EXPECT_EQ(found.status(), Status::kDamaged);
  EXPECT_NE(found.error().detail.find("links to entry 2147483392, outside the directory"),
            std::string::npos)
      << found.error().Message();
  EXPECT_EQ(reader->FindPath("__recip_version1.0_#00000000/__substg1.0_3001001F").status(),
            Status::kDamaged);
  auto listed = reader->ListChildren(*storage);
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(reader->OpenStream("__substg1.0_3001001F").ok()) << "the root's own is intact";
}

TEST(NestedDamage, AStorageNestedInItselfIsDamage) {
  // A storage whose tree holds itself: its own entry lies in the root's
  // tree, so the first lookup in it reaches an entry a second time.
  cfbtest::Built b = cfbtest::Write({{"a", cfbtest::Pattern(10), false}, {"S", {}, true}});
  b.SetChild(b.entry_ids[1], b.entry_ids[1]);
  auto reader = Reader::OpenMemory(b.bytes.data(), b.bytes.size());
  ASSERT_TRUE(reader.ok());
  auto storage = reader->FindChild("S");
  ASSERT_TRUE(storage.ok()) << "the root's tree is sound";
  const std::string line = "damaged compound file: storage \"S\": directory tree reaches entry " +
                           std::to_string(b.entry_ids[1]) + ", which lies in the root's tree";
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(reader->FindPath("S/S").error().Message(), line);
    EXPECT_EQ(reader->FindPath("S/a").error().Message(), line) << "not \"not found\"";
    EXPECT_EQ(reader->ListChildren(*storage).error().Message(), line);
  }
  EXPECT_TRUE(reader->OpenStream("a").ok());
}

TEST(NestedDamage, StoragesNestedDeeperThanTheBoundAreDamage) {
  // 65 storages, each the only child of the one before: a tree, but deeper
  // than any message needs.
  std::vector<cfbtest::ChildSpec> specs;
  for (int i = 0; i < 65; ++i) specs.push_back({"S" + std::to_string(i), {}, true});
  cfbtest::Built b = cfbtest::Write(specs);
  b.SetChild(0, b.entry_ids[0]);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    b.SetLeft(b.entry_ids[i], 0xFFFFFFFF);
    b.SetRight(b.entry_ids[i], 0xFFFFFFFF);
    b.SetChild(b.entry_ids[i], i + 1 < specs.size() ? b.entry_ids[i + 1] : 0xFFFFFFFF);
  }
  auto reader = Reader::OpenMemory(b.bytes.data(), b.bytes.size());
  ASSERT_TRUE(reader.ok());
  std::string path = "S0";
  for (int depth = 1; depth < 64; ++depth) path += "/S" + std::to_string(depth);
  auto deepest = reader->FindPath(path);
  ASSERT_TRUE(deepest.ok()) << deepest.error().Message();
  EXPECT_EQ(deepest->depth, 64u);
  auto deeper = reader->FindPath(path + "/S64");
  EXPECT_EQ(deeper.status(), Status::kDamaged);
  EXPECT_EQ(deeper.error().detail, "storage \"S63\" lies more than 64 storages deep");
  EXPECT_EQ(reader->ListChildren(*deepest).status(), Status::kDamaged);
}

// Storages whose child links lead into one tree: the directory is a graph,
// and a message would render what they hold once for each. The first
// storage looked up keeps its children; every other one is damage.
TEST(NestedDamage, StoragesThatShareATreeAreDamage) {
  cfbtest::Built b = cfbtest::Write({{"__properties_version1.0", cfbtest::Pattern(64), false},
                                     {"A", {}, true},
                                     {"B", {}, true},
                                     {"C", {}, true},
                                     {"x", cfbtest::Pattern(30), false},
                                     {"y", cfbtest::Pattern(30, 1), false}});
  // The root holds A, B, C and the property stream; A holds x and y (x the
  // tree's root, y its right). B's child is x, C's is y: inside A's tree.
  const std::uint32_t props = b.entry_ids[0], a_id = b.entry_ids[1], b_id = b.entry_ids[2],
                      c_id = b.entry_ids[3], x = b.entry_ids[4], y = b.entry_ids[5];
  for (std::uint32_t id : b.entry_ids) {
    b.SetLeft(id, 0xFFFFFFFF);
    b.SetRight(id, 0xFFFFFFFF);
  }
  b.SetChild(0, b_id);
  b.SetLeft(b_id, a_id);
  b.SetRight(b_id, c_id);
  b.SetRight(c_id, props);
  b.SetRight(x, y);
  b.SetChild(a_id, x);
  b.SetChild(b_id, x);
  b.SetChild(c_id, y);
  auto reader = Reader::OpenMemory(b.bytes.data(), b.bytes.size());
  ASSERT_TRUE(reader.ok());
  auto a = reader->FindPath("A/y");
  ASSERT_TRUE(a.ok()) << a.error().Message();
  EXPECT_EQ(a->id, y);
  auto listed = reader->ListChildren(*reader->FindChild("A"));
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->size(), 2u);
  EXPECT_EQ(reader->FindPath("B/x").error().Message(),
            "damaged compound file: storage \"B\": directory tree reaches entry " +
                std::to_string(x) + ", which lies in the tree of storage \"A\"");
  EXPECT_EQ(reader->OpenStreamAtPath("C/y").error().Message(),
            "damaged compound file: storage \"C\": directory tree reaches entry " +
                std::to_string(y) + ", which lies in the tree of storage \"A\"");
  EXPECT_EQ(reader->ListChildren(*reader->FindChild("B")).status(), Status::kDamaged);
  EXPECT_TRUE(cfb::IsSharing(reader->FindPath("B/x").error()));
  EXPECT_FALSE(cfb::IsSharing(cfb::Error{Status::kNotFound, "x: directory tree reaches entry \""}));
  // A still reads; and whichever storage is looked up first keeps the tree.
  EXPECT_TRUE(reader->OpenStreamAtPath("A/x").ok());
  auto fresh = Reader::OpenMemory(b.bytes.data(), b.bytes.size());
  ASSERT_TRUE(fresh.ok());
  EXPECT_TRUE(fresh->OpenStreamAtPath("B/x").ok());
  EXPECT_EQ(fresh->FindPath("A/x").error().Message(),
            "damaged compound file: storage \"A\": directory tree reaches entry " +
                std::to_string(x) + ", which lies in the tree of storage \"B\"");
}

TEST(NestedLookup, ANameIsFoundOnlyInItsOwnStorage) {
  std::vector<std::uint8_t> bytes = RecipientFile();
  auto reader = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.ok());
  auto recipient = reader->FindChild("__recip_version1.0_#00000000");
  ASSERT_TRUE(recipient.ok());
  // The recipient's stream is not the root's, nor the other way round.
  EXPECT_EQ(reader->FindChild("__substg1.0_3005001F").status(), Status::kNotFound);
  EXPECT_EQ(reader->FindChild(*recipient, "__properties_version1.0").status(), Status::kNotFound);
  auto root_name = reader->FindChild("__substg1.0_3001001F");
  auto recipient_name = reader->FindChild(*recipient, "__substg1.0_3001001F");
  ASSERT_TRUE(root_name.ok() && recipient_name.ok());
  EXPECT_NE(root_name->id, recipient_name->id);
  EXPECT_EQ(root_name->size, 20u);
  EXPECT_EQ(recipient_name->size, 31u);
  // Names compare as compound files compare them, at every level.
  EXPECT_TRUE(reader->FindPath("__RECIP_version1.0_#00000000/__SUBSTG1.0_3005001f").ok());
  EXPECT_EQ(reader->FindPath("__recip_version1.0_#00000000/").status(), Status::kNotFound);
  EXPECT_EQ(reader->FindPath("/__properties_version1.0").status(), Status::kNotFound);
  EXPECT_EQ(reader->FindPath("__properties_version1.0/x").status(), Status::kNotAStorage);
}

TEST(NestedLookup, AStreamOfAStorageOpensByItsNameAsItsChildWould) {
  std::vector<std::uint8_t> bytes = RecipientFile();
  auto reader = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.ok());
  auto recipient = reader->FindChild("__recip_version1.0_#00000000");
  ASSERT_TRUE(recipient.ok());
  auto stream = reader->OpenStream(*recipient, "__SUBSTG1.0_3001001f");
  ASSERT_TRUE(stream.ok()) << stream.error().Message();
  EXPECT_EQ(ReadAll(*stream), cfbtest::Pattern(31, 1));
  auto top = reader->OpenStream(reader->Root(), "__substg1.0_3001001F");
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(ReadAll(*top), cfbtest::Pattern(20));
  EXPECT_EQ(reader->OpenStream(*recipient, "__properties_version1.0").status(), Status::kNotFound);
  EXPECT_EQ(reader->OpenStream(reader->Root(), "__recip_version1.0_#00000000").status(),
            Status::kNotAStream);
  auto property = reader->FindChild("__properties_version1.0");
  ASSERT_TRUE(property.ok());
  EXPECT_EQ(reader->OpenStream(*property, "x").status(), Status::kNotAStorage);
}

TEST(NestedLookup, APathOpensFromTheStorageItStartsAt) {
  const std::vector<std::uint8_t> bytes = gsforacle::Write(NestedFile());
  auto reader = Reader::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.ok());
  auto top = reader->FindChild("__attach_version1.0_#00000001");
  ASSERT_TRUE(top.ok());
  auto inner = reader->FindChild(*top, "__substg1.0_3701000D");
  ASSERT_TRUE(inner.ok());
  // The same stream from the root, from the attachment and from the message
  // inside it, each path twice (the last storage found is kept), in turn.
  // The stream of the message two levels below the attachment.
  const std::string below = "__substg1.0_3701000D/__substg1.0_3701000D/__substg1.0_37010102";
  for (int twice = 0; twice < 2; ++twice) {
    for (const auto &[from, path] : std::vector<std::pair<cfb::Child, std::string>>{
             {reader->Root(), "__attach_version1.0_#00000001/" + below},
             {*top, below},
             {*inner, "__SUBSTG1.0_3701000D/__substg1.0_37010102"}}) {
      auto stream = reader->OpenStreamAtPath(from, path);
      ASSERT_TRUE(stream.ok()) << path << ": " << stream.error().Message();
      EXPECT_EQ(ReadAll(*stream), cfbtest::Pattern(5000 + 37 * 3, 4)) << path;
    }
  }
  // One path from two storages in turn: two streams.
  for (int twice = 0; twice < 2; ++twice) {
    auto outer_stream = reader->OpenStreamAtPath(*top, "__substg1.0_3701000D/__substg1.0_37010102");
    auto inner_stream =
        reader->OpenStreamAtPath(*inner, "__substg1.0_3701000D/__substg1.0_37010102");
    ASSERT_TRUE(outer_stream.ok() && inner_stream.ok());
    EXPECT_EQ(ReadAll(*outer_stream), cfbtest::Pattern(5000 + 37 * 2, 3));
    EXPECT_EQ(ReadAll(*inner_stream), cfbtest::Pattern(5000 + 37 * 3, 4));
  }
  // What FindChild would refuse on the way is refused alike.
  EXPECT_EQ(reader->OpenStreamAtPath(*top, "__substg1.0_3701000D/x").status(), Status::kNotFound);
  EXPECT_EQ(reader->OpenStreamAtPath(*top, "__substg1.0_3001001F/x").status(),
            Status::kNotAStorage);
  EXPECT_EQ(reader->OpenStreamAtPath(*top, "__substg1.0_3701000D").status(), Status::kNotAStream);
  EXPECT_EQ(reader->OpenStreamAtPath(*inner, below + "/x").status(), Status::kNotAStorage);
  EXPECT_EQ(reader->OpenStreamAtPath(*inner, "__attach_version1.0_#00000001/x").status(),
            Status::kNotFound);
}

}  // namespace
