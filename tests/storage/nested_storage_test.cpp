// Sub-storages through the host's storage interface, in both backends: the
// same children in the same order, the same streams by name and by path, and
// the same refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../viewer/support.h"
#include "msgfixture/builder.h"
#include "msgview/storage.h"

namespace {

using msgview::EntryKind;
using msgview::Storage;
using msgview::StorageEntry;
using msgview::Stream;

// Reads from the stream's present position, not from its start, and leaves it at the end, so a
// second call gives "" unless Seek comes between. A failed Read ends the loop just as the end
// does: a failure shows here as a string that is too short.
std::string ReadAll(Stream &stream) {
  std::string out;
  char buffer[512];
  std::size_t count = 0;
  while (stream.Read(buffer, sizeof buffer, &count) && count != 0) out.append(buffer, count);
  return out;
}

// Runs each TEST_P once per backend. SetUp builds the same message for both, so one set of
// expected names and bytes must hold for either reader.
class NestedStorage : public ::testing::TestWithParam<msgview::StorageKind> {
 protected:
  void SetUp() override {
    msgfixture::MessageBuilder message;
    message.SetClass("IPM.Note").AddString(msgfixture::kSubject, "Hi");
    message.AddRecipient({"Ann Smith", "ann@example.com", 1});
    message.AddRecipient({"Bob Jones", "bob@example.com", 2});
    msgview::Error error;
    storage_ = msgview::OpenStorage(GetParam(), dir_.Write("m.msg", message), &error);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests may use storage_
    // without a null check.
    ASSERT_NE(storage_, nullptr) << error;
  }

