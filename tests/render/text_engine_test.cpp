// The character rules' engine (src/render/text/) driven directly, over a
// decoder of sequences of one to three bytes that give zero, one or two code
// units: the carry of a split sequence across reads of every size, bufBase
// at every read, and what a CR consumes after it.
#include <gtest/gtest.h>
#include <msgfilter/hostfile.h>
#include <msgfilter/instance.h>
#include <msgfilter/output.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/routine_slots.h"
#include "render/text/rule_engine.h"
#include "render/text/text_output.h"

namespace msgfilter::text {
namespace {

// A toy encoding: 0xE0 x y gives the two units x and y; 0xC0 x gives x + 0x100;
// 0xFF is dropped; any other byte is its own unit.
struct ToyDecoder {
  static constexpr uint32_t kMaxSequence = 3;

  Decoded Decode(const uint8_t *p, uint32_t available) const {
    switch (p[0]) {
      case 0xE0:
        if (available < 3) return {0, 0, {0, 0}};
        return {3, 2, {p[1], p[2]}};
      case 0xC0:
        if (available < 2) return {0, 0, {0, 0}};
        return {2, 1, {static_cast<uint16_t>(0x100 + p[1]), 0}};
      case 0xFF:
        return {1, 0, {0, 0}};
      default:
        return {1, 1, {p[0], 0}};
    }
  }
};

// Everything up to 0x1FF goes out, so that the 0xC0 units show.
struct WideUnits {
  static constexpr bool Emits(uint32_t unit) { return unit >= 0x20 && unit <= 0x1FF; }
};

// The output as text: a character as itself (above 0xFF as "<hex>"), a tab as
// "\t", a break as "|".
struct Log {
  std::string out;
};

Log *LogOf(VwWord user1) { return reinterpret_cast<Log *>(user1); }

int32_t VW_CDECL Char(uint32_t ch, VwWord user1, VwWord) {
  if (ch > 0xFF) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "<%X>", ch);
    LogOf(user1)->out += hex;
  } else {
    LogOf(user1)->out += static_cast<char>(ch);
  }
  return 0;
}
int32_t VW_CDECL Tab(uint32_t, VwWord user1, VwWord) {
  LogOf(user1)->out += '\t';
  return 0;
}
int32_t VW_CDECL Break(uint32_t kind, uint32_t, VwWord user1, VwWord) {
  LogOf(user1)->out += kind == VW_BREAK_LINE ? '|' : '?';
  return 7;
}

// A child that delivers its bytes in reads of at most `readMax` and checks,
// at every read, that bufBase plus the carry in front of the destination is
// the number of bytes delivered so far.
struct Child {
  HostFileRec rec{};
  std::string bytes;
  uint32_t readMax = 2048;
  uint32_t delivered = 0;
  const FilterProc *proc = nullptr;
  std::vector<std::string> faults;
};

int32_t VW_CDECL ChildRead(HostFile file, void *buffer, uint32_t size, uint32_t *count) {
  Child *child = reinterpret_cast<Child *>(file);
  const auto carry =
      static_cast<uint32_t>(static_cast<const uint8_t *>(buffer) - child->proc->buffer);
  if (child->proc->position.bufBase + carry != child->delivered) {
    child->faults.push_back("bufBase " + std::to_string(child->proc->position.bufBase) +
                            " + carry " + std::to_string(carry) + " at offset " +
                            std::to_string(child->delivered));
  }
  if (carry + size != VW_BUFFER_SIZE) child->faults.push_back("read past the buffer");
  const uint32_t n = std::min(
      {size, child->readMax, static_cast<uint32_t>(child->bytes.size()) - child->delivered});
  std::memcpy(buffer, child->bytes.data() + child->delivered, n);
  child->delivered += n;
  *count = n;
  return 0;
}

struct Fixture {
  std::unique_ptr<FilterProc> proc = std::make_unique<FilterProc>();
  Child child;
  Log log;

  Fixture(std::string bytes, uint32_t readMax) {
    proc->soRtns.slots[SoSlotOf(VW_SO_CHAR)] = reinterpret_cast<VwRoutine>(Char);
    proc->soRtns.slots[SoSlotOf(VW_SO_TAB)] = reinterpret_cast<VwRoutine>(Tab);
    proc->soRtns.slots[SoSlotOf(VW_SO_BREAK)] = reinterpret_cast<VwRoutine>(Break);
    proc->user.user1 = reinterpret_cast<VwWord>(&log);
    child.rec.read = ChildRead;
    child.bytes = std::move(bytes);
    child.readMax = readMax;
    child.proc = proc.get();
    proc->position.child = &child.rec;
  }

