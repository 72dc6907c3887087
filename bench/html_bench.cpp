// The HTML body's text converter (src/html/html_text.h) on a large HTML mail
// written the way Outlook writes one: Word's head with its style block and
// conditional comments, MsoNormal paragraphs with <o:p>, spans with style
// attributes, links, character references, signature and data tables, and a
// quoted reply. The text goes to a sink that calls counting routines through
// function pointers, as the filter's output routines are called.
//   HtmlText/convert  the converter, one Feed per unit
//   HtmlText/floor    a plain loop that passes every unit to the same sink
//   HtmlText/ratio    both, interleaved in each iteration; the reported time
//                     is the converter's, convert_over_floor its time over
//                     the floor's
// Rates are in bytes of UTF-16 input. MSGFILTER_BENCH_HTML_MIB sets the size
// of the body in MiB of UTF-16 (default 8).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "html/html_text.h"
#include "random.h"

namespace {

// Builds one large HTML body in memory, as UTF-16 units, and measures how fast it passes through
// the converter and through a bare loop. Body() makes the units at its first call and keeps them,
// so the benchmarks share one input and its making stays out of the timed loops. Convert and Floor
// each make their own Sink, which forwards to the counting functions and adds to the caller's
// Counts. Those totals are then handed to DoNotOptimize, so the work behind them cannot be
// dropped. SetRate turns the iterations into bytes per second and must therefore run after the
// loop.
struct Counts {
  std::uint64_t chars = 0;
  std::uint64_t tabs = 0;
  std::uint64_t breaks = 0;
  std::uint64_t sum = 0;  // of the units, so that no call is dead
};

// Adding the unit's value to the sum makes the result depend on what was passed, not just on how
// often the function was called.
void CountChar(Counts *counts, uint16_t unit) {
  ++counts->chars;
  counts->sum += unit;
}
void CountTab(Counts *counts) { ++counts->tabs; }
void CountBreak(Counts *counts) { ++counts->breaks; }

// The three signatures must match CountChar, CountTab and CountBreak, which MakeSink puts here in
// this order.
struct Routines {
  void (*ch)(Counts *, uint16_t);
  void (*tab)(Counts *);
  void (*brk)(Counts *);
};

// The converter takes this type as its template parameter, while Floor uses Char alone. The sink
// does not own the counts, so they must outlive it.
struct Sink {
  Routines routines;
  Counts *counts;
  void Char(uint16_t unit) { routines.ch(counts, unit); }
  void Tab() { routines.tab(counts); }
  void LineBreak() { routines.brk(counts); }
};

// The pointers are hidden from the optimizer before they are copied into the sink. Both Convert
// and Floor come through here, so they pay the same price for a call.
Sink MakeSink(Counts *counts) {
  Routines routines{CountChar, CountTab, CountBreak};
  // Keeps the compiler from calling them directly.
  benchmark::DoNotOptimize(routines);
  return Sink{routines, counts};
}

using bench::Random;

// Words outside ASCII may hold two-byte UTF-8 letters only, because the decoding at the end of
// HtmlBody knows no longer sequences. A hex escape also takes in every hex digit that follows it,
// so a letter from a to f straight after one needs a split string literal.
const char *const kWords[] = {"the",          "figures",
                              "for",          "quarter",
                              "are",          "in",
                              "revenue",      "costs",
                              "meeting",      "Monday",
                              "please",       "review",
                              "attached",     "report",
                              "draft",        "budget",
                              "caf\xC3\xA9",  "r\xC3\xA9sum\xC3\xA9",
                              "na\xC3\xAFve", "team",
                              "schedule",     "deadline",
                              "project",      "client",
                              "invoice",      "M\xC3\xBCnchen",
                              "update",       "regarding",
                              "agenda",       "minutes",
                              "action",       "items",
                              "follow-up",    "thanks"};
// The references are plain ASCII in the source, named and decimal ones mixed, so they reach the
// converter as several units each and not as the character they stand for.
const char *const kRefs[] = {"&nbsp;", "&amp;",   "&#8217;",  "&rsquo;", "&ldquo;", "&rdquo;",
                             "&euro;", "&#8211;", "&hellip;", "&lt;",    "&gt;",    "&eacute;"};

// Appends 6 to 19 words and a full stop. The order of the random draws is part of the result: one
// draw more or less here changes everything generated after it, and rates measured before and
// after are then for different bodies.
void Sentence(Random &rnd, std::string &out) {
  const std::uint32_t words = 6 + rnd.Below(14);
  for (std::uint32_t i = 0; i < words; ++i) {
    // About one gap in nine is a line break in the source instead of a space. The first word gets
    // no separator, so no number is drawn for it.
    if (i != 0) out += rnd.Below(9) == 0 ? "\r\n" : " ";
    if (rnd.Below(12) == 0) {
      out += kRefs[rnd.Below(sizeof kRefs / sizeof kRefs[0])];
      out += ' ';
    }
    const char *word = kWords[rnd.Below(sizeof kWords / sizeof kWords[0])];
    // Three of sixteen values wrap the word in bold, a styled span or a link; the other thirteen
    // leave it plain.
    switch (rnd.Below(16)) {
      case 0:
        out += "<b>";
        out += word;
        out += "</b>";
        break;
      case 1:
        out += "<span style='font-size:10.0pt;font-family:\"Arial\",sans-serif;color:#1F497D'>";
        out += word;
        out += "</span>";
        break;
      case 2:
        out += "<a href=\"https://intranet.example.com/docs?id=42&amp;view=full\">";
        out += word;
        out += "</a>";
        break;
      default:
        out += word;
        break;
    }
  }
  out += ".";
}

// The body as UTF-8 first (it is ASCII but for a few words), then as units.
std::vector<uint16_t> HtmlBody() {
  const char *mib = std::getenv("MSGFILTER_BENCH_HTML_MIB");
  const long value = mib != nullptr ? std::strtol(mib, nullptr, 10) : 8;
  // Unset, zero, negative or non-numeric values all give 8. The shift makes bytes and the halving
  // makes units: 8 MiB is 8,388,608 bytes, so 4,194,304 units.
  const std::size_t units_wanted = (static_cast<std::size_t>(value > 0 ? value : 8) << 20) / 2;

  std::string html =
      "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:w=\"urn:schemas-microsoft-com:office:word\">\r\n<head>\r\n"
      "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
      "<meta name=Generator content=\"Microsoft Word 15 (filtered medium)\">\r\n"
      "<!--[if !mso]><style>v\\:* {behavior:url(#default#VML);}\r\no\\:* "
      "{behavior:url(#default#VML);}\r\n</style><![endif]--><style><!--\r\n";
  // Each rule has a > in its selector and another in a CSS comment, so the style block is full of
  // such characters that do not end a tag.
  for (int i = 0; i < 200; ++i) {
    html += "p.MsoStyle" + std::to_string(i) + ", li.MsoStyle" + std::to_string(i) +
            " > span\r\n\t{margin:0cm;\r\n\tfont-size:11.0pt;\r\n\tfont-family:\"Calibri\","
            "sans-serif;}\r\n/* a > b */\r\n";
  }
  html +=
      "--></style><!--[if gte mso 9]><xml>\r\n<o:shapedefaults v:ext=\"edit\" spidmax=\"1026\" "
      "/>\r\n</xml><![endif]-->\r\n</head>\r\n"
      "<body lang=EN-US link=\"#0563C1\" vlink=\"#954F72\" style='word-wrap:break-word'>\r\n"
      "<div class=WordSection1>\r\n";
  // The seed is fixed, so that runs of the same size get the same body. It must not be zero:
  // xorshift never leaves a zero state.
  Random rnd{12345};
  // The length here is in UTF-8 bytes, while the target is in units. A two-byte letter counts
  // twice, and the last piece and the closing tags come on top, so the final number of units is
  // only near the target.
  while (html.size() < units_wanted) {
    // One piece in ten is an empty paragraph, one a table, one a reply header, and the remaining
    // seven are paragraphs of one or two sentences.
    switch (rnd.Below(10)) {
      case 0:
        html += "<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n";
        break;
      case 1: {
        html +=
            "<table class=MsoNormalTable border=0 cellspacing=0 cellpadding=0 "
            "style='border-collapse:collapse'>\r\n";
        // Two to seven rows, each with four cells.
        const std::uint32_t rows = 2 + rnd.Below(6);
        for (std::uint32_t r = 0; r < rows; ++r) {
          html += "<tr>";
          for (int c = 0; c < 4; ++c) {
            html +=
                "<td width=150 valign=top style='width:112.5pt;border:solid windowtext "
                "1.0pt;padding:0cm 5.4pt 0cm 5.4pt'><p class=MsoNormal>";
            html += kWords[rnd.Below(sizeof kWords / sizeof kWords[0])];
            html += " &#8364;" + std::to_string(rnd.Below(100000)) + "<o:p></o:p></p></td>\r\n";
          }
          html += "</tr>\r\n";
        }
        html += "</table>\r\n";
        break;
      }
      case 2:
        html +=
            "<div style='border:none;border-top:solid #E1E1E1 1.0pt;padding:3.0pt 0cm 0cm "
            "0cm'><p class=MsoNormal><b>From:</b> Alice Smith &lt;alice@example.com&gt; "
            "<br><b>Sent:</b> Monday, 3 March 2025 10:15<br><b>To:</b> Bob "
            "&lt;bob@example.com&gt;<br><b>Subject:</b> RE: Q3 figures<o:p></o:p></p>"
            "</div>\r\n";
        break;
      default:
        html += "<p class=MsoNormal>";
        Sentence(rnd, html);
        if (rnd.Below(2) == 0) {
          html += ' ';
          Sentence(rnd, html);
        }
        html += "<o:p></o:p></p>\r\n";
        break;
    }
  }
  html += "</div>\r\n</body>\r\n</html>\r\n";

  std::vector<uint16_t> units;
  // No byte gives more than one unit, so this is an upper bound and the vector does not grow
  // during the loop.
  units.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    const auto b = static_cast<unsigned char>(html[i]);
    if (b < 0x80) {
      units.push_back(b);
      ++i;
    } else {  // the two-byte letters of kWords
      // The lead byte gives the upper five bits and the next byte the lower six. For C3 A9, 0xC3 &
      // 0x1F is 3, shifted to 0xC0, and 0xA9 & 0x3F is 0x29, together 0xE9. Reading i + 1 stays
      // inside the string because the words hold whole pairs and the body ends in ASCII.
      units.push_back(static_cast<uint16_t>(((b & 0x1F) << 6) |
                                            (static_cast<unsigned char>(html[i + 1]) & 0x3F)));
      i += 2;
    }
  }
  return units;
}

