// The formatted body from the stored RTF (viewer/src/rtf/), on generated
// bodies of a given size, to show that each step is linear in its input:
//   Decompress/<MiB>        an LZFu stream (literal runs and references)
//   DeEncapsulate/<MiB>     encapsulated HTML: tag groups, htmlrtf spans,
//                           \'hh in a Cyrillic font, \uN pairs
//   RtfToHtml/<MiB>         ordinary RTF: paragraphs with bold, italic,
//                           sizes, colours, links, \'hh and \uN
//   RtfToText/<MiB>         the same body to text
//   Table/<rows>            a table of <rows> rows of four cells, to HTML
//   CorpusDecompress,       the RTF bodies of the sample messages in
//   CorpusBody              ../shared/corpus (skipped without them):
//                           decompressed; decompressed and read as the
//                           shown body is (ReadRtfBody, without text)
// bytes_per_second is of the input; sizes 5 and 20 MiB, 2,500 and 10,000
// rows: linear time gives the same rate at both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cfb/reader.h"
#include "rtf/encapsulation.h"
#include "rtf/lzfu.h"
#include "rtf/rtf_body.h"
#include "rtf/rtf_html.h"

namespace {

using namespace msgview::rtf;

// Feeds the functions of msgview::rtf with RTF that is either generated here or taken from stored
// messages. The generators repeat one fixed piece until the wanted size or row count is reached,
// so a larger input is more of the same. Compressed wraps such a body as a stored stream for
// Decompress, while the other converters get the plain RTF. The corpus benchmarks share one list
// of bodies, read from disk once. Inputs are ready before the timed loops start, and the rate is
// taken from the size of the input, not of the output.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// The result is at least the wanted size, and over it by less than one round of the loop plus the
// closing brace.
std::string NativeBody(std::size_t size) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 "
      "Arial Cyr;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs20 ";
  std::uint32_t n = 0;
  while (rtf.size() < size) {
    // Bold is switched off by a control word, while italic and colour end with their group, so
    // both ways of ending a format are in the input.
    rtf += "\\pard Plain words of a paragraph, \\b bold\\b0 , {\\i italic} and {\\cf1 red} text; ";
    rtf += "{\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} \\u8364? {\\fs28 larger} ";
    // Every fourth paragraph gets a link.
    if (++n % 4 == 0) {
      rtf +=
          "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/page\"}{\\fldrslt{\\ul\\cf2 a "
          "link}}} ";
    }
    rtf += "and the end of it.\\par\n";
  }
  return rtf + "}";
}

// The htmltag groups carry the original HTML, and what stands between \htmlrtf and \htmlrtf0 is
// for RTF readers only. Braces inside those spans still open and close real groups. They have to
// balance within one round, or the nesting would grow with the size of the body.
std::string HtmlBody(std::size_t size) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 "
      "Arial;}}\\uc1\\pard\\plain\\f0\\fs24 {\\*\\htmltag19 <html><body>}";
  while (rtf.size() < size) {
    rtf += "{\\*\\htmltag64}{\\*\\htmltag84 <p class=\"MsoNormal\">}\\htmlrtf {\\htmlrtf0 Text of ";
    rtf +=
        "a paragraph \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\u-10179?\\u-8694? and "
        "{\\*\\htmltag84 <b>}\\htmlrtf {\\b \\htmlrtf0 bold{\\*\\htmltag92 </b>}\\htmlrtf }"
        "\\htmlrtf0  words.{\\*\\htmltag244 <o:p>}{\\*\\htmltag252 </o:p>}\\htmlrtf\\par}"
        "\\htmlrtf0\n{\\*\\htmltag92 </p>}\n";
  }
  return rtf + "{\\*\\htmltag27 </body></html>}}";
}

std::string TableBody(std::size_t rows) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (std::size_t r = 0; r < rows; ++r) {
    // Every row repeats its full definition. The four \cellx edges must match the four cells
    // written below.
    rtf += "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\cellx8000\\pard\\intbl ";
    for (int c = 0; c < 4; ++c) rtf += "{\\b cell} " + std::to_string(r) + "\\cell ";
    rtf += "\\row\n";
  }
  return rtf + "\\pard after\\par}";
}

