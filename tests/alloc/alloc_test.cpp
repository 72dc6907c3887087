// The filter allocates one block per document, in VwAllocProc, and nothing
// else: the whole open, section start and read of a message, a restored
// position and a second document on the same instance allocate nothing.
//
// The host here allocates nothing either: its streams are built before the
// count starts, its records live in fixed arrays and its output routines
// only count. So every allocation counted comes from the filter.
#include <gtest/gtest.h>
#include <msgfilter/entry.h>
#include <strings.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "counting_malloc.h"
#include "test_host.h"

namespace {

using testhost::PropertyStream;
using testhost::SubstgName;
using testhost::Text;

// Output routines that count calls by number into the Tally that user1 names.
struct Tally {
  // Indexed by the routine's own number with no shift, hence the one slot more than VW_SO_COUNT:
  // OnLabel's number 97 lands in calls[97]. chars() reads the slot VW_SO_CHAR, so the literal 1 in
  // OnChar must stay equal to that constant.
  std::array<std::uint64_t, VW_SO_COUNT + 1> calls{};
  std::uint64_t chars() const { return calls[VW_SO_CHAR]; }
};

// user1 is the address of a Tally, passed to setUser as an integer. The Tally must outlive the
// calls the filter makes with it.
Tally &TallyOf(VwWord user1) { return *reinterpret_cast<Tally *>(user1); }

// The index is not range-checked, so a number passed here must not exceed VW_SO_COUNT.
int32_t Count(VwWord user1, int number) {
  ++TallyOf(user1).calls[static_cast<std::size_t>(number)];
  return 0;
}

int32_t OnChar(uint32_t, VwWord u1, VwWord) { return Count(u1, 1); }
int32_t OnTab(uint32_t, VwWord u1, VwWord) { return Count(u1, 2); }
int32_t OnLayout(const LayoutRecord *, VwWord u1, VwWord) { return Count(u1, 4); }
// Counts by hand rather than through Count because its answer depends on the kind: 1 for
// VW_BREAK_PASS, 0 for the rest.
int32_t OnBreak(uint32_t kind, uint32_t, VwWord u1, VwWord) {
  ++TallyOf(u1).calls[5];
  return kind == VW_BREAK_PASS ? 1 : 0;
}
int32_t OnSectionStart(uint32_t, uint32_t, uint32_t, VwWord u1, VwWord) { return Count(u1, 18); }
int32_t OnDefineBegin(uint32_t, uint32_t, const DefinitionRecord *, VwWord u1, VwWord) {
  return Count(u1, 49);
}
int32_t OnDefineEnd(uint32_t, uint32_t, VwWord u1, VwWord) { return Count(u1, 50); }
int32_t OnSectionFormat(uint32_t, VwWord u1, VwWord) { return Count(u1, 90); }
int32_t OnLabel(uint32_t, VwWord u1, VwWord) { return Count(u1, 97); }
int32_t OnStyle(uint32_t, uint32_t, uint32_t, uint32_t, VwWord u1, VwWord) { return Count(u1, 99); }

template <typename Fn>
std::pair<int16_t, VwRoutine> Routine(int16_t number, Fn fn) {
  // The cast lets functions of different signatures share one table type, and it also ends the
  // compiler's checking: a handler's parameters must match what the filter passes for that number.
  return {number, reinterpret_cast<VwRoutine>(fn)};
}

const std::array<std::pair<int16_t, VwRoutine>, 10> &CountingRoutines() {
  // Built on the first call, which falls while the count is armed. The std::array holds its pairs
  // in place, so building it takes no heap memory; a vector or map here would add to the filter's
  // count.
  static const std::array<std::pair<int16_t, VwRoutine>, 10> routines = {
      Routine(VW_SO_CHAR, &OnChar),
      Routine(VW_SO_TAB, &OnTab),
      Routine(VW_SO_LAYOUT, &OnLayout),
      Routine(VW_SO_BREAK, &OnBreak),
      Routine(VW_SO_SECTION_START, &OnSectionStart),
      Routine(VW_SO_DEFINE_BEGIN, &OnDefineBegin),
      Routine(VW_SO_DEFINE_END, &OnDefineEnd),
      Routine(VW_SO_SECTION_FORMAT, &OnSectionFormat),
      Routine(VW_SO_LABEL, &OnLabel),
      Routine(VW_SO_STYLE, &OnStyle),
  };
  return routines;
}

// A storage whose streams are fixed before the count starts: lookups,
// reads and children need no memory.
class FixedStorage {
 public:
  struct Stream {
    std::string name;
    std::string bytes;
  };

