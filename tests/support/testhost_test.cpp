// The in-memory host itself: the file routines as the filter calls them, the
// faults it injects and the breaches it reports. The rendering tests rely on
// these, so they must hold on their own.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>

#include "test_host.h"

namespace testhost {
namespace {

// Opens a child by name through the storage's own open routine. A nonzero result gives null
// whatever the routine left in child, and the raw result goes to status when the caller passes
// one.
HostFile OpenNamed(MemStorage &storage, const char *name, int32_t *status = nullptr) {
  ChildOpenRequest request{};
  request.parent = storage.file();
  // strncpy adds no terminator when the name fills the limit. The zeroed request supplies it, and
  // a longer name is cut without notice.
  std::strncpy(request.name, name, sizeof request.name - 1);
  HostFile child = nullptr;
  const int32_t result = storage.file()->open(&child, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS);
  if (status != nullptr) *status = result;
  return result == 0 ? child : nullptr;
}

uint32_t ReadInto(HostFile f, char *buffer, uint32_t size, int32_t *status = nullptr) {
  // The preset tells a count the routine wrote from one it left alone. It is also returned after a
  // failed read, so a test for failure must look at status, not at the count.
  uint32_t count = 0xDEAD;
  const int32_t result = f->read(f, buffer, size, &count);
  if (status != nullptr) *status = result;
  return count;
}

TEST(MemStorage, OpensReadsSeeksAndTellsByName) {
  MemStorage storage;
  storage.Put("Stream", "abcdef");
  HostFile f = OpenNamed(storage, "STREAM");  // names compare without case
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(ReadInto(f, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // Four of the six bytes are gone, so a request for four delivers the last two. The next delivers
  // zero, which is how the end of a stream shows.
  EXPECT_EQ(ReadInto(f, buffer, 4), 2u);
  EXPECT_EQ(ReadInto(f, buffer, 4), 0u);
  f->seek(f, VW_SEEK_END, 0);
  uint32_t position = 0;
  EXPECT_EQ(f->tell(f, &position), 0);
  EXPECT_EQ(position, 6u);
  f->seek(f, VW_SEEK_SET, 1);
  EXPECT_EQ(ReadInto(f, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  f->close(f);

  // Each read event pairs the size asked with the count delivered, so the read at the end appears
  // as 4, 0. The comparison covers order as well as content.
  EXPECT_EQ(storage.events(),
            (std::vector<HostEvent>{
                OpenEvent("STREAM"), ReadEvent("STREAM", 4, 4), ReadEvent("STREAM", 4, 2),
                ReadEvent("STREAM", 4, 0), SeekEvent("STREAM", 2, 0), TellEvent("STREAM"),
                SeekEvent("STREAM", 0, 1), ReadEvent("STREAM", 2, 2), CloseEvent("STREAM")}));
  EXPECT_EQ(storage.opens("stream"), 1);
  EXPECT_EQ(storage.closes("Stream"), 1);
  EXPECT_TRUE(storage.violations().empty());
  EXPECT_TRUE(storage.unclosedChildren().empty());
}

TEST(MemStorage, ReportsEveryBreachOfTheHandleContract) {
  MemStorage storage;
  // Without this call each breach below would fail the test at once, as the next test shows.
  storage.ExpectBreaches();
  storage.Put("a", "x");
  storage.Put("b", "y");
  HostFile s = storage.file();
  char buffer[4];
  uint32_t value = 0;
  // The storage handle itself takes no read, seek, tell or close, so these four calls are the
  // first four breaches.
  ReadInto(s, buffer, 1);
  s->seek(s, VW_SEEK_SET, 0);
  s->tell(s, &value);
  s->close(s);
  HostFile a = OpenNamed(storage, "a");
  HostFile b = OpenNamed(storage, "b");  // while "a" is open
  a->query(a, VW_QUERY_CODE_ACCEPT, 0);
  a->close(a);
  a->close(a);  // twice
  ReadInto(a, buffer, 1);
  // Four calls on the storage, the second open while "a" is open, the query on a child, the second
  // close and the read after close make eight.
  EXPECT_EQ(storage.violations().size(), 8u) << ::testing::PrintToString(storage.violations());
  // Opening "b" was a breach but still succeeded, so it counts as open until its own close.
  EXPECT_EQ(storage.unclosedChildren(), std::vector<std::string>{"b"});
  b->close(b);
  // The repeated close is reported but not added to the count.
  EXPECT_EQ(storage.closes("a"), 1);
}

TEST(MemStorage, ABreachFailsTheTestAsItHappens) {
  // The macro passes only if the block raises exactly one nonfatal failure containing this text.
  // The storage lives inside the block, so whatever its destruction reports is caught by the same
  // check.
  EXPECT_NONFATAL_FAILURE(
      {
        MemStorage storage;
        HostFile s = storage.file();
        s->close(s);
      },
      "close called on the storage");
}

TEST(MemStorage, InjectsOpenAndQueryFaults) {
  MemStorage storage;
  storage.Put("a", "x");
  storage.Put("b", "y");
  storage.faults().refuseQuery = true;
  storage.faults().failOpenNames = {"A"};
  // Call numbers start at 1 and include failed opens: "a" is call 1, refused by name, "b" is call
  // 2 and succeeds, and "b" again is call 3 and fails.
  storage.faults().failOpenCalls = {3};
  HostFile s = storage.file();
  EXPECT_NE(s->query(s, VW_QUERY_CODE_ACCEPT, 0), 0);
  int32_t status = 0;
  EXPECT_EQ(OpenNamed(storage, "a", &status), nullptr);
  EXPECT_NE(status, 0);
  HostFile b = OpenNamed(storage, "b");
  ASSERT_NE(b, nullptr);
  b->close(b);
  EXPECT_EQ(OpenNamed(storage, "b"), nullptr);  // the third open call
  EXPECT_EQ(OpenNamed(storage, "missing"), nullptr);
  // Only successful opens are counted, so the refused second try leaves this at 1.
  EXPECT_EQ(storage.opens("b"), 1);
  // An injected failure is the host's doing and must not show up as a breach by the caller.
  EXPECT_TRUE(storage.violations().empty());
}

TEST(MemStorage, InjectsReadAndTellFaults) {
  MemStorage storage;
  storage.Put("a", "0123456789");
  storage.Put("b", "0123456789");
  Faults &faults = storage.faults();
  faults.shortReadName = "a";
  // Each scripted number limits one read, in order. The 0 is an empty read in mid-stream, not the
  // end: the next read still delivers a byte.
  faults.readScript = {3, 0, 1};
  faults.shortReadMax = 2;
  faults.failReadCalls = {6};
  faults.failTellNames = {"b"};
  char buffer[16];
  HostFile a = OpenNamed(storage, "a");
  EXPECT_EQ(ReadInto(a, buffer, 8), 3u);
  EXPECT_EQ(ReadInto(a, buffer, 8), 0u);
  EXPECT_EQ(ReadInto(a, buffer, 8), 1u);
  EXPECT_EQ(ReadInto(a, buffer, 8), 2u);  // after the script: shortReadMax
  // The limit of 2 is a ceiling; a request for 1 still gets 1.
  EXPECT_EQ(ReadInto(a, buffer, 1), 1u);
  int32_t status = 0;
  ReadInto(a, buffer, 8, &status);  // read call 6 fails
  EXPECT_NE(status, 0);
  a->close(a);
  HostFile b = OpenNamed(storage, "b");
  // This is read call 7, past the failing call 6, and "b" does not match shortReadName, so all
  // eight bytes arrive.
  EXPECT_EQ(ReadInto(b, buffer, 8), 8u);  // short reads only for "a"
  uint32_t position = 0;
  EXPECT_NE(b->tell(b, &position), 0);
  b->close(b);

  // Replacing the whole set drops the name, script and failing calls at once, so the next part
  // sees a single fault.
  storage.faults() = Faults{};
  storage.faults().overReportCount = 5000;
  HostFile c = OpenNamed(storage, "a");
  // The filler makes a write past the four requested bytes visible: the fifth must still be '#',
  // although the reported count is 5000.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ReadInto(c, buffer, 4), 5000u);
  EXPECT_EQ(std::string(buffer, 5), "0123#");  // delivers only what was asked
  c->close(c);
}

TEST(MemStorage, OpensNestedStreamsByPathFromTheRoot) {
  constexpr char kAttached[] = "__attach_version1.0_#00000000/__substg1.0_37010102";
  MemStorage storage;
  storage.Put(kAttached, "abc");
  storage.Put("__attach_version1.0_#00000000/__substg1.0_3701000D/__substg1.0_0037001E", "Hi");
  storage.PutStorage("__recip_version1.0_#00000000");
  EXPECT_TRUE(storage.Has("__ATTACH_version1.0_#00000000/__substg1.0_37010102"));
  EXPECT_TRUE(storage.Has("__recip_version1.0_#00000000"));
  // A nested stream is not found by its last name alone; the lookup starts at the root.
  EXPECT_FALSE(storage.Has("__substg1.0_37010102"));

  HostFile f = OpenNamed(storage, "__attach_version1.0_#00000000/__SUBSTG1.0_37010102");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(ReadInto(f, buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  f->close(f);
  HostFile g =
      OpenNamed(storage, "__attach_version1.0_#00000000/__substg1.0_3701000D/__substg1.0_0037001E");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ReadInto(g, buffer, 8), 2u);
  g->close(g);
  EXPECT_EQ(storage.opens(kAttached), 1);
  EXPECT_EQ(storage.closes(kAttached), 1);

  // Paths that name nothing, or a storage, open with a nonzero result and
  // break no rule of the contract.
  for (const char *path :
       {"", "/__attach_version1.0_#00000000/__substg1.0_37010102",
        "__attach_version1.0_#00000000//__substg1.0_37010102",
        "__attach_version1.0_#00000000/./__substg1.0_37010102",
        "__attach_version1.0_#00000000/../__attach_version1.0_#00000000/__substg1.0_37010102",
        "__attach_version1.0_#00000000/__substg1.0_37010102/", ".", "..",
        "__attach_version1.0_#00000000", "__attach_version1.0_#00000000/",
        "__recip_version1.0_#00000000", "__substg1.0_37010102",
        "__attach_version1.0_#00000000/__substg1.0_37010102/x"}) {
    SCOPED_TRACE(path);
    int32_t status = 0;
    EXPECT_EQ(OpenNamed(storage, path, &status), nullptr);
    EXPECT_NE(status, 0);
  }
  // Two rounds of open, read and close give 6 events, and the 13 bad paths add one failed open
  // each.
  EXPECT_EQ(storage.events().size(), 6u + 13u);
  EXPECT_EQ(storage.events().back(),
            OpenEvent("__attach_version1.0_#00000000/__substg1.0_37010102/x", 1));
  EXPECT_TRUE(storage.violations().empty()) << ::testing::PrintToString(storage.violations());
}

TEST(HostCore, ReportsBreachesThroughItsCallbackAndCountsCalls) {
  std::vector<std::string> breaches;
  hostcore::Hooks hooks;
  hooks.context = &breaches;
  // The lambda captures nothing and reaches the vector through the context pointer.
  hooks.breach = [](void *context, const std::string &what) {
    static_cast<std::vector<std::string> *>(context)->push_back(what);
  };
  hostcore::Host host(hooks);
  // A non-null answer turns the call into a breach whose text is the routine name plus this
  // string. The open is still carried out and returns 0.
  host.hooks().gate = [](void *) -> const char * { return "outside an entry point"; };
  host.hooks().context = &breaches;
  host.Put("a", "xyz");
  ChildOpenRequest request{};
  request.parent = host.file();
  std::strncpy(request.name, "a", sizeof request.name - 1);
  HostFile a = nullptr;
  ASSERT_EQ(host.file()->open(&a, VW_OPEN_KIND_CHILD, &request, VW_OPEN_FLAGS), 0);
  EXPECT_EQ(breaches, std::vector<std::string>{"open outside an entry point"});
  host.hooks().gate = nullptr;
  breaches.clear();

  char buffer[4];
  host.SetReadWindow(buffer, 2);
  uint32_t count = 0;
  // The window is two bytes long, so a request for three reaches one byte too far.
  a->read(a, buffer, 3, &count);  // past the window's end
  a->read(a, buffer, 1, nullptr);
  EXPECT_NE(a->seek(a, VW_SEEK_END, 1), 0);
  EXPECT_FALSE(host.CheckOpenChildren("streamRead"));
  // Naming the open child, in whatever case, permits it; the check before it named none and so
  // reports "a".
  EXPECT_TRUE(host.CheckOpenChildren("streamOpen", "A"));
  a->close(a);
  struct {
    HostFileRec rec;
    uint64_t rest[8];
  } foreign{*host.file(), {}};  // our routines, but not one of our records
  foreign.rec.query(&foreign.rec, VW_QUERY_CODE_ACCEPT, 0);
  // The five are the read past the window, the read without a count, the seek beyond the end, the
  // child left open and the query on the foreign record.
  EXPECT_EQ(breaches.size(), 5u) << ::testing::PrintToString(breaches);
  EXPECT_EQ(host.calls(hostcore::CallKind::kRead), 2u);
  EXPECT_EQ(host.calls(hostcore::CallKind::kQuery), 0u);  // the foreign one never counted
  // One open, two reads, one seek and one close. Calls that broke a rule count too, as long as the
  // record is the host's own.
  EXPECT_EQ(host.totalCalls(), 5u);
  EXPECT_EQ(host.openCount(), 0u);
}

TEST(OutputRecorder, RecordsCallsWithUserWordsAndAnswersBreaksFromTheScript) {
  OutputRecorder recorder;
  // The routines fetched below take no recorder argument, so this guard decides which recorder
  // receives their calls.
  OutputRecorder::Active active(recorder);
  // The script covers line breaks only: the other break kind gets its own answer of 1. The second
  // value does not fit in 16 bits, so a narrowed answer would show.
  recorder.ScriptBreaks(VW_BREAK_LINE, {7, 0x10000});
  auto brk = reinterpret_cast<SoBreakFn>(OutputRecorder::RoutineFor(VW_SO_BREAK));
  auto chr = reinterpret_cast<SoCharFn>(OutputRecorder::RoutineFor(VW_SO_CHAR));
  auto begin = reinterpret_cast<SoDefineBeginFn>(OutputRecorder::RoutineFor(VW_SO_DEFINE_BEGIN));
  EXPECT_EQ(brk(1, 0, kUser1, kUser2), 7);
  EXPECT_EQ(brk(1, 0, kUser1, kUser2), 0x10000);
  EXPECT_EQ(brk(1, 0, kUser1, kUser2), 0);  // after the script
  EXPECT_EQ(brk(2, 0, kUser1, kUser2), 1);
  chr('A', kUser1, 42);
  const DefinitionRecord record{28, 1, 0, 0, 0, 0xFFFFFFFFu, 0};
  begin(VW_DEFINITION_TAG, 1, &record, kUser1, kUser2);
  Call wrongUser = Char('A');
  wrongUser.user2 = 42;
  EXPECT_TRUE(SameCalls(recorder.calls(), {LineBreak(), LineBreak(), LineBreak(), PassBreak(),
                                           wrongUser, SectionStartCalls()[2]}));
  // A matching first call is not enough; the lists must also agree in length.
  EXPECT_FALSE(SameCalls(recorder.calls(), {LineBreak()}));
  // User words take part in equality, so a call passing 42 instead of kUser2 is a different call.
  EXPECT_NE(recorder.calls()[4], Char('A'));
}

TEST(Driver, PreparesAnInstanceThroughTheEntryTable) {
  MemStorage storage;
  Driver driver(storage);
  const FilterProc *proc = driver.proc();
  EXPECT_EQ(proc->user.user1, kUser1);
  EXPECT_EQ(proc->user.user2, kUser2);
  // Slot 4 holds routine 5, slot 96 routine 90 (routine_slots.h).
  EXPECT_EQ(proc->soRtns.slots[4], OutputRecorder::RoutineFor(VW_SO_BREAK));
  EXPECT_EQ(proc->soRtns.slots[96], OutputRecorder::RoutineFor(VW_SO_SECTION_FORMAT));
  // Nothing has been opened or read yet, so the position must still be empty.
  const ReadPosition position = driver.GetData();
  EXPECT_EQ(position.fieldState, 0u);
  EXPECT_EQ(position.child, nullptr);
}

}  // namespace
}  // namespace testhost
