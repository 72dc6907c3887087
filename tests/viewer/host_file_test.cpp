// The HostFile records, called through their slots as the filter calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

#include "host_file.h"
#include "support.h"

namespace {

using msgview::HostStorage;
using viewertest::TempDir;

// Gives each test a fresh message with a long stream, a short one and a recipient storage, opened
// and made active on the test's thread. A fatal failure in SetUp keeps the test body from running.
class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    msgfixture::MessageBuilder message;
    // 3003 bytes, more than the 2048-byte buffer of the read test, with a distinct tail so that a
    // lost or repeated piece shows.
    body_ = std::string(3000, 'b') + "end";
    message.AddStream("__substg1.0_1000001E", body_).AddStream("small", "abc");
    message.AddRecipient({"Ann", "ann@example.com", 1});
    msgview::Error error;
    storage_ = msgview::OpenGsfStorage(dir_.Write("m.msg", message), &error);
    ASSERT_NE(storage_, nullptr) << error;
    host_ = std::make_unique<HostStorage>(*storage_);
    active_.emplace(*host_);  // as the session does around each call into the filter
  }

  // Opens through the storage's own slot, as the filter does.
  int32_t Open(const char *name, HostFile *child, int32_t kind = VW_OPEN_KIND_CHILD) {
    ChildOpenRequest request{};
    request.parent = host_->file();
    // The request is zeroed and the copy stops one byte short, so the name stays terminated even
    // when it is cut.
    std::strncpy(request.name, name, sizeof request.name - 1);
    *child = reinterpret_cast<HostFile>(0x1);  // must be overwritten
    return host_->file()->open(child, kind, &request, VW_OPEN_FLAGS);
  }

  // Members are destroyed from the bottom up, so the order matters: active_ refers to *host_,
  // which refers to *storage_, which was opened from a file in dir_.
  TempDir dir_;
  std::string body_;
  std::unique_ptr<msgview::Storage> storage_;
  std::unique_ptr<HostStorage> host_;
  std::optional<HostStorage::Active> active_;
};