// The environment variable is read once, at the first call. The benchmarks call this before their
// loops, which keeps the generation out of the measured time.
const std::vector<uint16_t> &Body() {
  static const std::vector<uint16_t> body = HtmlBody();
  return body;
}

// A new converter for each call, so a pass starts at the beginning of a document. Finish belongs
// after the last unit.
void Convert(const std::vector<uint16_t> &units, Counts *counts) {
  Sink sink = MakeSink(counts);
  msgfilter::html::HtmlText<Sink> html(sink);
  for (const uint16_t unit : units) html.Feed(unit);
  html.Finish();
}

// Sends the markup along with the text, one indirect call per unit, with no decision about any of
// them.
void Floor(const std::vector<uint16_t> &units, Counts *counts) {
  Sink sink = MakeSink(counts);
  for (const uint16_t unit : units) sink.Char(unit);
}

// Two bytes for each unit. Under manual timing the library divides by the time given to
// SetIterationTime, so in HtmlRatio this rate is the converter's alone.
void SetRate(benchmark::State &state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(2 * Body().size()));
}

void HtmlConvert(benchmark::State &state) {
  const std::vector<uint16_t> &units = Body();
  Counts counts;
  for (auto _ : state) {
    // Starting from zero each time leaves the counts of a single pass after the loop, which
    // text_share relies on.
    counts = Counts{};
    Convert(units, &counts);
    benchmark::DoNotOptimize(counts);
  }
  SetRate(state);
  // Char calls per input unit, without tabs and breaks: 0.25 would mean one character out for four
  // units in.
  state.counters["text_share"] =
      static_cast<double>(counts.chars) / static_cast<double>(units.size());
}