// Lowest byte first: 300, which is 0x12C, becomes 2C 01 00 00. The shift binds tighter than the &,
// so each round masks the shifted value.
void PutLe32(std::string *out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// An LZFu stream of `text`: runs of seven literals and one reference to the
// dictionary's preload ("{\rtf1\ans", 9 bytes), then the end marker.
std::string Compressed(const std::string &text) {
  std::string data;
  std::string raw;
  // The write position in the 4096-byte dictionary, which starts right after the preloaded text.
  // It has to be followed here because the end marker must name it.
  std::size_t write = 207;
  std::size_t at = 0;
  while (at < text.size()) {
    // Control bits are read from the lowest up: seven zeros for the literals, then a one for the
    // reference.
    data.push_back(static_cast<char>(0x80));
    for (int i = 0; i < 7; ++i) {
      // Once the text runs out, spaces fill the run, because the control byte promises seven
      // literals.
      const char c = at < text.size() ? text[at++] : ' ';
      data.push_back(c);
      raw.push_back(c);
    }
    // The upper 12 bits are the offset and the lower 4 the length less two, so 7 means 9 bytes.
    // The explicit count is needed because the literal begins with a zero byte.
    data.append("\x00\x07", 2);  // offset 0, 9 bytes
    // Only the length of raw is used, for the size field in the header.
    raw.append("{\\rtf1\\an");
    // Seven literals and nine copied bytes move the position by 16, and it wraps at the end of the
    // dictionary.
    write = (write + 16) % 4096;
  }
  // The lowest bit is set, so the first item is a reference. One that points at the write position
  // itself ends the stream. After a single group that is 207 + 16 = 223, or 0xDF, stored as 0D F0.
  data.push_back(1);
  data.push_back(static_cast<char>(write >> 4));
  data.push_back(static_cast<char>((write & 0xF) << 4));
  std::string stored;
  // The first field counts everything after itself: the data and the other three fields of four
  // bytes each, hence 12. The checksum covers the data alone.
  PutLe32(&stored, static_cast<std::uint32_t>(data.size() + 12));
  PutLe32(&stored, static_cast<std::uint32_t>(raw.size()));
  PutLe32(&stored, kCompressed);
  PutLe32(&stored, Crc32(data));
  return stored + data;
}

// The argument is the size of the text before compression. Seven bytes of it become ten stored
// bytes and sixteen decompressed ones, so 5 MiB gives about 7.1 MiB of input and 11.4 MiB of
// output.
void BM_Decompress(benchmark::State &state) {
  const std::string stored =
      Compressed(NativeBody(static_cast<std::size_t>(state.range(0)) * kMiB));
  for (auto _ : state) {
    // Output is about 1.6 times the input here, so twice the stored size is enough room.
    const Decompressed out = Decompress(stored, stored.size() * 2);
    if (out.status != DecompressStatus::kOk) state.SkipWithError(out.notice.c_str());
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}

// The result is created and destroyed inside the loop, so its allocation and release are part of
// the time.
void BM_DeEncapsulate(benchmark::State &state) {
  const std::string rtf = HtmlBody(static_cast<std::size_t>(state.range(0)) * kMiB);
  for (auto _ : state) {
    const Converted out = DeEncapsulate(rtf);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

void BM_RtfToHtml(benchmark::State &state) {
  const std::string rtf = NativeBody(static_cast<std::size_t>(state.range(0)) * kMiB);
  for (auto _ : state) {
    const Converted out = RtfToHtml(rtf);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

// Uses the same input as BM_RtfToHtml, so the two rates can be compared directly.
void BM_RtfToText(benchmark::State &state) {
  const std::string rtf = NativeBody(static_cast<std::size_t>(state.range(0)) * kMiB);
  for (auto _ : state) {
    const Converted out = RtfToText(rtf);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

// The argument is a number of rows, not MiB. Row numbers get longer as the table grows, which the
// rate in bytes allows for.
void BM_Table(benchmark::State &state) {
  const std::string rtf = TableBody(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const Converted out = RtfToHtml(rtf);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

// Changes ASCII letters only and does not depend on the locale, so .MSG and .msg compare equal.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// Every stored RTF body of the sample messages, theirs and their embedded
// messages' (a stack of storages, no recursion), in file order.
const std::vector<std::string> &CorpusBodies() {
  static const std::vector<std::string> bodies = [] {
    std::vector<std::string> found;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a missing folder gives an empty range instead of an exception, and the
    // benchmarks then report that there are no bodies.
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(SHARED_CORPUS_DIR, error)) {
      if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".msg") {
        files.push_back(entry.path());
      }
    }
    // Directory order is unspecified; sorting gives the same sequence on every run.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
      auto reader = cfb::Reader::Open(file.string());
      if (!reader) continue;
      std::vector<cfb::Child> storages{reader->Root()};
      while (!storages.empty()) {
        // A copy, because the pop destroys the element and later pushes may move the others.
        const cfb::Child storage = storages.back();
        storages.pop_back();
        auto children = reader->ListChildren(storage);
        if (!children) continue;
        for (const cfb::Child &child : *children) {
          const std::string name = Lower(child.name);
          if (child.type == cfb::EntryType::kStorage) {
            // Only attachments and the message embedded in one are followed. Other storages are
            // left out, and the continue below keeps any storage from being taken for a body.
            if (name.starts_with("__attach_version1.0_") || name == "__substg1.0_3701000d") {
              storages.push_back(child);
            }
            continue;
          }
          if (name != "__substg1.0_10090102") continue;
          auto stream = reader->OpenStream(child);
          if (!stream) continue;
          std::string bytes(static_cast<std::size_t>(stream->size()), '\0');
          // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the
          // end.
          bytes.resize(stream->ReadAt(0, bytes.data(), bytes.size()));
          found.push_back(std::move(bytes));
        }
      }
    }
    return found;
  }();
  return bodies;
}

std::int64_t StoredBytes(const std::vector<std::string> &bodies) {
  std::int64_t total = 0;
  for (const std::string &body : bodies) total += static_cast<std::int64_t>(body.size());
  return total;
}

void BM_CorpusDecompress(benchmark::State &state) {
  const std::vector<std::string> &bodies = CorpusBodies();
  if (bodies.empty()) {
    state.SkipWithError("no RTF bodies in ../shared/corpus");
    return;
  }
  for (auto _ : state) {
    for (const std::string &stored : bodies) {
      // Real bodies have no known ratio, so the allowance is a fixed 256 MiB instead of a multiple
      // of the input.
      const Decompressed out = Decompress(stored, std::size_t{256} << 20);
      benchmark::DoNotOptimize(out.text.data());
    }
  }
  // One iteration goes through the whole list, so it counts for the sum of all stored sizes.
  state.SetBytesProcessed(state.iterations() * StoredBytes(bodies));
}

void BM_CorpusBody(benchmark::State &state) {
  const std::vector<std::string> &bodies = CorpusBodies();
  if (bodies.empty()) {
    state.SkipWithError("no RTF bodies in ../shared/corpus");
    return;
  }
  RtfBodyOptions options;
  // Turns the plain text off, so the time is that of decompressing and making the html.
  options.text = false;
  for (auto _ : state) {
    for (const std::string &stored : bodies) {
      const RtfBody body = ReadRtfBody(stored, options);
      benchmark::DoNotOptimize(body.html.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * StoredBytes(bodies));
}

// The sizes are a factor of four apart. With linear work the time grows fourfold and the rate
// stays level; a falling rate points to a step that grows faster than its input.
BENCHMARK(BM_Decompress)->Name("Decompress")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeEncapsulate)->Name("DeEncapsulate")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToHtml)->Name("RtfToHtml")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToText)->Name("RtfToText")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table)->Name("Table")->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusDecompress)->Name("CorpusDecompress")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorpusBody)->Name("CorpusBody")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
