// The instance block's entry points, called through the entry table of the
// loaded library: allocation, the output-routine registry, the user words,
// VwLocalUp/VwLocalDown and the copying of the read position.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "block.h"

namespace msgfilter::test {
namespace {

// The two bodies differ so that a linker which merges identical functions cannot give both one
// address, which would make the markers compare equal.
extern "C" int32_t MarkerA(void) { return 0xA; }
extern "C" int32_t MarkerB(void) { return 0xB; }
const VwRoutine kMarkerA = reinterpret_cast<VwRoutine>(&MarkerA);
const VwRoutine kMarkerB = reinterpret_cast<VwRoutine>(&MarkerB);

const FilterRtns &Rtns() { return FilterLibrary::Get().Rtns(); }
VwRoutine NoOp() { return FilterLibrary::Get().NoOp(); }

// These are half-open byte ranges for ExpectSameOutside: the routine table and the read position
// within the block.
constexpr std::size_t kSoBegin = VW_SO_RTN_TABLE_OFFSET;
constexpr std::size_t kSoEnd = kSoBegin + sizeof(SoRtnTable);
constexpr std::size_t kPosBegin = offsetof(FilterProc, position);
constexpr std::size_t kPosEnd = kPosBegin + sizeof(ReadPosition);

// Compares two snapshots of a block outside [begin, end).
void ExpectSameOutside(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after,
                       std::size_t begin, std::size_t end) {
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i >= begin && i < end) continue;
    // A failed ASSERT leaves only this helper, so the calling test goes on, but just the first
    // changed byte is reported.
    ASSERT_EQ(before[i], after[i]) << "byte " << i << " changed";
  }
}

TEST(SlotRuns, EveryNumberHasExactlyOneSlot) {
  std::set<int> slots;
  for (int number = VW_SO_FIRST; number <= VW_SO_LAST; ++number) {
    const int slot = ExpectedSlot(number);
    ASSERT_GE(slot, 0) << number;
    ASSERT_LT(slot, VW_SO_COUNT) << number;
    slots.insert(slot);
  }
  // The set drops repeats, so 114 entries mean that no two routine numbers share a slot.
  EXPECT_EQ(slots.size(), 114u);
}

TEST(AllocProc, NewBlockIsZeroApartFromItsHandle) {
  Block a, b;
  ASSERT_NE(a.get(), nullptr);
  ASSERT_NE(b.get(), nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a.get()->allocHandle, 0u);
  const std::vector<uint8_t> bytes = a.Snapshot();
  const std::size_t handle = offsetof(FilterProc, allocHandle);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i >= handle && i < handle + sizeof(VwHandle)) continue;
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
  for (int slot = 0; slot < VW_SO_COUNT; ++slot) EXPECT_EQ(a.Slot(slot), nullptr) << slot;

  std::array<uint8_t, sizeof(ReadPosition)> position;
  // The buffer starts nonzero, so the zeros checked below must have been written by getData.
  position.fill(0xEE);
  Rtns().getData(position.data(), a.get());
  for (uint8_t byte : position) EXPECT_EQ(byte, 0);
}

TEST(FreeProc, ZeroHandleReleasesNothing) {
  // A block the library never allocated: releasing it would crash.
  FilterProc local{};
  std::memset(&local, 0x5A, sizeof local);
  local.allocHandle = 0;
  std::vector<uint8_t> before(sizeof local);
  std::memcpy(before.data(), &local, sizeof local);
  Rtns().freeProc(&local);
  EXPECT_EQ(std::memcmp(before.data(), &local, sizeof local), 0);

  // An allocated block whose handle was cleared stays usable.
  FilterProc *proc = Rtns().allocProc();
  ASSERT_NE(proc, nullptr);
  const VwHandle handle = proc->allocHandle;
  proc->allocHandle = 0;
  Rtns().freeProc(proc);
  proc->messageKind = 3;  // a use after release would be caught by ASan
  EXPECT_EQ(proc->messageKind, 3u);
  // The handle is put back because freeProc does nothing while it is 0; without this the block
  // would leak.
  proc->allocHandle = handle;
  Rtns().freeProc(proc);
}

// Each routine number lands in its own slot and nowhere else.
TEST(SetSoRtn, EveryNumberFillsItsSlot) {
  for (int number = VW_SO_FIRST; number <= VW_SO_LAST; ++number) {
    SCOPED_TRACE(number);
    // Each number gets a fresh block, so a slot filled by an earlier number cannot hide a wrong
    // store.
    Block block;
    const std::vector<uint8_t> before = block.Snapshot();
    EXPECT_EQ(Rtns().setSoRtn(static_cast<int16_t>(number), kMarkerA, block.get()), kMarkerA);
    const int expected = ExpectedSlot(number);
    for (int slot = 0; slot < VW_SO_COUNT; ++slot) {
      ASSERT_EQ(block.Slot(slot), slot == expected ? kMarkerA : nullptr) << "slot " << slot;
    }
    ExpectSameOutside(before, block.Snapshot(), kSoBegin, kSoEnd);
  }
}

