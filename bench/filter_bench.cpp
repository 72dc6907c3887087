// The filter's own loops, through the in-memory test host and the entry table
// of the built library:
//   TextLoop/filter   a 64 MiB body rendered into counting output routines
//   TextLoop/floor    a plain loop over the same bytes, classifying each byte
//                     the same way and calling the same routines through
//                     function pointers: what one call per character costs
//   TextLoop/ratio    both, interleaved in each iteration; floor_over_filter
//                     is the floor's time over the filter's
//   TextLoop/wide/... the same for a wide document: a UTF-16LE body of the
//                     same size in bytes
//   PropertyScan      open and section start over a property stream of
//                     100,000 entries
// MSGFILTER_BENCH_BODY_MIB sets the body size (default 64).
#include <benchmark/benchmark.h>
#include <msgfilter/output.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_text.h"
#include "counting.h"
#include "test_host.h"

namespace {

// Text of 8-bit strings, or of UTF-16LE ones (a document whose class is
// only found as a wide stream).
enum class Width { kNarrow, kWide };

std::size_t BodySize() {
  const char *mib = std::getenv("MSGFILTER_BENCH_BODY_MIB");
  const long value = mib != nullptr ? std::strtol(mib, nullptr, 10) : 64;
  return static_cast<std::size_t>(value > 0 ? value : 64) << 20;
}

// The body's bytes: the text, or the same text as UTF-16LE units with the
// same total size (half as many characters), a few of them beyond Latin-1.
const std::string &Body(Width width) {
  static const std::string narrow = bench::BodyText(BodySize());
  static const std::string wide = [] {
    const std::string text = bench::BodyText(BodySize() / 2, 3);
    std::string units;
    units.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      // A euro sign where the 8-bit text has one of its Latin-1 letters.
      const std::uint32_t unit = b == 0xE9 ? 0x20AC : b;
      units += static_cast<char>(unit & 0xFF);
      units += static_cast<char>(unit >> 8);
    }
    return units;
  }();
  return width == Width::kWide ? wide : narrow;
}

using bench::CountBreak;
using bench::CountChar;
using bench::Counts;
using bench::CountTab;

struct Routines {
  SoCharFn ch;
  SoTabFn tab;
  SoBreakFn brk;
};

Routines CountingRoutines() {
  Routines routines{CountChar, CountTab, CountBreak};
  // Keeps the compiler from calling them directly in the floor.
  benchmark::DoNotOptimize(routines);
  return routines;
}

// A note whose only field is its body.
testhost::MemStorage &BodyStorage(Width width) {
  static testhost::MemStorage *storages[2] = {nullptr, nullptr};
  testhost::MemStorage *&storage = storages[width == Width::kWide ? 1 : 0];
  if (storage == nullptr) {
    storage = new testhost::MemStorage;
    if (width == Width::kWide) {
      storage->Put("__substg1.0_001A001F", std::string("I\0P\0M\0.\0N\0o\0t\0e\0\0\0", 18));
      storage->Put(testhost::kPropertyStream, testhost::PropertyStream());
      storage->Put("__substg1.0_1000001F", Body(width));
    } else {
      testhost::PutClassAndProperties(*storage, "IPM.Note", testhost::PropertyStream());
      storage->Put("__substg1.0_1000001E", Body(width));
    }
  }
  return *storage;
}

// One document through the entry table with the counting routines for 1, 2
// and 5 (the driver's recorder keeps the few other calls).
void RenderWithCounts(testhost::MemStorage &storage, Counts *counts) {
  testhost::Driver driver(storage);
  bench::RegisterCounting(driver.rtns(), driver.proc(), counts);
  driver.Render();
  storage.ClearEvents();
}

// The floor: the same classification in a plain loop, the same routines
// through pointers held in registers. `Unit` is the byte or the UTF-16LE
// code unit; a CR consumes the unit after it.
template <int UnitBytes>
__attribute__((noinline)) void FloorLoop(const std::string &text, const Routines &routines,
                                         VwWord user1, VwWord user2) {
  const SoCharFn ch = routines.ch;
  const SoTabFn tab = routines.tab;
  const SoBreakFn brk = routines.brk;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
  const std::size_t size = text.size() / UnitBytes * UnitBytes;
  for (std::size_t i = 0; i < size;) {
    std::uint32_t unit = bytes[i];
    if constexpr (UnitBytes == 2) unit |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (unit >= 0x20 && unit <= 0x7F) {
      ch(unit, user1, user2);
      i += UnitBytes;
    } else if (unit == 0x0D) {
      brk(VW_BREAK_LINE, 0, user1, user2);
      i += 2 * UnitBytes;
    } else {
      if (unit == 0x09) tab(1, user1, user2);
      i += UnitBytes;
    }
  }
}