  // The first read as the field sequence makes it, then the engine.
  template <typename Policy, typename Decoder>
  std::string Emit(const Decoder &decoder) {
    uint32_t count = 0;
    ChildRead(&child.rec, proc->buffer, VW_BUFFER_SIZE, &count);
    proc->position.bufFill = count;
    uint16_t stop = 0;
    EmitText<Policy>(proc.get(), stop, decoder);
    EXPECT_TRUE(child.faults.empty()) << child.faults.front();
    EXPECT_EQ(proc->position.bufFill, 0u);
    EXPECT_EQ(proc->position.bufIndex, 0u);
    EXPECT_EQ(stop, log.out.find('|') == std::string::npos ? 0 : 7);
    return log.out;
  }
};

std::string Emit(const std::string &bytes, uint32_t readMax) {
  return Fixture(bytes, readMax).Emit<WideUnits>(ToyDecoder{});
}

// Without a CR the output does not depend on where the reads end: every
// split sequence is joined, also across the 2048-byte blocks.
TEST(TextEngine, SplitSequencesAreJoinedForEveryReadSize) {
  std::string bytes;
  std::string expected;
  for (int i = 0; bytes.size() < 5000; ++i) {
    bytes += "ab\xE0xy\xC0\x41\xFF\t";
    expected += "abxy<141>\t";
  }
  for (const uint32_t readMax : {1u, 2u, 3u, 4u, 5u, 7u, 2047u, 2048u}) {
    EXPECT_EQ(Emit(bytes, readMax), expected) << "reads of " << readMax;
  }
  // Blocks of 2048 put each of the three bytes of a sequence last in turn.
  for (const size_t shift : {0u, 1u, 2u}) {
    const std::string shifted = std::string(shift, 'z') + bytes;
    EXPECT_EQ(Emit(shifted, 2048), std::string(shift, 'z') + expected) << "shift " << shift;
  }
}

TEST(TextEngine, BytesOfASequenceCutByTheChildsEndAreDropped) {
  EXPECT_EQ(Emit("ab\xE0x", 2048), "ab");
  EXPECT_EQ(Emit("ab\xE0x", 1), "ab");
  EXPECT_EQ(Emit("ab\xC0", 1), "ab");
}

// What a CR consumes: the rest of its own sequence, else the next sequence
// when it lies whole in the block.
TEST(TextEngine, ACrConsumesWhatFollowsItWithinTheBlock) {
  struct Case {
    std::string bytes;
    uint32_t readMax;
    std::string expected;
  };
  const Case cases[] = {
      {"a\rbc", 2048, "a|c"},
      {"a\r\xE0xyc", 2048, "a|c"},      // both units of the next sequence
      {"a\xE0\rxc", 2048, "a|c"},       // the rest of its own sequence
      {"\xE0x\ryc", 2048, "x|c"},       // a CR second of its sequence
      {"a\r\xC0\x41z", 2, "a|<141>z"},  // the next sequence is cut: it stays
      {"a\r\xC0\x41z", 4, "a|z"},
      {"a\r", 2048, "a|"},
      {"a\rb", 2, "a|b"},  // past the block: the next block's first
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Emit(c.bytes, c.readMax), c.expected) << "reads of " << c.readMax;
  }
}

// The two decoders in use, over the same engine and policy.
TEST(TextEngine, TheClassicInstancesKeepTheClassicRules) {
  {
    Fixture f(std::string("A\x7F\x80\x1F\t\r\nB\rC", 11), 3);
    uint16_t stop = 0;
    uint32_t count = 0;
    ChildRead(&f.child.rec, f.proc->buffer, VW_BUFFER_SIZE, &count);
    f.proc->position.bufFill = count;
    EmitByteText(f.proc.get(), stop);
    EXPECT_EQ(f.log.out, "A\x7F\t|B|C");  // the C was the first byte of a block
  }
  {
    const std::string units("A\0\xAC\x20\r\0\n\0B\0\x7F\0", 12);
    Fixture f(units + "x", 3);  // an odd byte at the end is dropped
    uint16_t stop = 0;
    uint32_t count = 0;
    ChildRead(&f.child.rec, f.proc->buffer, VW_BUFFER_SIZE, &count);
    f.proc->position.bufFill = count;
    EmitUtf16LeText(f.proc.get(), stop);
    EXPECT_EQ(f.log.out, "A|B\x7F");
    EXPECT_TRUE(f.child.faults.empty());
  }
}

}  // namespace
}  // namespace msgfilter::text