TEST(SetSoRtn, SlotsBetweenRunsAtTheirOffsets) {
  struct Case {
    int number;
    int slot;
    std::size_t offset32;
  };
  // With 32-bit pointers a slot lies at 3020 + 4 * slot: number 113 has slot 30, so 3020 + 120 =
  // 3140. With 64-bit pointers the step is 8 bytes from kSoBegin. The numbers do not follow slot
  // order: 113 comes just before 109, in slots 30 and 31.
  const Case cases[] = {{113, 30, 3140}, {114, 81, 3344},  {104, 40, 3180},
                        {1, 0, 3020},    {108, 113, 3472}, {109, 31, 3144}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    Block block;
    Rtns().setSoRtn(static_cast<int16_t>(c.number), kMarkerB, block.get());
    EXPECT_EQ(block.Slot(c.slot), kMarkerB);
    const std::size_t offset = VW_BY_LAYOUT(c.offset32, kSoBegin + 8 * c.slot);
    VwRoutine at_offset;
    std::memcpy(&at_offset, block.bytes() + offset, sizeof at_offset);
    EXPECT_EQ(at_offset, kMarkerB);
  }
}

TEST(SetSoRtn, NullStoresNoOpRoutine) {
  Block block;
  Rtns().setSoRtn(5, kMarkerA, block.get());
  // A null routine replaces the earlier marker with NoOpRoutine, and the return value is the
  // routine stored, not the null passed in.
  EXPECT_EQ(Rtns().setSoRtn(5, nullptr, block.get()), NoOp());
  EXPECT_EQ(block.Slot(4), NoOp());
  // If NoOp() were null, the two comparisons above would also hold for a slot that had merely been
  // cleared.
  ASSERT_NE(NoOp(), nullptr);
}

TEST(SetSoRtn, NumbersWithoutSlotStoreNothing) {
  // 0 and 115 lie just outside the valid numbers 1 to 114; the others are -1 and the two ends of
  // the int16_t range.
  const int16_t numbers[] = {0, 115, -1, 32767, -32768};
  for (int16_t number : numbers) {
    SCOPED_TRACE(number);
    Block block;
    const std::vector<uint8_t> before = block.Snapshot();
    // The return value is the same as for a valid number, with null still turned into NoOpRoutine,
    // so a caller cannot tell from it that nothing was stored.
    EXPECT_EQ(Rtns().setSoRtn(number, kMarkerA, block.get()), kMarkerA);
    EXPECT_EQ(Rtns().setSoRtn(number, nullptr, block.get()), NoOp());
    EXPECT_EQ(block.Snapshot(), before);
  }
}

TEST(LocalUp, ResetsAllButTheSlotsOf110To112) {
  Block block;
  VwWord location = 0;
  const VwWord value = static_cast<VwWord>(0xC0DEFACEu);
  const std::vector<uint8_t> before = block.Snapshot();
  Rtns().localUp(value, &location, block.get());
  EXPECT_EQ(location, value);
  int reset = 0;
  for (int slot = 0; slot < VW_SO_COUNT; ++slot) {
    // Numbers 110 to 112 live in slots 32 to 34. In a new block these are still null, while the
    // other 114 - 3 = 111 slots receive NoOpRoutine.
    const bool kept = slot >= 32 && slot <= 34;
    EXPECT_EQ(block.Slot(slot), kept ? nullptr : NoOp()) << "slot " << slot;
    reset += kept ? 0 : 1;
  }
  EXPECT_EQ(reset, 111);
  ExpectSameOutside(before, block.Snapshot(), kSoBegin, kSoEnd);
}

TEST(LocalUp, KeepsRoutinesOf110To112AndDropsTheRest) {
  // The list takes in the neighbours 109 and 113 and the outer numbers 1 and 114, so a kept range
  // that is off by one would show.
  const int numbers[] = {5, 109, 110, 111, 112, 113, 1, 114};
  Block block;
  for (int number : numbers) Rtns().setSoRtn(static_cast<int16_t>(number), kMarkerA, block.get());
  VwWord location = 0;
  Rtns().localUp(1, &location, block.get());
  for (int number : numbers) {
    const bool kept = number >= 110 && number <= 112;
    EXPECT_EQ(block.Slot(ExpectedSlot(number)), kept ? kMarkerA : NoOp()) << number;
  }
  // Registration after the reset takes effect.
  Rtns().setSoRtn(5, kMarkerB, block.get());
  EXPECT_EQ(block.Slot(4), kMarkerB);
}

TEST(LocalUpAndDown, StoreTheValueAtTheLocationOnly) {
  const VwWord values[] = {0, 1, static_cast<VwWord>(-1), static_cast<VwWord>(0x12345678u)};
  for (VwWord value : values) {
    SCOPED_TRACE(value);
    Block block;
    // The words on either side of the target catch a store that is too wide or goes to the wrong
    // address.
    VwWord words[3] = {0x11, 0x22, 0x33};
    Rtns().localUp(value, &words[1], block.get());
    EXPECT_EQ(words[0], 0x11u);
    EXPECT_EQ(words[1], value);
    EXPECT_EQ(words[2], 0x33u);

    const std::vector<uint8_t> before = block.Snapshot();
    // localUp has already left the value here, so it is overwritten first; otherwise a localDown
    // that stored nothing would pass.
    words[1] = 0x22;
    Rtns().localDown(value, &words[1]);
    EXPECT_EQ(words[0], 0x11u);
    EXPECT_EQ(words[1], value);
    EXPECT_EQ(words[2], 0x33u);
    EXPECT_EQ(block.Snapshot(), before);
  }
}

