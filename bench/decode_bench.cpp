// The code-page decoder's loop (src/codepages/codepage.h), linked from the
// filter's static build:
//   Decode/<page>/step    a large text through Decode() in 2048-byte windows,
//                         the way the rule engine walks its buffer (a cut
//                         sequence starts the next window), each unit into a
//                         counting sink through a function pointer
//   Decode/<page>/floor   a plain loop over the same text and tables that
//                         trusts the text to be well-formed: what the table
//                         lookups and one call per unit cost
//   Decode/<page>/ratio   both, interleaved in each iteration;
//                         floor_over_step is the floor's time over the step
//                         loop's
// Pages: 932 (Japanese text, mostly double-byte) and 65001 (the same text
// as UTF-8, mostly three-byte, with some four-byte characters).
// MSGFILTER_BENCH_BODY_MIB sets the 932 text's size (default 16).
#include <benchmark/benchmark.h>
#include <msgunicode/utf8.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codepages/codepage.h"
#include "counting.h"

namespace {

using msgfilter::codepages::CodePage;
using msgfilter::codepages::Decode;
using msgfilter::codepages::DecodedChar;
using msgfilter::codepages::FindCodePage;

constexpr std::size_t kWindow = 2048;

std::size_t TextSize() {
  const char *mib = std::getenv("MSGFILTER_BENCH_BODY_MIB");
  const long value = mib != nullptr ? std::strtol(mib, nullptr, 10) : 16;
  return static_cast<std::size_t>(value > 0 ? value : 16) << 20;
}

struct Text {
  std::vector<std::uint8_t> bytes;
  std::uint64_t units = 0;  // what decoding gives
  std::uint64_t sum = 0;
};

// A Japanese text in 932: runs of kanji and kana pairs, half-width katakana,
// ASCII words and CR LF, from a fixed seed.
const Text &Text932() {
  static const Text text = [] {
    const CodePage &page = *FindCodePage(932);
    Text t;
    const std::size_t size = TextSize();
    t.bytes.reserve(size + 2);
    std::uint32_t state = 1;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return state >> 8;
    };
    while (t.bytes.size() < size) {
      const std::uint32_t pick = next() % 100;
      if (pick < 75) {
        // A defined pair: hiragana (82), or a kanji of levels 1 and 2.
        std::uint8_t lead;
        std::uint8_t trail;
        DecodedChar d;
        do {
          lead = pick < 25 ? 0x82 : static_cast<std::uint8_t>(0x88 + next() % 0x18);
          trail = static_cast<std::uint8_t>(0x40 + next() % 0xBD);
          const std::uint8_t pair[2] = {lead, trail};
          d = Decode(page, pair, 2, true);
        } while (d.consumed != 2 || d.unit[0] == msgfilter::codepages::kReplacement);
        t.bytes.push_back(lead);
        t.bytes.push_back(trail);
      } else if (pick < 80) {
        t.bytes.push_back(static_cast<std::uint8_t>(0xA1 + next() % 0x3F));
      } else if (pick < 97) {
        t.bytes.push_back(static_cast<std::uint8_t>('a' + next() % 26));
      } else {
        t.bytes.push_back('\r');
        t.bytes.push_back('\n');
      }
    }
    return t;
  }();
  return text;
}

// The same text in UTF-8, every 64th character replaced by an emoji (four
// bytes, a surrogate pair).
const Text &TextUtf8() {
  static const Text text = [] {
    const CodePage &page = *FindCodePage(932);
    const std::vector<std::uint8_t> &in = Text932().bytes;
    Text t;
    t.bytes.reserve(in.size() * 3 / 2);
    std::size_t count = 0;
    for (std::size_t at = 0; at < in.size();) {
      const DecodedChar d = Decode(page, in.data() + at, in.size() - at, true);
      at += d.consumed;
      std::uint32_t c = d.unit[0];
      if (++count % 64 == 0) c = 0x1F600 + count % 0x40;
      char utf8[4];
      const std::size_t length = msgunicode::EncodeUtf8(c, utf8);
      t.bytes.insert(t.bytes.end(), utf8, utf8 + length);
    }
    return t;
  }();
  return text;
}

const Text &TextOf(std::uint32_t id) { return id == 932 ? Text932() : TextUtf8(); }

// The counting sink, hidden from the compiler so that the loops call it
// through the pointer. (Not benchmark::DoNotOptimize: Debian's 1.7 gives
// GCC the constraint "+m,r", with which GCC drops the store of a pointer.)
SoCharFn Sink() {
  SoCharFn sink = bench::CountChar;
  asm volatile("" : "+r"(sink));
  return sink;
}

// The rule engine's walk: windows of kWindow bytes; a sequence cut at a
// window's end starts the next one.
__attribute__((noinline)) void StepLoop(const CodePage &page, const std::vector<std::uint8_t> &text,
                                        SoCharFn sink, VwWord user) {
  const std::uint8_t *bytes = text.data();
  const std::size_t size = text.size();
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end = size - start > kWindow ? start + kWindow : size;
    const bool last = end == size;
    std::size_t at = start;
    while (at < end) {
      const DecodedChar d = Decode(page, bytes + at, end - at, last);
      if (d.units == 0) break;
      sink(d.unit[0], user, 0);
      if (d.units == 2) sink(d.unit[1], user, 0);
      at += d.consumed;
    }
    start = at;
  }
}

