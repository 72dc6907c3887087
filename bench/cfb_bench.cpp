// Our compound-file reader on the corpus (../shared/corpus), as a message's
// render uses it:
//   Cfb/corpus/load   each file opened (read, or a block at a time) and its
//                     header checked, nothing looked up
//   Cfb/corpus/opens  the same, then every stream of every storage opened by
//                     its path from the root twice (a render tests a stream,
//                     then shows it), the first 8 bytes of each read, and a
//                     name that no storage holds asked of each
// The paths are listed once, before the timing. Without the corpus both
// skip.
#include <benchmark/benchmark.h>
#include <cfb/reader.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifndef MSGFILTER_CORPUS_DIR
#error "MSGFILTER_CORPUS_DIR must name the corpus folder"
#endif

namespace {

struct File {
  std::string path;
  std::vector<std::string> streams;   // paths from the root
  std::vector<std::string> storages;  // "" for the root
};

// Every stream and storage below `storage`, at most 8 storages deep.
void List(const cfb::Reader &reader, const cfb::Child &storage, const std::string &prefix,
          int depth, File *file) {
  file->storages.push_back(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1));
  cfb::Result<std::vector<cfb::Child>> children = reader.ListChildren(storage);
  if (!children.ok()) return;
  for (const cfb::Child &child : *children) {
    if (child.type == cfb::EntryType::kStream) {
      file->streams.push_back(prefix + child.name);
    } else if (depth < 8) {
      List(reader, child, prefix + child.name + "/", depth + 1, file);
    }
  }
}

const std::vector<File> &Corpus() {
  static const std::vector<File> files = [] {
    std::vector<File> found;
    std::error_code error;
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(MSGFILTER_CORPUS_DIR, error)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      });
      if (!entry.is_regular_file() || ext != ".msg") continue;
      cfb::Result<cfb::Reader> reader = cfb::Reader::Open(entry.path().string());
      if (!reader.ok()) continue;
      File file{entry.path().string(), {}, {}};
      List(*reader, reader->Root(), "", 0, &file);
      found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
              [](const File &a, const File &b) { return a.path < b.path; });
    return found;
  }();
  return files;
}

void CorpusLoad(benchmark::State &state) {
  const std::vector<File> &files = Corpus();
  if (files.empty()) {
    state.SkipWithError("no corpus at " MSGFILTER_CORPUS_DIR);
    return;
  }
  for (auto _ : state) {
    for (const File &file : files) {
      cfb::Result<cfb::Reader> reader = cfb::Reader::Open(file.path);
      benchmark::DoNotOptimize(reader.ok());
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["us_per_file"] = benchmark::Counter(
      static_cast<double>(files.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void CorpusOpens(benchmark::State &state) {
  const std::vector<File> &files = Corpus();
  if (files.empty()) {
    state.SkipWithError("no corpus at " MSGFILTER_CORPUS_DIR);
    return;
  }
  std::size_t opens = 0;
  for (const File &file : files) opens += 2 * file.streams.size() + file.storages.size();
  std::uint8_t head[8];
  for (auto _ : state) {
    for (const File &file : files) {
      cfb::Result<cfb::Reader> reader = cfb::Reader::Open(file.path);
      if (!reader.ok()) continue;
      for (int twice = 0; twice < 2; ++twice) {
        for (const std::string &path : file.streams) {
          cfb::Result<cfb::Stream> stream = reader->OpenStreamAtPath(path);
          if (stream.ok()) benchmark::DoNotOptimize(stream->ReadAt(0, head, sizeof head));
        }
      }
      for (const std::string &storage : file.storages) {
        const std::string missing =
            storage.empty() ? "__substg1.0_FFFF001F" : storage + "/__substg1.0_FFFF001F";
        benchmark::DoNotOptimize(reader->OpenStreamAtPath(missing).ok());
      }
    }
  }
  state.counters["opens"] = static_cast<double>(opens);
  state.counters["ns_per_open"] = benchmark::Counter(
      static_cast<double>(opens),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK(CorpusLoad)->Name("Cfb/corpus/load")->Unit(benchmark::kMicrosecond);
BENCHMARK(CorpusOpens)->Name("Cfb/corpus/opens")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