  // Declared before storage_, because members are destroyed in reverse order: the storage goes
  // first, while its directory object still exists.
  viewertest::TempDir dir_;
  std::unique_ptr<Storage> storage_;
};

TEST_P(NestedStorage, ListsChildrenInNameOrderWithTheirKinds) {
  std::vector<StorageEntry> top;
  msgview::Error error;
  ASSERT_TRUE(storage_->ListChildren(&top, &error)) << error;
  // Compound-file order puts the shorter name first and compares characters only between names of
  // equal length. So the 20-character __substg1.0_ names come before __properties_version1.0 with
  // 23, and the __recip_ names with 28 come last. Plain alphabetical order would put __properties
  // first.
  const std::vector<StorageEntry> expected = {
      {"__substg1.0_001A001E", EntryKind::kStream},
      {"__substg1.0_0037001E", EntryKind::kStream},
      {"__properties_version1.0", EntryKind::kStream},
      {"__recip_version1.0_#00000000", EntryKind::kStorage},
      {"__recip_version1.0_#00000001", EntryKind::kStorage},
  };
  EXPECT_EQ(top, expected);

  // Asked for in another case than the name is stored in, since storages, like streams, are found
  // without regard to case.
  std::unique_ptr<Storage> bob = storage_->OpenStorage("__RECIP_version1.0_#00000001", &error);
  ASSERT_NE(bob, nullptr) << error;
  std::vector<StorageEntry> inside;
  ASSERT_TRUE(bob->ListChildren(&inside, &error));
  ASSERT_FALSE(inside.empty());
  for (const StorageEntry &entry : inside) EXPECT_EQ(entry.kind, EntryKind::kStream) << entry.name;
  EXPECT_NE(std::find(inside.begin(), inside.end(),
                      StorageEntry{"__substg1.0_3001001E", EntryKind::kStream}),
            inside.end());
}

TEST_P(NestedStorage, OpensStreamsBelowTheTopByNameAndByPath) {
  msgview::Error error;
  std::unique_ptr<Storage> ann = storage_->OpenStorage("__recip_version1.0_#00000000", &error);
  ASSERT_NE(ann, nullptr);
  std::unique_ptr<Stream> name = ann->OpenStream("__substg1.0_3001001e", &error);
  ASSERT_NE(name, nullptr);
  // The fixture's strings are stored with their terminating NUL, so the nine letters of "Ann
  // Smith" read back as ten bytes.
  EXPECT_EQ(ReadAll(*name), std::string("Ann Smith") + '\0');
  ann.reset();
  EXPECT_EQ(ReadAll(*name), "") << "at its end, and still alive without its storage";
  // The read before this one was at the end and could succeed without touching any data. Going
  // back to the start makes the stream deliver its bytes again with its storage object gone.
  ASSERT_TRUE(name->Seek(0));
  EXPECT_EQ(ReadAll(*name), std::string("Ann Smith") + '\0');

  std::unique_ptr<Stream> path =
      storage_->OpenStreamAtPath("__recip_version1.0_#00000001/__substg1.0_3003001E", &error);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(ReadAll(*path), std::string("bob@example.com") + '\0');
  EXPECT_NE(storage_->OpenStreamAtPath("__substg1.0_0037001E", &error), nullptr)
      << "a path of one name is a top-level stream";
  EXPECT_EQ(error.kind, msgview::ErrorKind::kNone);
}

// A reader may keep what one open found for the next (the storage of the
// last path, a stream's sectors): opens in turn between storages, and the
// same stream open twice at once, each read on its own.
TEST_P(NestedStorage, OpensStreamsOfStoragesInTurnAndTheSameStreamTwice) {
  const std::string ann = "__recip_version1.0_#00000000/";
  const std::string bob = "__recip_version1.0_#00000001/";
  const struct {
    std::string path;
    std::string bytes;
  } opens[] = {
      {ann + "__substg1.0_3001001E", std::string("Ann Smith") + '\0'},
      {bob + "__substg1.0_3001001E", std::string("Bob Jones") + '\0'},
      {bob + "__substg1.0_3003001E", std::string("bob@example.com") + '\0'},
      {"__substg1.0_0037001E", std::string("Hi") + '\0'},
      {ann + "__substg1.0_3003001E", std::string("ann@example.com") + '\0'},
      {ann + "__substg1.0_3001001E", std::string("Ann Smith") + '\0'},
  };
  msgview::Error error;
  // The second round starts right after the two refused opens below, so it also shows that a
  // refusal leaves nothing behind that spoils later opens.
  for (int round = 0; round < 2; ++round) {
    for (const auto &open : opens) {
      std::unique_ptr<Stream> stream = storage_->OpenStreamAtPath(open.path, &error);
      ASSERT_NE(stream, nullptr) << open.path;
      EXPECT_EQ(ReadAll(*stream), open.bytes) << open.path;
    }
    EXPECT_EQ(storage_->OpenStreamAtPath(ann + "__substg1.0_3001001E/x", &error), nullptr)
        << "a stream is no storage, after its storage was found";
    EXPECT_EQ(storage_->OpenStreamAtPath(ann + "nothing", &error), nullptr);
  }
  std::unique_ptr<Stream> first = storage_->OpenStreamAtPath(bob + "__substg1.0_3003001E", &error);
  std::unique_ptr<Stream> second = storage_->OpenStreamAtPath(bob + "__substg1.0_3003001E", &error);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  char four[4];
  std::size_t count = 0;
  // The two streams must keep separate positions. The first stops after 4 of its 16 bytes, the
  // second then reads all 16, and the first goes on at byte 4 with "example.com" and the NUL. With
  // a shared position the second would begin at "example.com".
  ASSERT_TRUE(first->Read(four, sizeof four, &count));
  EXPECT_EQ(std::string(four, count), "bob@");
  EXPECT_EQ(ReadAll(*second), std::string("bob@example.com") + '\0');
  EXPECT_EQ(ReadAll(*first), std::string("example.com") + '\0');
  EXPECT_EQ(error.kind, msgview::ErrorKind::kNone);
}

TEST_P(NestedStorage, RefusesWhatIsNotThereAndMalformedPaths) {
  msgview::Error error;
  EXPECT_EQ(storage_->OpenStorage("__substg1.0_0037001E", &error), nullptr) << "a stream";
  EXPECT_EQ(storage_->OpenStream("__recip_version1.0_#00000000", &error), nullptr) << "a storage";
  EXPECT_EQ(storage_->OpenStorage("__recip_version1.0_#00000002", &error), nullptr);
  EXPECT_EQ(storage_->OpenStream("__substg1.0_3001001E", &error), nullptr)
      << "a recipient's stream is not the message's";
  // The first five paths hold an empty, "." or ".." component, which SplitStoragePath refuses too.
  // The last two are well formed and fail on lookup: one goes through a stream as if it were a
  // storage, the other names a child that is not there.
  for (const char *path : {"__recip_version1.0_#00000000/", "/__substg1.0_0037001E",
                           "__recip_version1.0_#00000000//__substg1.0_3001001E",
                           "./__substg1.0_0037001E", "__recip_version1.0_#00000000/../x",
                           "__substg1.0_0037001E/x", "__recip_version1.0_#00000000/nothing"}) {
    EXPECT_EQ(storage_->OpenStreamAtPath(path, &error), nullptr) << path;
  }
  EXPECT_EQ(error.kind, msgview::ErrorKind::kNone) << "none of it is damage";
}

// Names beyond ASCII: each child opens by the very name ListChildren gives
// it, and by any name that compares the same (UTF-16 units after simple
// upper-casing; a byte that is not UTF-8 a Latin-1 character), and by no
// other.
TEST_P(NestedStorage, OpensChildrenByTheNamesTheyAreListedByAndAsNamesCompare) {
  // The literals are split before "e" and "E" because a hex escape takes in every hex digit that
  // follows: "\x9Fe" would be one escape. "\x9CSSE" needs no split, as S is no hex digit.
  const struct {
    const char *stored;
    const char *asked;
    bool found;
  } rows[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       true},  // Grüße
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "GR\xC3\x9C\xC3\x9F"
       "E",
       true},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "GR\xC3\x9CSSE", false},          // ß is no SS here
      {"caf\xC3\xA9", "CAF\xE9", true},  // é as a Latin-1 byte
      {"\xCE\x94\xCE\xAD\xCE\xBB\xCF\x84\xCE\xB1", "\xCE\x94\xCE\x88\xCE\x9B\xCE\xA4\xCE\x91",
       true},
      {"\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE",
       "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
      {"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80 SMILE", true},
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", true},  // fullwidth a, A
      {"\xEF\xBD\x81", "a", false},
  };
  msgfixture::MessageBuilder message;
  message.SetClass("IPM.Note");
  // Each stream holds its own stored name as its bytes, so the content tells which entry was
  // opened, whatever spelling was asked for. Names that stand in several rows are added with the
  // same bytes each time.
  for (const auto &row : rows) message.AddStream(row.stored, row.stored);
  msgview::Error error;
  std::unique_ptr<Storage> storage =
      msgview::OpenStorage(GetParam(), dir_.Write("names.msg", message), &error);
  ASSERT_NE(storage, nullptr) << error;

  std::vector<StorageEntry> listed;
  ASSERT_TRUE(storage->ListChildren(&listed, &error)) << error;
  for (const auto &row : rows) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), StorageEntry{row.stored, EntryKind::kStream}),
              listed.end())
        << row.stored << " is listed by its name in UTF-8";
  }
  for (const StorageEntry &entry : listed) {
    std::unique_ptr<Stream> stream = storage->OpenStream(entry.name, &error);
    ASSERT_NE(stream, nullptr) << entry.name << ": " << error;
    // With 0 as its start, rfind can match only at the front, so this tests for the prefix "__"
    // without searching the rest of the name.
    if (entry.name.rfind("__", 0) != 0) {
      EXPECT_EQ(ReadAll(*stream), entry.name) << "the message's own streams aside";
    }
  }
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.stored) + " asked as " + row.asked);
    std::unique_ptr<Stream> stream = storage->OpenStream(row.asked, &error);
    // Checked before the result, and for the rows that find nothing as well: a name that matches
    // no child must not be reported as damage.
    EXPECT_EQ(error.kind, msgview::ErrorKind::kNone);
    ASSERT_EQ(stream != nullptr, row.found);
    if (stream != nullptr) {
      EXPECT_EQ(ReadAll(*stream), row.stored);
    }
  }
}

// The last argument names the instances, so a failure shows "cfb" or "gsf" in the test name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, NestedStorage,
                         ::testing::Values(msgview::StorageKind::kCfb, msgview::StorageKind::kGsf),
                         [](const auto &info) {
                           return info.param == msgview::StorageKind::kCfb ? "cfb" : "gsf";
                         });

TEST(StoragePath, SplitsOnSlashesAndRefusesEmptyDotAndDotDot) {
  std::vector<std::string_view> names;
  // The dot in "b.c" is allowed, since a component is refused only when it is empty or is "." or
  // ".." as a whole. The views are compared while the literal they were split from still exists.
  ASSERT_TRUE(msgview::SplitStoragePath("a/b.c/d", &names));
  EXPECT_EQ(names, (std::vector<std::string_view>{"a", "b.c", "d"}));
  for (const char *bad : {"", "/", "a/", "/a", "a//b", ".", "..", "a/./b", "a/.."}) {
    EXPECT_FALSE(msgview::SplitStoragePath(bad, &names)) << bad;
  }
}

}  // namespace