  // Takes over the caller's strings and gives the root and the child slots the same routines. What
  // tells them apart afterwards is isStorage, and owner leads from a bare handle back to this
  // object.
  explicit FixedStorage(std::vector<Stream> streams) : streams_(std::move(streams)) {
    root_.rec = Routines();
    root_.owner = this;
    root_.isStorage = true;
    for (File &child : children_) {
      child.rec = Routines();
      child.owner = this;
    }
  }
  // The files hold pointers to this object, and open children point into streams_; a copy's files
  // would still lead to the original.
  FixedStorage(const FixedStorage &) = delete;
  FixedStorage &operator=(const FixedStorage &) = delete;

  HostFile file() { return &root_.rec; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }
  // Counted from the slots' own flags, so it checks the state separately from the opens and closes
  // totals.
  int openNow() const {
    int n = 0;
    for (const File &child : children_) n += child.open ? 1 : 0;
    return n;
  }

 private:
  struct File {
    // Must stay the first member: the filter holds the address of rec, and Self casts that address
    // straight back to the File around it.
    HostFileRec rec{};
    FixedStorage *owner = nullptr;
    bool isStorage = false;
    bool open = false;
    // Points into the owner's streams_, which does not change after construction, so opening a
    // stream copies nothing.
    const std::string *bytes = nullptr;
    std::uint32_t position = 0;
  };

  static File *Self(HostFile f) { return reinterpret_cast<File *>(f); }
  // Gives null for a null handle, for the root storage and for a child that is not open. Close,
  // read, seek and tell all go through it, so a second close or a read after close is answered
  // with 1.
  static File *Child(HostFile f) {
    File *file = Self(f);
    return file != nullptr && !file->isStorage && file->open ? file : nullptr;
  }

  static HostFileRec Routines() {
    // The lambdas capture nothing, which is what lets them convert to plain function pointers;
    // they find their state through the handle.
    HostFileRec rec{};
    rec.close = [](HostFile f) -> int32_t {
      File *child = Child(f);
      if (child == nullptr) return 1;
      // Clearing the flag is all it takes to free the slot. Open can then give out the same slot,
      // and so the same handle, for another stream.
      child->open = false;
      ++child->owner->closes_;
      return 0;
    };
    rec.read = [](HostFile f, void *buffer, uint32_t size, uint32_t *count) -> int32_t {
      *count = 0;
      File *child = Child(f);
      if (child == nullptr) return 1;
      const auto length = static_cast<std::uint32_t>(child->bytes->size());
      // The comparison keeps the unsigned subtraction from wrapping. With 10 bytes, position 8 and
      // size 4, left is 2, so 2 bytes are copied and the position becomes 10; the next read
      // delivers 0 bytes, still with status 0.
      const std::uint32_t left = child->position < length ? length - child->position : 0;
      const std::uint32_t n = size < left ? size : left;
      std::memcpy(buffer, child->bytes->data() + child->position, n);
      child->position += n;
      *count = n;
      return 0;
    };
    rec.seek = [](HostFile f, int32_t mode, uint32_t offset) -> int32_t {
      File *child = Child(f);
      if (child == nullptr) return 1;
      const auto length = static_cast<std::uint32_t>(child->bytes->size());
      // A position equal to the length is allowed, one beyond it is not, and a seek from the end
      // takes offset 0 alone. A refused seek leaves the position where it was.
      if (mode == VW_SEEK_SET && offset <= length) {
        child->position = offset;
      } else if (mode == VW_SEEK_END && offset == 0) {
        child->position = length;
      } else {
        return 1;
      }
      return 0;
    };
    rec.tell = [](HostFile f, uint32_t *position) -> int32_t {
      File *child = Child(f);
      if (child == nullptr) return 1;
      *position = child->position;
      return 0;
    };
    rec.query = [](HostFile f, int32_t code, int32_t) -> int32_t {
      File *file = Self(f);
      // Answers 0 for the root storage with the accept code; a child or another code gets 1. The
      // second argument is not looked at.
      return file != nullptr && file->isStorage && code == VW_QUERY_CODE_ACCEPT ? 0 : 1;
    };
    rec.open = [](HostFile *out, int32_t kind, ChildOpenRequest *request, int32_t) -> int32_t {
      *out = nullptr;
      if (kind != VW_OPEN_KIND_CHILD || request == nullptr) return 1;
      // The parent comes from the request, not from a handle argument, and must be the root:
      // children have isStorage false, so nothing opens below them. The out handle is already null
      // here, so a refusal leaves no stale one.
      File *parent = Self(request->parent);
      if (parent == nullptr || !parent->isStorage) return 1;
      return parent->owner->Open(request->name, out);
    };
    return rec;
  }