void HtmlFloor(benchmark::State &state) {
  const std::vector<uint16_t> &units = Body();
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    Floor(units, &counts);
    benchmark::DoNotOptimize(counts);
  }
  SetRate(state);
}

// Floor and converter in turn within every iteration, so that both see the
// same machine; the reported time is the converter's.
void HtmlRatio(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<uint16_t> &units = Body();
  double floor_seconds = 0;
  double convert_seconds = 0;
  for (auto _ : state) {
    Counts floor;
    Counts convert;
    const auto t0 = Clock::now();
    Floor(units, &floor);
    // One reading ends the floor's time and starts the converter's, so nothing falls between the
    // two.
    const auto t1 = Clock::now();
    Convert(units, &convert);
    const auto t2 = Clock::now();
    // Both results are used after the last clock reading, so this costs neither side anything.
    benchmark::DoNotOptimize(floor);
    benchmark::DoNotOptimize(convert);
    const double floor_time = std::chrono::duration<double>(t1 - t0).count();
    const double convert_time = std::chrono::duration<double>(t2 - t1).count();
    floor_seconds += floor_time;
    convert_seconds += convert_time;
    // Needed in every iteration, since the benchmark is registered with UseManualTime. The floor's
    // time is left out here and goes only into the counters.
    state.SetIterationTime(convert_time);
  }
  SetRate(state);
  const double bytes =
      2.0 * static_cast<double>(units.size()) * static_cast<double>(state.iterations());
  // Megabytes of 1,000,000 bytes, not MiB.
  state.counters["floor_MB_per_s"] = bytes / floor_seconds / 1e6;
  state.counters["convert_MB_per_s"] = bytes / convert_seconds / 1e6;
  // A ratio of sums over all iterations, so long iterations weigh more than in a mean of ratios.
  // With 0.2 s against 0.05 s it is 4.
  state.counters["convert_over_floor"] = convert_seconds / floor_seconds;
}

BENCHMARK(HtmlConvert)->Name("HtmlText/convert")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlFloor)->Name("HtmlText/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlRatio)->Name("HtmlText/ratio")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
