// The filter's own file operations over a small hand-written HostFile that
// logs every call it receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/file_ops.h"

namespace msgfilter {
namespace {

// A host file whose routines log their calls as text, answer from fields,
// and write nothing beyond what they are asked for.
struct LogFile {
  // Must stay the first member: AsHost turns a LogFile's address into the HostFile, so the
  // routines are looked up at that same address.
  HostFileRec rec;
  // Not owned. A storage and its child usually share one vector, so a test can check the order of
  // calls across both.
  std::vector<std::string> *log;
  std::string id;
  int32_t read_result = 0;
  uint32_t read_count = 0;  // the count reported
  uint32_t tell_position = 0;
  int32_t tell_result = 0;
  int32_t open_result = 0;
  // Not owned: the test's unique_ptr keeps the child alive while the storage hands it out.
  LogFile *open_child = nullptr;
  // A copy taken during the open call, so a test can examine the request after OpenChild has
  // returned.
  ChildOpenRequest last_request{};
  int32_t last_kind = 0;
  int32_t last_flags = 0;
};

LogFile *Self(HostFile file) { return reinterpret_cast<LogFile *>(file); }
void Log(HostFile file, const std::string &what) {
  Self(file)->log->push_back(Self(file)->id + what);
}

int32_t LogClose(HostFile file) {
  Log(file, ".close");
  return 0;
}
// Fills exactly `size` bytes whatever read_count says. With size 2048 and read_count 5000 it
// writes 2048 bytes and reports 5000, so only the count is false. The count is stored even when
// read_result signals failure.
int32_t LogRead(HostFile file, void *buffer, uint32_t size, uint32_t *count) {
  Log(file, ".read(" + std::to_string(size) + ")");
  std::memset(buffer, 'r', size);
  *count = Self(file)->read_count;
  return Self(file)->read_result;
}
int32_t LogSeek(HostFile file, int32_t mode, uint32_t offset) {
  Log(file, ".seek(" + std::to_string(mode) + "," + std::to_string(offset) + ")");
  return 0;
}
int32_t LogTell(HostFile file, uint32_t *position) {
  Log(file, ".tell");
  // On failure the caller's variable stays as it was, so FileTell cannot take its answer from
  // there.
  if (Self(file)->tell_result == 0) *position = Self(file)->tell_position;
  return Self(file)->tell_result;
}
int32_t LogQuery(HostFile file, int32_t, int32_t) {
  Log(file, ".query");
  return 0;
}
// The first argument is only where the child goes, so the file being asked is found through
// request->parent. The child is stored on success alone.
int32_t LogOpen(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags) {
  LogFile *self = Self(request->parent);
  Log(request->parent, std::string(".open(") + request->name + ")");
  self->last_request = *request;
  self->last_kind = kind;
  self->last_flags = flags;
  if (self->open_result == 0) *child = reinterpret_cast<HostFile>(self->open_child);
  return self->open_result;
}

std::unique_ptr<LogFile> MakeFile(std::vector<std::string> *log, const std::string &id) {
  auto file = std::make_unique<LogFile>();
  // Filled by position, so the order must match HostFileRec. The third routine is null: a call
  // through it would crash the test instead of being logged.
  file->rec = {LogClose, LogRead, nullptr, LogSeek, LogTell, LogQuery, LogOpen};
  file->log = log;
  file->id = id;
  return file;
}

HostFile AsHost(LogFile *file) { return reinterpret_cast<HostFile>(file); }

// Byte i holds (i * 13 + 1) mod 256: 1, 14, 27, and 5 at i = 20. Neighbouring bytes differ and few
// are zero, so a stray write or clearing shows up in a memcmp of the whole block. Pointers in it
// are garbage and must not be followed.
std::unique_ptr<FilterProc> PatternedProc() {
  auto proc = std::make_unique<FilterProc>();
  auto *bytes = reinterpret_cast<uint8_t *>(proc.get());
  for (std::size_t i = 0; i < sizeof(FilterProc); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  return proc;
}

TEST(FileRead, CountIsClampedToTheSizeAsked) {
  struct Case {
    uint32_t reported;
    uint16_t size;
    uint16_t expected;
  };
  // The cut to 16 bits comes before the clamp: 0x10005 is above 2048 but becomes 5, while
  // 0xFFFFFFFF becomes 65535 and is then clamped to 2048.
  const Case cases[] = {
      {5000, 2048, 2048},
      {2049, 2048, 2048},
      {2048, 2048, 2048},
      {100, 2048, 100},
      {0, 2048, 0},
      {9, 8, 8},
      {8, 8, 8},
      {3, 8, 3},
      {0x10005, 2048, 5},  // the low 16 bits of the host's count
      {0xFFFFFFFF, 2048, 2048},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reported);
    std::vector<std::string> log;
    auto file = MakeFile(&log, "c");
    file->read_count = c.reported;
    // A buffer with room to spare: the read must stay inside the first `size`.
    std::vector<uint8_t> buffer(c.size + 64, 0);
    // Differs from every expected count, so a count that was never stored fails the test.
    uint16_t count = 0xBEEF;
    EXPECT_EQ(FileRead(AsHost(file.get()), buffer.data(), c.size, &count), 0);
    EXPECT_EQ(count, c.expected);
    EXPECT_LE(count, c.size);
    EXPECT_EQ(log, std::vector<std::string>{"c.read(" + std::to_string(c.size) + ")"});
  }
}

TEST(FileRead, FailedReadCountsAsNothing) {
  std::vector<std::string> log;
  auto file = MakeFile(&log, "c");
  file->read_result = 1;
  // The host claims a full read along with its failure, so the zero must come from FileRead
  // itself, as must the -1 made from the host's 1.
  file->read_count = 2048;
  uint8_t buffer[2048];
  uint16_t count = 77;
  EXPECT_EQ(FileRead(AsHost(file.get()), buffer, sizeof buffer, &count), -1);
  EXPECT_EQ(count, 0);
}

TEST(FileTell, PositionOrAllOnesOnFailure) {
  std::vector<std::string> log;
  auto file = MakeFile(&log, "c");
  file->tell_position = 1234;
  EXPECT_EQ(FileTell(AsHost(file.get())), 1234u);
  file->tell_result = -5;
  EXPECT_EQ(FileTell(AsHost(file.get())), 0xFFFFFFFFu);
  EXPECT_EQ(log, (std::vector<std::string>{"c.tell", "c.tell"}));
}

TEST(FileSeek, PassesModeBeforeOffset) {
  std::vector<std::string> log;
  auto file = MakeFile(&log, "c");
  // FileSeek takes the offset first, the host routine the mode first; 77 and 0 would show up
  // swapped in the log.
  FileSeek(AsHost(file.get()), 77, VW_SEEK_SET);
  FileSeek(AsHost(file.get()), 0, VW_SEEK_END);
  EXPECT_EQ(log, (std::vector<std::string>{"c.seek(0,77)", "c.seek(2,0)"}));
}

TEST(OpenChild, MeasuresTheChildAndRewindsIt) {
  std::vector<std::string> log;
  auto storage = MakeFile(&log, "s");
  auto child = MakeFile(&log, "c");
  child->tell_position = 4321;
  storage->open_child = child.get();
  auto proc = PatternedProc();
  const auto before = *proc;

  ASSERT_TRUE(OpenChild(proc.get(), AsHost(storage.get()), "__substg1.0_0037001E"));
  // The size is the position told at the end of the child, so the seek to the end must precede the
  // tell. The last seek puts the child back at its first byte for reading.
  EXPECT_EQ(log, (std::vector<std::string>{"s.open(__substg1.0_0037001E)", "c.seek(2,0)", "c.tell",
                                           "c.seek(0,0)"}));
  EXPECT_EQ(storage->last_kind, VW_OPEN_KIND_CHILD);
  EXPECT_EQ(storage->last_flags, VW_OPEN_FLAGS);
  EXPECT_EQ(storage->last_request.parent, AsHost(storage.get()));
  EXPECT_STREQ(storage->last_request.name, "__substg1.0_0037001E");

  EXPECT_EQ(proc->position.child, AsHost(child.get()));
  EXPECT_EQ(proc->position.childOpen, 1u);
  EXPECT_EQ(proc->position.childSize, 4321u);

  // Nothing else in the block changes.
  FilterProc expected = before;
  expected.position.child = proc->position.child;
  expected.position.childOpen = 1;
  expected.position.childSize = 4321;
  EXPECT_EQ(std::memcmp(&expected, proc.get(), sizeof(FilterProc)), 0);
}

TEST(OpenChild, TheRequestHoldsTheNameCutTo255AndZerosToTheEndOfItsField) {
  std::vector<std::string> log;
  auto storage = MakeFile(&log, "s");
  auto child = MakeFile(&log, "c");
  storage->open_child = child.get();
  auto proc = std::make_unique<FilterProc>();
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{20}, std::size_t{254}, std::size_t{255},
        std::size_t{256}, std::size_t{300}}) {
    SCOPED_TRACE(length);
    std::string name(length, 'n');
    for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>('a' + i % 26);
    // Wipes the request of the previous round, so an open that never reached the host could not
    // pass on old contents.
    std::memset(&storage->last_request, 0x5A, sizeof storage->last_request);
    ASSERT_TRUE(OpenChild(proc.get(), AsHost(storage.get()), name.c_str()));
    // A name of 300 characters keeps 255, leaving the last byte of the field for the terminating
    // zero.
    const std::size_t kept = std::min<std::size_t>(length, VW_CHILD_NAME_SIZE - 1);
    std::string expected = name.substr(0, kept);
    expected.resize(VW_CHILD_NAME_SIZE, '\0');
    // Built with an explicit length, so the comparison covers the zeros after the name too, not
    // just the text up to the first one.
    EXPECT_EQ(std::string(storage->last_request.name, VW_CHILD_NAME_SIZE), expected);
    CloseChild(proc.get());
  }
}