  int32_t Open(const char *name, HostFile *out) {
    for (const Stream &stream : streams_) {
      // The whole name is compared, without regard to case; a '/' in it has no special meaning
      // here.
      if (strcasecmp(stream.name.c_str(), name) != 0) continue;
      // Takes the first free slot and starts it at position 0, whatever the slot's last stream
      // left there.
      for (File &child : children_) {
        if (child.open) continue;
        child.open = true;
        child.bytes = &stream.bytes;
        child.position = 0;
        ++opens_;
        *out = &child.rec;
        return 0;
      }
      // The stream exists but all the child slots are in use, so a fifth open at the same time
      // fails rather than allocating.
      return 1;
    }
    return 1;
  }

  std::vector<Stream> streams_;
  File root_;
  std::array<File, 4> children_;
  int opens_ = 0;
  int closes_ = 0;
};

std::string LongBody() {
  std::string body;
  // One round adds 50 bytes, so the loop ends after 180 rounds with 9000 bytes. The text mixes
  // line ends, tabs and bytes above 0x7F.
  while (body.size() < 9000)
    body += "Figures are final.\r\nSee\tthe attached report \xE9t\xE9.\r\n";
  return Text(body);
}

std::vector<FixedStorage::Stream> Note() {
  const std::string properties = PropertyStream()
                                     .Entry(testhost::kTagImportance, 2)
                                     .Entry(testhost::kTagSensitivity, 3)
                                     .Entry(0x8009101Eu, 16);
  // The parts for 0x8009101E belong together: its stream holds one U32 for each of the two value
  // streams, numbered 0 and 1. Adding a value means changing both.
  return {{testhost::kClassStream, Text("IPM.Note")},
          {testhost::kPropertyStream, properties},
          {SubstgName(0x0E04001E), Text("Ann Smith; Bob Jones")},
          {SubstgName(0x0E03001E), Text("Carol White")},
          {SubstgName(0x0037001E), Text("Quarterly report")},
          {SubstgName(0x800A001E), Text("Follow up")},
          {SubstgName(0x8009101E), testhost::U32(8) + testhost::U32(8)},
          {testhost::ListValueName(0x8009101E, 0), Text("Finance")},
          {testhost::ListValueName(0x8009101E, 1), Text("Reports")},
          {SubstgName(0x1000001E), LongBody()}};
}

std::vector<FixedStorage::Stream> Appointment() {
  const std::string properties = PropertyStream()
                                     .Entry(testhost::kTagAppointmentMarker, 0xFFFFFFFFu)
                                     .Entry(0x8208001Eu, 12)
                                     .Entry(testhost::kTagImportance, 0);
  return {{testhost::kClassStream, Text("IPM.Appointment")},
          {testhost::kPropertyStream, properties},
          {SubstgName(0x0037001E), Text("Planning")},
          {SubstgName(0x8208001E), Text("Room 4")},
          {SubstgName(0x1000001E), Text("Agenda\r\n\tbudget")}};
}

std::vector<FixedStorage::Stream> Contact() {
  // The property stream is there but has no entries added. That is still a document that must
  // open, unlike NoProperties, which has no such stream.
  return {{testhost::kClassStream, Text("IPM.Contact")},
          {testhost::kPropertyStream, PropertyStream()},
          {SubstgName(0x0037001E), Text("Ann Smith")},
          {SubstgName(0x3A17001E), Text("Engineer")},
          {SubstgName(0x3A08001E), Text("+1 555 0100")},
          {SubstgName(0x3A16001E), Text("Example Ltd")},
          {SubstgName(0x3A51001E), Text("https://example.com/")}};
}

// UTF-16LE text from 8-bit text, with its two zero bytes.
std::string Wide(std::string_view text) {
  // Each 8-bit character becomes its low byte and a zero high byte, which is right for codes up to
  // 0xFF. "IP" gives 49 00 50 00 and then the two closing zero bytes, 6 bytes in all.
  std::string units;
  for (const char c : text) {
    units += c;
    units += '\0';
  }
  return units + std::string(2, '\0');
}

// A wide document: its class only as a UTF-16LE stream, its fields and body
// in UTF-16LE, the body over several blocks.
std::vector<FixedStorage::Stream> WideNote() {
  // A round adds 29 characters, so 242 rounds make 7018, and Wide turns them into 14038 bytes.
  std::string body;
  while (body.size() < 7000) body += "Wide text,\tline after line.\r\n";
  return {{"__substg1.0_001A001F", Wide("IPM.Note")},
          {testhost::kPropertyStream, PropertyStream()},
          {SubstgName(0x0E04001F), Wide("Ann Smith")},
          {SubstgName(0x0037001F), Wide("Wide subject")},
          {SubstgName(0x1000001F), Wide(body)}};
}

// No property stream: VwStreamOpen refuses the document.
std::vector<FixedStorage::Stream> NoProperties() {
  return {{testhost::kClassStream, Text("IPM.Note")}};
}

class Allocation : public ::testing::Test {
 protected:
  // Runs before the test body, so whatever getting the library and its routines allocates comes
  // before Arm and is not counted.
  void SetUp() override { rtns_ = testhost::FilterLibrary::Get().Rtns(); }