// The floors trust the text: no checks of ranges, cuts or ill-formed bytes.
__attribute__((noinline)) void Floor932(const CodePage &page, const std::vector<std::uint8_t> &text,
                                        SoCharFn sink, VwWord user) {
  const std::uint8_t *bytes = text.data();
  const std::size_t size = text.size();
  const std::uint16_t *high = page.high;
  const msgfilter::codepages::LeadRange *leads = page.leads;
  const std::uint16_t *pairs = page.pairs;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      sink(b, user, 0);
      ++i;
    } else if (high[b - 0x80] != 0) {
      sink(high[b - 0x80], user, 0);
      ++i;
    } else {
      const msgfilter::codepages::LeadRange r = leads[b - 0x80];
      sink(pairs[r.offset + bytes[i + 1] - r.first], user, 0);
      i += 2;
    }
  }
}

__attribute__((noinline)) void FloorUtf8(const CodePage &, const std::vector<std::uint8_t> &text,
                                         SoCharFn sink, VwWord user) {
  const std::uint8_t *p = text.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const std::uint32_t b = p[i];
    if (b < 0x80) {
      sink(b, user, 0);
      ++i;
    } else if (b < 0xE0) {
      sink(((b & 0x1F) << 6) | (p[i + 1] & 0x3Fu), user, 0);
      i += 2;
    } else if (b < 0xF0) {
      sink(((b & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu), user, 0);
      i += 3;
    } else {
      const std::uint32_t c = (((b & 0x07) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                               ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu)) -
                              0x10000;
      sink(0xD800 | (c >> 10), user, 0);
      sink(0xDC00 | (c & 0x3FF), user, 0);
      i += 4;
    }
  }
}

using Loop = void (*)(const CodePage &, const std::vector<std::uint8_t> &, SoCharFn, VwWord);

bench::Counts Run(Loop loop, std::uint32_t id) {
  bench::Counts counts;
  loop(*FindCodePage(id), TextOf(id).bytes, Sink(), reinterpret_cast<VwWord>(&counts));
  return counts;
}

Loop FloorOf(std::uint32_t id) { return id == 932 ? Floor932 : FloorUtf8; }

bool SameUnits(const bench::Counts &step, const bench::Counts &floor, benchmark::State &state) {
  if (step.chars == floor.chars && step.sum == floor.sum) return true;
  state.SkipWithError("the step loop's units differ from the floor's");
  return false;
}

void SetBytes(benchmark::State &state, std::uint32_t id) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextOf(id).bytes.size()));
}

void DecodeStep(benchmark::State &state, std::uint32_t id) {
  TextOf(id);
  bench::Counts counts;
  for (auto _ : state) {
    counts = Run(StepLoop, id);
    benchmark::DoNotOptimize(counts);
  }
  SameUnits(counts, Run(FloorOf(id), id), state);
  SetBytes(state, id);
  state.counters["units"] = static_cast<double>(counts.chars);
}

void DecodeFloor(benchmark::State &state, std::uint32_t id) {
  TextOf(id);
  bench::Counts counts;
  for (auto _ : state) {
    counts = Run(FloorOf(id), id);
    benchmark::DoNotOptimize(counts);
  }
  SetBytes(state, id);
}

void DecodeRatio(benchmark::State &state, std::uint32_t id) {
  using Clock = std::chrono::steady_clock;
  TextOf(id);
  double floorSeconds = 0;
  double stepSeconds = 0;
  bench::Counts floor;
  bench::Counts step;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    floor = Run(FloorOf(id), id);
    const auto t1 = Clock::now();
    step = Run(StepLoop, id);
    const auto t2 = Clock::now();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    const double stepTime = std::chrono::duration<double>(t2 - t1).count();
    stepSeconds += stepTime;
    state.SetIterationTime(stepTime);
  }
  if (!SameUnits(step, floor, state)) return;
  SetBytes(state, id);
  const double bytes =
      static_cast<double>(TextOf(id).bytes.size()) * static_cast<double>(state.iterations());
  state.counters["floor_ns_per_byte"] = floorSeconds * 1e9 / bytes;
  state.counters["step_ns_per_byte"] = stepSeconds * 1e9 / bytes;
  state.counters["floor_over_step"] = floorSeconds / stepSeconds;
}

BENCHMARK_CAPTURE(DecodeStep, cp932, 932u)->Name("Decode/932/step")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFloor, cp932, 932u)
    ->Name("Decode/932/floor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeRatio, cp932, 932u)
    ->Name("Decode/932/ratio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeStep, utf8, 65001u)
    ->Name("Decode/65001/step")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFloor, utf8, 65001u)
    ->Name("Decode/65001/floor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeRatio, utf8, 65001u)
    ->Name("Decode/65001/ratio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