TEST(OpenChild, FailedTellStoresAllOnesAsTheSize) {
  std::vector<std::string> log;
  auto storage = MakeFile(&log, "s");
  auto child = MakeFile(&log, "c");
  // Only the measuring fails; the open itself succeeded, so OpenChild still returns true.
  child->tell_result = 1;
  storage->open_child = child.get();
  auto proc = std::make_unique<FilterProc>();
  ASSERT_TRUE(OpenChild(proc.get(), AsHost(storage.get()), "x"));
  EXPECT_EQ(proc->position.childSize, 0xFFFFFFFFu);
}

TEST(OpenChild, FailureChangesNothing) {
  std::vector<std::string> log;
  auto storage = MakeFile(&log, "s");
  auto child = MakeFile(&log, "c");
  storage->open_child = child.get();
  storage->open_result = -1;
  auto proc = PatternedProc();
  const auto before = *proc;
  EXPECT_FALSE(OpenChild(proc.get(), AsHost(storage.get()), "__substg1.0_1000001E"));
  // After a failed open there must be no seek or tell, as there is no child to call them on.
  EXPECT_EQ(log, std::vector<std::string>{"s.open(__substg1.0_1000001E)"});
  EXPECT_EQ(std::memcmp(&before, proc.get(), sizeof(FilterProc)), 0);
}

TEST(CloseChild, ClosesOnceAndForgetsTheChild) {
  std::vector<std::string> log;
  auto storage = MakeFile(&log, "s");
  auto child = MakeFile(&log, "c");
  storage->open_child = child.get();
  auto proc = std::make_unique<FilterProc>();
  ASSERT_TRUE(OpenChild(proc.get(), AsHost(storage.get()), "x"));
  // Drops the open, seek and tell entries, so that the log holds only what CloseChild does.
  log.clear();
  proc->position.bufBase = 4096;
  // OpenChild stored 0 here, the default tell_position; 77 lets the test tell a size that was kept
  // from one that was cleared.
  proc->position.childSize = 77;
  CloseChild(proc.get());
  EXPECT_EQ(log, std::vector<std::string>{"c.close"});
  EXPECT_EQ(proc->position.child, nullptr);
  EXPECT_EQ(proc->position.childOpen, 0u);
  EXPECT_EQ(proc->position.bufBase, 0u);
  EXPECT_EQ(proc->position.childSize, 77u);  // the size of the child last opened stays
}

}  // namespace
}  // namespace msgfilter
