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
//   Message/classic   a realistic note (sender, 3 recipients, 2 attachments,
//   Message/extended  named properties, a 20 KB body, HTML and headers) per
//                     message, open to end, in each rendering
// MSGFILTER_BENCH_BODY_MIB sets the body size (default 64).
#include <benchmark/benchmark.h>
#include <msgfilter/extended.h>
#include <msgfilter/output.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// --- One realistic message, classic and extended ---

std::string Wide(const std::string &ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out + std::string(2, '\0');
}

std::string Entry(std::uint32_t tag, std::uint64_t value) {
  return testhost::U32(tag) + testhost::U32(6) + testhost::U32(static_cast<std::uint32_t>(value)) +
         testhost::U32(static_cast<std::uint32_t>(value >> 32));
}

std::string SubstgW(std::uint16_t id, const std::string &base = "") {
  return base + testhost::SubstgName(static_cast<std::uint32_t>(id) << 16 | 0x001F);
}

// The note's streams, put into a fresh storage for each message (a storage
// keeps every child it handed out).
struct StreamList {
  std::vector<std::pair<std::string, std::string>> streams;
  void Put(const std::string &name, std::string bytes) {
    streams.emplace_back(name, std::move(bytes));
  }
};

const StreamList &RealisticNote() {
  static const StreamList *note = [] {
    auto *s = new StreamList;
    std::string header(32, '\0');
    header.replace(16, 4, testhost::U32(3));
    header.replace(20, 4, testhost::U32(2));
    s->Put("__substg1.0_001A001F", Wide("IPM.Note"));
    s->Put(testhost::kPropertyStream,
           header + Entry(0x00390040u, 133432733110000000ull) +
               Entry(0x0E060040u, 133432733170000000ull) + Entry(testhost::kTagImportance, 2) +
               Entry(0x3FFD0003u, 1252) + Entry(0x3FDE0003u, 65001) + Entry(0x80000003u, 1));
    s->Put(SubstgW(0x0042), Wide("Ann Smith"));
    s->Put(SubstgW(0x5D02), Wide("ann.smith@example.com"));
    s->Put(SubstgW(0x0037), Wide("Quarterly figures and the review on Monday"));
    s->Put(SubstgW(0x0E04), Wide("Bob Jones; Carol White"));
    s->Put(SubstgW(0x0E03), Wide("Dee Brown"));
    const char *names[] = {"Bob Jones", "Carol White", "Dee Brown"};
    const char *mails[] = {"bob@example.com", "carol@example.org", "dee@example.net"};
    for (std::uint32_t r = 0; r < 3; ++r) {
      const std::string base = "__recip_version1.0_#0000000" + std::to_string(r) + "/";
      s->Put(base + testhost::kPropertyStream,
             std::string(8, '\0') + Entry(0x0C150003u, r < 2 ? 1 : 2));
      s->Put(SubstgW(0x3001, base), Wide(names[r]));
      s->Put(SubstgW(0x3003, base), Wide("/O=EXAMPLE/CN=" + std::string(names[r])));
      s->Put(SubstgW(0x39FE, base), Wide(mails[r]));
    }
    const std::string a0 = "__attach_version1.0_#00000000/";
    s->Put(a0 + testhost::kPropertyStream, std::string(8, '\0') + Entry(0x37050003u, 1));
    s->Put(SubstgW(0x3707, a0), Wide("figures-q3.pdf"));
    s->Put(SubstgW(0x370E, a0), Wide("application/pdf"));
    s->Put(a0 + "__substg1.0_37010102", std::string(50000, 'p'));
    const std::string a1 = "__attach_version1.0_#00000001/";
    s->Put(a1 + testhost::kPropertyStream,
           std::string(8, '\0') + Entry(0x37050003u, 1) + Entry(0x7FFE000Bu, 1));
    s->Put(SubstgW(0x3707, a1), Wide("logo.png"));
    s->Put(SubstgW(0x3712, a1), Wide("logo@01D8"));
    s->Put(a1 + "__substg1.0_37010102", std::string(4000, 'g'));
    // The named map: the flag request in the common set.
    std::string guid = {0x08, 0x20, 0x06, 0, 0, 0, 0, 0};
    guid += std::string{static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
    s->Put("__nameid_version1.0/__substg1.0_00020102", guid);
    s->Put("__nameid_version1.0/__substg1.0_00030102",
           testhost::U32(0x8530) + testhost::U32(0 << 16 | 3 << 1));
    s->Put(SubstgW(0x8000), Wide("Follow up"));
    s->Put(SubstgW(0x007D), Wide("Received: from mail.example.com\r\nMessage-ID: <a@b>"));
    s->Put(testhost::SubstgName(0x10130102u),
           "<html><body><p>" + bench::BodyText(20000) + "</p></body></html>");
    const std::string body = bench::BodyText(10000);
    std::string wide;
    for (char c : body)
      wide += std::string{static_cast<char>(static_cast<unsigned char>(c) < 0x80 ? c : 'e'), '\0'};
    s->Put("__substg1.0_1000001F", wide + std::string(2, '\0'));  // 20 KB
    return s;
  }();
  return *note;
}

std::int32_t NoOp4(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, VwWord, VwWord) {
  return 0;
}
std::int32_t NoOp1(std::uint32_t, VwWord, VwWord) { return 0; }
std::int32_t NoOp2(std::uint32_t, std::uint32_t, VwWord, VwWord) { return 0; }
std::int32_t NoOpRecord(const void *, VwWord, VwWord) { return 0; }

void MessageBench(benchmark::State &state, bool extended) {
  const StreamList &note = RealisticNote();
  Counts counts;
  bool accepted = false;
  std::size_t hostCalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto storage = std::make_unique<testhost::MemStorage>();
    for (const auto &[name, bytes] : note.streams) storage->Put(name, bytes);
    state.ResumeTiming();
    counts = Counts{};
    testhost::DriverOptions options =
        extended ? testhost::DriverOptions::Extended() : testhost::DriverOptions{};
    std::optional<testhost::Driver> slot;
    testhost::Driver &driver = slot.emplace(*storage, std::move(options));
    bench::RegisterCounting(driver.rtns(), driver.proc(), &counts);
    // Labels, styles and the extended calls cost the host nothing here.
    const auto set = [&](int number, auto routine) {
      driver.rtns().setSoRtn(static_cast<std::int16_t>(number),
                             reinterpret_cast<VwRoutine>(routine), driver.proc());
    };
    set(VW_SO_LABEL, &NoOp1);
    set(VW_SO_STYLE, &NoOp4);
    if (extended) {
      set(VW_SO_SPAN_BEGIN, &NoOp2);
      set(VW_SO_SPAN_END, &NoOp2);
      set(VW_SO_NOTICE, &NoOp2);
      set(VW_SO_ATTACHMENT, &NoOpRecord);
      set(VW_SO_PART, &NoOpRecord);
    }
    driver.Render();
    accepted = VwExtendedAccepted(driver.proc()) != 0;
    benchmark::DoNotOptimize(counts);
    state.PauseTiming();
    hostCalls = storage->events().size();
    slot.reset();
    storage.reset();
    state.ResumeTiming();
  }
  if (accepted != extended) state.SkipWithError("the rendering asked for was not the one given");
  state.counters["chars"] = static_cast<double>(counts.chars);
  state.counters["host_calls"] = static_cast<double>(hostCalls);
  state.counters["us_per_message"] = benchmark::Counter(
      1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(MessageBench, classic, false)
    ->Name("Message/classic")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MessageBench, extended, true)
    ->Name("Message/extended")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