  // Registration, open, section and read of `storage` on `proc`; returns
  // streamOpen's status.
  int16_t Render(FixedStorage &storage, FilterProc *proc, Tally *tally) {
    VwWord local = 0;
    rtns_.localUp(0, &local, proc);
    for (const auto &[number, routine] : CountingRoutines()) rtns_.setSoRtn(number, routine, proc);
    // Must come before the open: the output routines turn user1 into a Tally reference without
    // checking it.
    rtns_.setUser(reinterpret_cast<VwWord>(tally), 0, proc);
    const int16_t status = rtns_.streamOpen(storage.file(), 0, 0, 0, proc);
    // A refused document gets no section and no read. The caller still owns proc and frees it in
    // either case.
    if (status != VW_STATUS_OK) return status;
    rtns_.streamSection(storage.file(), proc);
    rtns_.streamRead(storage.file(), proc);
    return status;
  }

  FilterRtns rtns_{};
};

TEST_F(Allocation, OneBlockPerDocumentAndNothingOnTheRenderPath) {
  struct Case {
    const char *name;
    std::vector<FixedStorage::Stream> streams;
    bool opens;
  } cases[] = {
      {"note", Note(), true},
      {"appointment", Appointment(), true},
      {"contact", Contact(), true},
      {"wide note", WideNote(), true},
      {"no property stream", NoProperties(), false},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built before Arm so that its own memory stays out of the count. Only the streams are moved
    // out of the case; its name and opens are still used below.
    FixedStorage storage(std::move(c.streams));
    Tally tally;

    alloctest::Arm();
    FilterProc *proc = rtns_.allocProc();
    // The counts add up from Arm on, so each snapshot includes the earlier steps: a render that
    // allocates nothing leaves the 1 of allocProc unchanged.
    const alloctest::Counts afterAlloc = alloctest::Current();
    ASSERT_NE(proc, nullptr);
    const int16_t status = Render(storage, proc, &tally);
    const alloctest::Counts afterRender = alloctest::Current();
    rtns_.freeProc(proc);
    // Counting stops before the expectations below, so nothing they may allocate is charged to the
    // filter.
    const alloctest::Counts afterFree = alloctest::Disarm();

    EXPECT_EQ(afterAlloc.allocations, 1u) << "VwAllocProc makes the document's one allocation";
    EXPECT_EQ(afterRender.allocations, 1u) << "open, section and read allocate nothing";
    EXPECT_EQ(afterRender.frees, 0u);
    EXPECT_EQ(afterFree.allocations, 1u);
    EXPECT_EQ(afterFree.frees, 1u) << "VwFreeProc releases the block";

    EXPECT_EQ(status == VW_STATUS_OK, c.opens);
    if (c.opens) {
      // Guards against an empty pass: a filter that rendered nothing would also allocate nothing.
      EXPECT_GT(tally.chars(), 10u) << "the message was rendered";
      EXPECT_GT(storage.opens(), 3);
    }
    // Checked for the refused document too: a child opened before the refusal must have been
    // closed again.
    EXPECT_EQ(storage.openNow(), 0);
    EXPECT_EQ(storage.opens(), storage.closes());
  }
}

// A position saved and restored, a read from it, and a second document on
// the same instance: still the one block.
TEST_F(Allocation, RestoredPositionsAndASecondDocumentAllocateNothing) {
  FixedStorage note(Note());
  FixedStorage contact(Contact());
  Tally tally;

  alloctest::Arm();
  FilterProc *proc = rtns_.allocProc();
  ASSERT_NE(proc, nullptr);
  VwWord local = 0;
  rtns_.localUp(0, &local, proc);
  for (const auto &[number, routine] : CountingRoutines()) rtns_.setSoRtn(number, routine, proc);
  rtns_.setUser(reinterpret_cast<VwWord>(&tally), 0, proc);
  ASSERT_EQ(rtns_.streamOpen(note.file(), 0, 0, 0, proc), VW_STATUS_OK);
  rtns_.streamSection(note.file(), proc);
  ReadPosition start;
  // Saved after the section start and before the first read, so restoring it goes back to the
  // beginning of the section's text.
  rtns_.getData(&start, proc);
  rtns_.streamRead(note.file(), proc);
  const std::uint64_t once = tally.chars();
  rtns_.setData(&start, proc);
  rtns_.streamRead(note.file(), proc);
  const std::uint64_t twice = tally.chars();
  // Runs on the same proc with no freeProc in between, and keeps adding to the same tally, which
  // is why the total must end above twice.
  const int16_t second = Render(contact, proc, &tally);
  const alloctest::Counts beforeFree = alloctest::Current();
  rtns_.freeProc(proc);
  const alloctest::Counts total = alloctest::Disarm();

  EXPECT_EQ(twice, 2 * once) << "the restored position renders the note again";
  EXPECT_EQ(second, VW_STATUS_OK);
  EXPECT_GT(tally.chars(), twice);
  EXPECT_EQ(beforeFree.allocations, 1u);
  // No free before freeProc shows that the second document reuses the block instead of replacing
  // it.
  EXPECT_EQ(beforeFree.frees, 0u);
  EXPECT_EQ(total.frees, 1u);
}

// The counter itself: an allocation made while armed is seen.
TEST(CountingMalloc, SeesAllocationsWhileArmed) {
  alloctest::Arm();
  void *p = std::malloc(16);
  void *q = std::calloc(2, 8);
  // A realloc counts as one allocation and not as a free, even if the block moves. With the malloc
  // and the calloc that makes 3 allocations, against the 2 explicit frees.
  p = std::realloc(p, 64);
  std::free(p);
  std::free(q);
  const alloctest::Counts counts = alloctest::Disarm();
  EXPECT_EQ(counts.allocations, 3u);
  EXPECT_EQ(counts.frees, 2u);
  // Disarm keeps the totals and just stops the counting, so Current must still show 3 after this
  // pair.
  void *r = std::malloc(8);
  std::free(r);
  EXPECT_EQ(alloctest::Current().allocations, 3u) << "nothing counted once disarmed";
}

}  // namespace
