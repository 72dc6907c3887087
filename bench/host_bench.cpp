// One typical note (22 streams, a 2 KiB body, written by the fixture writer)
// from a file in the page cache:
//   Message/host/READER     the reference host's whole render: open, section,
//                           read, close, the text renderer into memory
//   Message/host/cfb/html   the same with our reader as html (the extended
//                           rendering, as msgview and the browser page give)
//   Message/floor/READER    the container floor: the storage alone opens the
//                           file and reads the streams the filter asks for
//                           into memory
//   Message/in-memory-host  the filter alone, over the same streams held by
//                           the in-memory test host, into counting routines
//   Message/ratios          all four of host and floor for cfb and gsf,
//                           interleaved in each iteration, and their ratios
// READER is cfb (our own compound-file reader) or gsf (libgsf).
#include <benchmark/benchmark.h>
#include <cfb/reader.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_text.h"
#include "counting.h"
#include "msgfixture/builder.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "test_host.h"

#ifndef MSGFILTER_LIBRARY_FILE
#error "MSGFILTER_LIBRARY_FILE must name the built filter library"
#endif

namespace {

using msgview::StorageKind;

msgfixture::MessageBuilder TypicalNote() {
  std::string headers;
  for (int i = 0; i < 12; ++i) {
    headers += "Received: from mx" + std::to_string(i) +
               ".example.com (mx.example.com [192.0.2.1]) by relay.example.com\r\n";
  }
  msgfixture::MessageBuilder note;
  note.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann Smith; Bob Jones")
      .AddString(msgfixture::kDisplayCc, "Carol White")
      .AddString(msgfixture::kSubject, "Quarterly report")
      .AddInt32(msgfixture::kImportance, 1)
      .AddInt32(msgfixture::kSensitivity, 0)
      .AddString(0x0C1A001E, "Bob Jones")                    // sender name
      .AddString(0x0042001E, "Bob Jones")                    // sent representing name
      .AddString(0x0E1D001E, "Quarterly report")             // normalized subject
      .AddString(0x1035001E, "<20261218.0042@example.com>")  // message id
      .AddString(0x007D001E, headers)                        // transport headers
      .AddString(0x800A001E, "Follow up")
      .AddMultiString(0x8009101E, {"Finance", "Reports"})
      .AddString(msgfixture::kBody, bench::BodyText(2048, 7))
      .AddRecipient({"Ann Smith", "ann.smith@example.com", 1})
      .AddRecipient({"Bob Jones", "bob.jones@example.com", 1})
      .AddRecipient({"Carol White", "carol.white@example.com", 2});
  return note;
}

// The note on disk, the filter, and the names the filter opens.
class Fixture {
 public:
  static Fixture &Get() {
    static Fixture fixture;
    return fixture;
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::string &path() const { return path_; }
  const msgview::Filter &filter() const { return *filter_; }
  const std::vector<std::string> &opened() const { return opened_; }
  const std::vector<std::pair<std::string, std::string>> &streams() const { return streams_; }
  const std::string &error() const { return error_; }

 private:
  Fixture() {
    char pattern[] = "/tmp/msgfilter-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      error_ = "cannot make a temporary folder";
      return;
    }
    dir_ = pattern;
    path_ = dir_ + "/note.msg";
    if (!TypicalNote().Write(path_, &error_)) return;
    msgview::Error loadError;
    filter_ = msgview::Filter::Load(MSGFILTER_LIBRARY_FILE, &loadError);
    if (filter_ == nullptr) {
      error_ = msgview::Describe(loadError);
      return;
    }

    // The top-level streams, held in memory for the filter alone; the
    // filter's opens, in its order, from one render.
    cfb::Result<cfb::Reader> reader = cfb::Reader::Open(path_);
    if (!reader.ok()) {
      error_ = reader.error().Message();
      return;
    }
    auto children = reader->ListChildren();
    for (const cfb::Child &child : *children) {
      if (child.type != cfb::EntryType::kStream) continue;
      cfb::Result<cfb::Stream> stream = reader->OpenStream(child);
      std::string bytes(static_cast<std::size_t>(stream->size()), '\0');
      stream->ReadAt(0, bytes.data(), bytes.size());
      streams_.emplace_back(child.name, bytes);
    }
    testhost::MemStorage memory;
    for (const auto &[name, bytes] : streams_) memory.Put(name, bytes);
    {
      testhost::Driver driver(memory);
      driver.Render();
    }
    for (const testhost::HostEvent &event : memory.events()) {
      if (event.kind == testhost::HostEvent::Kind::kOpen) opened_.push_back(event.name);
    }
  }