TEST_F(HostFileTest, OpensReadsMeasuresAndClosesAChild) {
  HostFile child = nullptr;
  // The letter case differs from the stored name on purpose: the lookup must ignore it.
  ASSERT_EQ(Open("__SUBSTG1.0_1000001e", &child), 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(host_->openChildren(), 1u);

  // The filter's measurement: to the end, tell, back to the start.
  uint32_t position = 0;
  EXPECT_EQ(child->seek(child, VW_SEEK_END, 0), 0);
  EXPECT_EQ(child->tell(child, &position), 0);
  EXPECT_EQ(position, body_.size());
  EXPECT_EQ(child->seek(child, VW_SEEK_SET, 0), 0);
  EXPECT_EQ(child->tell(child, &position), 0);
  EXPECT_EQ(position, 0u);

  std::string got;
  char buffer[2048];
  uint32_t count = 0;
  // The end is a successful read with a count of zero, not an error: 2048 bytes, then 955, then 0.
  do {
    ASSERT_EQ(child->read(child, buffer, sizeof buffer, &count), 0);
    ASSERT_LE(count, sizeof buffer);
    got.append(buffer, count);
  } while (count > 0);
  EXPECT_EQ(got, body_);

  // The b's end at offset 3000, so five bytes from 2998 are two b's and the tail.
  EXPECT_EQ(child->seek(child, VW_SEEK_SET, 2998), 0);
  ASSERT_EQ(child->read(child, buffer, 5, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "bbend");
  EXPECT_NE(child->seek(child, VW_SEEK_SET, 5000), 0) << "beyond the end";

  EXPECT_EQ(child->close(child), 0);
  EXPECT_EQ(host_->openChildren(), 0u);
  // Every record has the same routines; the closed child is not touched.
  EXPECT_NE(host_->file()->close(child), 0)
      << "a second close of the same child is refused, not followed";
}

TEST_F(HostFileTest, RefusesWhatIsNotAChildStream) {
  HostFile child = nullptr;
  EXPECT_NE(Open("missing", &child), 0);
  // Open presets the handle to 0x1, so a null here proves that the refusing slot wrote it.
  EXPECT_EQ(child, nullptr);
  EXPECT_NE(Open("__recip_version1.0_#00000000", &child), 0) << "a storage";
  EXPECT_EQ(child, nullptr);
  EXPECT_NE(Open("small", &child, 12), 0) << "only kind 11 opens children";
  EXPECT_EQ(child, nullptr);

  ChildOpenRequest request{};
  request.parent = host_->file();
  std::memset(request.name, 'a', sizeof request.name);  // no terminating zero
  EXPECT_NE(host_->file()->open(&child, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS), 0);
  // The name is valid again, so only the null parent can cause this refusal.
  request.parent = nullptr;
  std::strcpy(request.name, "small");
  EXPECT_NE(host_->file()->open(&child, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS), 0);
  EXPECT_EQ(host_->openChildren(), 0u);
  // No refused request may count as opened, not even for a moment; this total, unlike
  // openChildren, does not fall when a child closes.
  EXPECT_EQ(host_->childrenOpened(), 0u);
}

TEST_F(HostFileTest, StorageAcceptsQueryFourAndIsNeverAStream) {
  HostFile storage = host_->file();
  EXPECT_EQ(storage->query(storage, VW_QUERY_CODE_ACCEPT, 0), 0);
  EXPECT_NE(storage->query(storage, 3, 0), 0);
  // Starts nonzero so the check below proves that a refused read clears the count.
  uint32_t count = 7;
  char byte;
  EXPECT_NE(storage->read(storage, &byte, 1, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(storage->close(storage), 0) << "the storage is the host's to close";
  uint32_t position = 0;
  EXPECT_NE(storage->tell(storage, &position), 0);
}

// Only the active storage's records are followed: those of another message,
// and every record on a thread where no storage is active, are refused.
TEST_F(HostFileTest, AcceptsTheHandlesOfTheActiveStorageOnly) {
  HostFile child = nullptr;
  ASSERT_EQ(Open("small", &child), 0);

  // A second host over the same storage object: what is refused below depends on which host is
  // active, not on the data behind it.
  HostStorage other(*storage_);
  HostFile otherChild = nullptr;
  {
    // Replaces the fixture's active host for this block; when the block ends the earlier one is
    // active again, as the tell after it shows.
    HostStorage::Active active(other);
    ChildOpenRequest request{};
    request.parent = other.file();
    std::strcpy(request.name, "small");
    ASSERT_EQ(other.file()->open(&otherChild, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS), 0);
    uint32_t position = 7;
    // A refused tell leaves the position as it was, so the 7 must survive.
    EXPECT_NE(child->tell(child, &position), 0) << "a child of the storage that is not active";
    EXPECT_EQ(position, 7u);
    // The active host's own slot is called here, but with the other host's record as parent, and
    // that must be refused as well.
    request.parent = host_->file();
    HostFile refused = nullptr;
    EXPECT_NE(other.file()->open(&refused, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS), 0);
    EXPECT_EQ(refused, nullptr);
  }
  // Back to this fixture's storage.
  uint32_t position = 7;
  EXPECT_EQ(child->tell(child, &position), 0);
  EXPECT_EQ(position, 0u);
  EXPECT_NE(otherChild->tell(otherChild, &position), 0);
  // Goes through a valid child's slot, so the refusal comes from the handle passed in. The count
  // of 1 below shows that otherChild was not closed by it.
  EXPECT_NE(child->close(otherChild), 0);
  EXPECT_EQ(other.openChildren(), 1u);

  // Being active belongs to a thread, so handles that work on the test's thread are refused here.
  // The join comes before the checks below, which show that the refused close left the child open
  // and usable.
  std::thread([&] {
    uint32_t at = 7;
    EXPECT_NE(child->tell(child, &at), 0) << "no storage is active on this thread";
    EXPECT_NE(child->close(child), 0);
    EXPECT_EQ(at, 7u);
  }).join();
  EXPECT_EQ(host_->openChildren(), 1u);
  EXPECT_EQ(child->close(child), 0);
}

TEST_F(HostFileTest, ChildrenLeftOpenAreReleasedWithTheStorage) {
  HostFile a = nullptr;
  HostFile b = nullptr;
  ASSERT_EQ(Open("small", &a), 0);
  ASSERT_EQ(Open("small", &b), 0);
  // Opening the same name twice gives two independent records.
  EXPECT_NE(a, b);
  EXPECT_EQ(host_->openChildren(), 2u);
  host_.reset();  // leak checks of the sanitizer builds see the rest
}

}  // namespace

namespace {

// A name with '/' is a path to a stream below the top level, in either
// backend; a malformed path is refused like a missing stream.
class HostFilePathTest : public ::testing::TestWithParam<msgview::StorageKind> {};

// Runs against both backends, so they have to agree on which paths open and which are refused.
TEST_P(HostFilePathTest, OpensANestedStreamByItsPath) {
  viewertest::TempDir dir;
  msgfixture::MessageBuilder message;
  message.AddStream("small", "abc").AddRecipient({"Ann", "ann@example.com", 1});
  msgview::Error error;
  auto storage = msgview::OpenStorage(GetParam(), dir.Write("m.msg", message), &error);
  ASSERT_NE(storage, nullptr) << error;
  HostStorage host(*storage);
  HostStorage::Active active(host);
  auto open = [&](const char *name, HostFile *child) {
    ChildOpenRequest request{};
    request.parent = host.file();
    std::strncpy(request.name, name, sizeof request.name - 1);
    return host.file()->open(child, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS);
  };
  HostFile child = nullptr;
  ASSERT_EQ(open("__recip_version1.0_#00000000/__substg1.0_3001001E", &child), 0);
  char buffer[16];
  uint32_t count = 0;
  ASSERT_EQ(child->read(child, buffer, sizeof buffer, &count), 0);
  // The stored string includes its terminating zero, so four bytes come back.
  EXPECT_EQ(std::string(buffer, count), std::string("Ann") + '\0');
  EXPECT_EQ(child->close(child), 0);
  // Covers empty components at either end and in the middle, "." and ".." components, and a stream
  // used as if it were a storage. The handle still holds an earlier value on the first round, so
  // null shows it was overwritten.
  for (const char *bad : {"__recip_version1.0_#00000000/", "/small", "./small", "../small",
                          "__recip_version1.0_#00000000//__substg1.0_3001001E",
                          "__recip_version1.0_#00000000/./__substg1.0_3001001E", "small/x"}) {
    EXPECT_NE(open(bad, &child), 0) << bad;
    EXPECT_EQ(child, nullptr) << bad;
  }
  EXPECT_EQ(host.openChildren(), 0u);
  // Of the eight opens only the first succeeded. The bad paths must not be reported as damage to
  // the file either.
  EXPECT_EQ(host.childrenOpened(), 1u);
  EXPECT_EQ(host.damage(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, HostFilePathTest,
                         ::testing::Values(msgview::StorageKind::kCfb, msgview::StorageKind::kGsf));

}  // namespace