TEST(SetUser, StoresBothWordsInOrder) {
  Block block;
  const std::vector<uint8_t> before = block.Snapshot();
  const VwWord user1 = static_cast<VwWord>(0xAAAA0001u);
  const VwWord user2 = static_cast<VwWord>(0xBBBB0002u);
  Rtns().setUser(user1, user2, block.get());
  VwWord at1, at2;
  // The user words directly follow the routine table: with 32-bit pointers 3020 + 114 * 4 = 3476.
  // The second word comes one VwWord later, 4 or 8 bytes on.
  std::memcpy(&at1, block.bytes() + VW_BY_LAYOUT(3476, 3952), sizeof at1);
  std::memcpy(&at2, block.bytes() + VW_BY_LAYOUT(3480, 3960), sizeof at2);
  EXPECT_EQ(at1, user1);
  EXPECT_EQ(at2, user2);
  const std::size_t begin = offsetof(FilterProc, user);
  ExpectSameOutside(before, block.Snapshot(), begin, begin + sizeof(UserWords));
}

// Fills every byte of the block but its handle with a pattern.
void FillBlock(const Block &block, uint8_t seed) {
  // The loop ends where the handle begins, since freeProc needs the real handle to release the
  // block. With seed 3 the bytes run 3, 10, 17 and so on, wrapping at 256.
  const std::size_t handle = offsetof(FilterProc, allocHandle);
  for (std::size_t i = 0; i < handle; ++i) block.bytes()[i] = static_cast<uint8_t>(seed + i * 7);
}

TEST(GetData, CopiesExactlyTheReadPosition) {
  Block block;
  FillBlock(block, 3);
  const std::vector<uint8_t> before = block.Snapshot();
  // There are 16 guard bytes on each side of the copy, so out[16] must equal the block's byte at
  // kPosBegin, and a copy that is too long or starts early changes a 0xCC.
  std::array<uint8_t, sizeof(ReadPosition) + 32> out;
  out.fill(0xCC);
  Rtns().getData(out.data() + 16, block.get());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool inside = i >= 16 && i < 16 + sizeof(ReadPosition);
    const uint8_t expected = inside ? before[kPosBegin + i - 16] : 0xCC;
    ASSERT_EQ(out[i], expected) << "byte " << i;
  }
  EXPECT_EQ(block.Snapshot(), before);
}

TEST(SetData, OverwritesExactlyTheReadPosition) {
  Block block;
  FillBlock(block, 9);
  const std::vector<uint8_t> before = block.Snapshot();
  std::array<uint8_t, sizeof(ReadPosition)> in;
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0x80 + i);
  // The copy of the input shows that setData only reads from its source.
  const auto source = in;
  Rtns().setData(in.data(), block.get());
  EXPECT_EQ(in, source);
  const std::vector<uint8_t> after = block.Snapshot();
  EXPECT_EQ(std::memcmp(after.data() + kPosBegin, in.data(), in.size()), 0);
  ExpectSameOutside(before, after, kPosBegin, kPosEnd);

  std::array<uint8_t, sizeof(ReadPosition)> back;
  Rtns().getData(back.data(), block.get());
  EXPECT_EQ(back, in);
}

TEST(ReadPosition, SpanMatchesTheWordsInOrder) {
  Block block;
  // Zeroing first leaves child null. The value 5 is skipped below because child is the fifth
  // member and is not a 32-bit count like the others.
  ReadPosition words{};
  words.bufBase = 1;
  words.bufIndex = 2;
  words.bufFill = 3;
  words.fieldState = 4;
  words.childOpen = 6;
  words.childSize = 7;
  words.flagged = 8;
  words.valueIndex = 9;
  Rtns().setData(&words, block.get());
  // VW_BY_LAYOUT picks one of the two lists, so the other goes unused. Both have a gap after
  // fieldState for the child pointer: 4 bytes at 820 in the first, 8 bytes at 824 in the second.
  [[maybe_unused]] const uint32_t at32[] = {804, 808, 812, 816, 824, 828, 832, 836};
  [[maybe_unused]] const uint32_t at64[] = {808, 812, 816, 820, 832, 836, 840, 844};
  const uint32_t expected[] = {1, 2, 3, 4, 6, 7, 8, 9};
  for (int i = 0; i < 8; ++i) {
    uint32_t word;
    std::memcpy(&word, block.bytes() + VW_BY_LAYOUT(at32[i], at64[i]), sizeof word);
    EXPECT_EQ(word, expected[i]) << i;
  }
}

}  // namespace
}  // namespace msgfilter::test