void RunFloor(Width width, Counts *counts) {
  const auto user1 = reinterpret_cast<VwWord>(counts);
  if (width == Width::kWide) {
    FloorLoop<2>(Body(width), CountingRoutines(), user1, 0);
  } else {
    FloorLoop<1>(Body(width), CountingRoutines(), user1, 0);
  }
}

// The filter must have emitted exactly what the floor classifies.
bool SameText(const Counts &filter, const Counts &floor, benchmark::State &state) {
  if (filter.chars == floor.chars && filter.tabs == floor.tabs && filter.sum == floor.sum) {
    return true;
  }
  state.SkipWithError("the filter's output differs from the floor's classification");
  return false;
}

// Seconds per byte, which the report shows with its SI prefix ("4.2n").
benchmark::Counter TimePerByte(std::size_t bytes) {
  return benchmark::Counter(
      static_cast<double>(bytes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TextLoopFilter(benchmark::State &state, Width width) {
  testhost::MemStorage &storage = BodyStorage(width);
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    RenderWithCounts(storage, &counts);
    benchmark::DoNotOptimize(counts);
  }
  Counts floor;
  RunFloor(width, &floor);
  SameText(counts, floor, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Body(width).size()));
  state.counters["s_per_byte"] = TimePerByte(Body(width).size());
}

void TextLoopFloor(benchmark::State &state, Width width) {
  Body(width);
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    RunFloor(width, &counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Body(width).size()));
  state.counters["s_per_byte"] = TimePerByte(Body(width).size());
}

// Floor and filter in turn within every iteration, so that both see the
// same machine; the reported time is the filter's.
void TextLoopRatio(benchmark::State &state, Width width) {
  using Clock = std::chrono::steady_clock;
  testhost::MemStorage &storage = BodyStorage(width);
  double floorSeconds = 0;
  double filterSeconds = 0;
  Counts floor;
  Counts filter;
  for (auto _ : state) {
    floor = Counts{};
    filter = Counts{};
    const auto t0 = Clock::now();
    RunFloor(width, &floor);
    const auto t1 = Clock::now();
    RenderWithCounts(storage, &filter);
    const auto t2 = Clock::now();
    const double floorTime = std::chrono::duration<double>(t1 - t0).count();
    const double filterTime = std::chrono::duration<double>(t2 - t1).count();
    floorSeconds += floorTime;
    filterSeconds += filterTime;
    state.SetIterationTime(filterTime);
  }
  if (!SameText(filter, floor, state)) return;
  const double bytes =
      static_cast<double>(Body(width).size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["floor_ns_per_byte"] = floorSeconds * 1e9 / bytes;
  state.counters["filter_ns_per_byte"] = filterSeconds * 1e9 / bytes;
  state.counters["floor_over_filter"] = floorSeconds / filterSeconds;
}

BENCHMARK_CAPTURE(TextLoopFilter, narrow, Width::kNarrow)
    ->Name("TextLoop/filter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextLoopFloor, narrow, Width::kNarrow)
    ->Name("TextLoop/floor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextLoopRatio, narrow, Width::kNarrow)
    ->Name("TextLoop/ratio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextLoopFilter, wide, Width::kWide)
    ->Name("TextLoop/wide/filter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextLoopFloor, wide, Width::kWide)
    ->Name("TextLoop/wide/floor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextLoopRatio, wide, Width::kWide)
    ->Name("TextLoop/wide/ratio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- Property scan ---

constexpr std::size_t kPropertyEntries = 100'000;

// A property stream as a large message has it: strings, integers, times,
// flags and binary values, one multi-valued string, importance and
// sensitivity near the end.
std::string LargePropertyStream() {
  static constexpr std::uint32_t kTypes[] = {0x001E, 0x0003, 0x0040, 0x000B,
                                             0x0102, 0x001F, 0x0003, 0x001E};
  testhost::PropertyStream stream;
  for (std::size_t i = 0; i + 3 < kPropertyEntries; ++i) {
    const auto id = static_cast<std::uint32_t>(0x0100 + (i % 0x7E00));
    const std::uint32_t type = kTypes[i % (sizeof kTypes / sizeof kTypes[0])];
    stream.Entry((id << 16) | type, static_cast<std::uint32_t>(i * 7), 6,
                 static_cast<std::uint32_t>(i));
  }
  stream.Entry(0x8009101Eu, 16);
  stream.Entry(testhost::kTagImportance, 2);
  stream.Entry(testhost::kTagSensitivity, 1);
  return stream;
}

void PropertyScan(benchmark::State &state) {
  testhost::MemStorage storage;
  const std::string properties = LargePropertyStream();
  testhost::PutClassAndProperties(storage, "IPM.Note", properties);
  for (auto _ : state) {
    testhost::Driver driver(storage);
    driver.Open();
    driver.Section();
    storage.ClearEvents();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * properties.size()));
  state.counters["entries"] = static_cast<double>(kPropertyEntries);
  state.counters["s_per_entry"] = benchmark::Counter(
      static_cast<double>(kPropertyEntries),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(PropertyScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