  std::string dir_;
  std::string path_;
  std::unique_ptr<msgview::Filter> filter_;
  std::vector<std::string> opened_;
  std::vector<std::pair<std::string, std::string>> streams_;
  std::string error_;
};

bool Ready(benchmark::State &state) {
  const Fixture &fixture = Fixture::Get();
  if (!fixture.error().empty()) {
    state.SkipWithError(fixture.error().c_str());
    return false;
  }
  return true;
}

// The host's whole render of the note, as text unless `format` says
// otherwise (html: the extended rendering, as msgview and the browser page
// render). False (and the error) on failure.
bool RenderThroughHost(StorageKind kind, std::string *text,
                       msgview::Format format = msgview::Format::kText) {
  const Fixture &fixture = Fixture::Get();
  msgview::StringSink sink;
  msgview::Error error;
  msgview::RenderOptions options;
  options.format = format;
  options.displayName = fixture.path();
  options.storage = kind;
  const bool ok = msgview::RenderMessage(fixture.filter(), fixture.path(), options, sink, &error);
  *text = ok ? std::move(sink.str()) : msgview::Describe(error);
  return ok;
}

// The storage alone: open the file, read the streams the filter opens, in
// its order and its 2048-byte blocks, into memory. Returns the bytes read.
std::size_t ReadLikeTheFilter(StorageKind kind, std::string *into) {
  const Fixture &fixture = Fixture::Get();
  msgview::Error error;
  std::unique_ptr<msgview::Storage> storage = msgview::OpenStorage(kind, fixture.path(), &error);
  if (storage == nullptr) return 0;
  into->clear();
  char block[2048];
  for (const std::string &name : fixture.opened()) {
    std::unique_ptr<msgview::Stream> stream = storage->OpenStream(name, &error);
    if (stream == nullptr) continue;
    std::size_t count = 0;
    while (stream->Read(block, sizeof block, &count) && count != 0) into->append(block, count);
  }
  return into->size();
}

const char *KindName(StorageKind kind) { return kind == StorageKind::kCfb ? "cfb" : "gsf"; }

void MessageHost(benchmark::State &state, StorageKind kind) {
  if (!Ready(state)) return;
  std::string text;
  for (auto _ : state) {
    if (!RenderThroughHost(kind, &text)) {
      state.SkipWithError(text.c_str());
      return;
    }
    benchmark::DoNotOptimize(text);
  }
  state.counters["streams_opened"] = static_cast<double>(Fixture::Get().opened().size());
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.SetLabel(KindName(kind));
}

// The same note as html: the per-character path through the call decoder and
// the html escape.
void MessageHostHtml(benchmark::State &state) {
  if (!Ready(state)) return;
  std::string text;
  for (auto _ : state) {
    if (!RenderThroughHost(StorageKind::kCfb, &text, msgview::Format::kHtml)) {
      state.SkipWithError(text.c_str());
      return;
    }
    benchmark::DoNotOptimize(text);
  }
  state.counters["html_bytes"] = static_cast<double>(text.size());
}

void MessageFloor(benchmark::State &state, StorageKind kind) {
  if (!Ready(state)) return;
  std::string bytes;
  bytes.reserve(1 << 16);
  for (auto _ : state) {
    if (ReadLikeTheFilter(kind, &bytes) == 0) {
      state.SkipWithError("the storage read nothing");
      return;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_read"] = static_cast<double>(bytes.size());
  state.SetLabel(KindName(kind));
}

// The filter's own work: counting routines for characters, tabs and breaks.
// The test host keeps every child it ever opened, so each iteration gets a
// fresh copy of the streams, made outside the timing.
void MessageInMemory(benchmark::State &state) {
  if (!Ready(state)) return;
  const std::vector<std::pair<std::string, std::string>> &streams = Fixture::Get().streams();
  bench::Counts counts;
  for (auto _ : state) {
    state.PauseTiming();
    auto memory = std::make_unique<testhost::MemStorage>();
    for (const auto &[name, bytes] : streams) memory->Put(name, bytes);
    state.ResumeTiming();
    {
      testhost::Driver driver(*memory);
      bench::RegisterCounting(driver.rtns(), driver.proc(), &counts);
      driver.Render();
    }
    state.PauseTiming();
    memory.reset();
    state.ResumeTiming();
  }
}

// Host and floor for both readers, in turn within each iteration: every
// ratio comes from the same run.
void MessageRatios(benchmark::State &state) {
  if (!Ready(state)) return;
  using Clock = std::chrono::steady_clock;
  double hostCfb = 0, floorCfb = 0, hostGsf = 0, floorGsf = 0;
  std::string text;
  std::string bytes;
  bytes.reserve(1 << 16);
  auto timed = [](double *total, auto &&work) {
    const auto start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *total += seconds;
    return seconds;
  };
  for (auto _ : state) {
    double spent = 0;
    spent += timed(&hostCfb, [&] { RenderThroughHost(StorageKind::kCfb, &text); });
    spent += timed(&floorCfb, [&] { ReadLikeTheFilter(StorageKind::kCfb, &bytes); });
    spent += timed(&hostGsf, [&] { RenderThroughHost(StorageKind::kGsf, &text); });
    spent += timed(&floorGsf, [&] { ReadLikeTheFilter(StorageKind::kGsf, &bytes); });
    state.SetIterationTime(spent);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["host_cfb_us"] = hostCfb * 1e6 / n;
  state.counters["floor_cfb_us"] = floorCfb * 1e6 / n;
  state.counters["host_gsf_us"] = hostGsf * 1e6 / n;
  state.counters["floor_gsf_us"] = floorGsf * 1e6 / n;
  state.counters["host_over_floor_cfb"] = hostCfb / floorCfb;
  state.counters["host_over_floor_gsf"] = hostGsf / floorGsf;
  state.counters["floor_gsf_over_cfb"] = floorGsf / floorCfb;
  state.counters["host_gsf_over_cfb"] = hostGsf / hostCfb;
}

BENCHMARK_CAPTURE(MessageHost, cfb, StorageKind::kCfb)
    ->Name("Message/host/cfb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MessageHost, gsf, StorageKind::kGsf)
    ->Name("Message/host/gsf")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MessageHostHtml)->Name("Message/host/cfb/html")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MessageFloor, cfb, StorageKind::kCfb)
    ->Name("Message/floor/cfb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MessageFloor, gsf, StorageKind::kGsf)
    ->Name("Message/floor/gsf")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MessageInMemory)->Name("Message/in-memory-host")->Unit(benchmark::kMicrosecond);
BENCHMARK(MessageRatios)->Name("Message/ratios")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
