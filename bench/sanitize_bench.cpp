// The HTML sanitizer (msgview/sanitize.h) on a mail written the way Outlook
// writes one: Word's head with its XML in conditional comments and its
// <style> block of font and Mso style definitions, then MsoNormal
// paragraphs whose spans each carry a style attribute, links, a reply's
// header block, a table and a signature with a cid: image.
//   Sanitize/outlook     the whole body, as msgview -f json sanitizes it
//                        (cid: images kept, no style scope)
//   Sanitize/scoped      the same, as -f html does (its rules scoped)
//   Sanitize/stylesheet  the <style> block's text alone (SanitizeStylesheet)
//   Sanitize/files       the bodies named in the file MSGVIEW_BENCH_SANITIZE_FILES
//                        (one path a line), each in turn, as outlook does
// Rates are in bytes of HTML input. MSGVIEW_BENCH_SANITIZE_KIB sets the
// size of the body in KiB (default 48, the size of a long reply).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/css.h"
#include "msgview/sanitize.h"
#include "random.h"

namespace {

using bench::Pick;
using bench::Random;

// Two entries hold a two-byte UTF-8 character, so the body is not plain ASCII. The escape \xBC
// ends before the n of its word because n is not a hex digit; a letter from a to f there would be
// read as part of the escape.
const char *const kWords[] = {
    "the",         "figures",        "for",     "quarter",  "are",    "in",
    "revenue",     "costs",          "meeting", "Monday",   "please", "review",
    "attached",    "report",         "draft",   "budget",   "team",   "project",
    "caf\xC3\xA9", "deadline",       "client",  "invoice",  "update", "agenda",
    "minutes",     "M\xC3\xBCnchen", "action",  "follow-up"};
const char *const kRefs[] = {"&nbsp;", "&amp;", "&#8217;", "&rsquo;", "&quot;", "&lt;", "&gt;"};
// Paragraph puts these inside a style attribute quoted with ', so an entry may hold double quotes
// but no single one. The parentheses mark two adjacent literals that join into one entry.
const char *const kSpanStyles[] = {
    ("font-size:11.0pt;font-family:\"Calibri\",sans-serif;mso-ascii-theme-font:minor-latin;"
     "mso-hansi-theme-font:minor-latin;mso-fareast-language:EN-US"),
    "font-size:10.0pt;font-family:\"Tahoma\",sans-serif;color:black",
    "mso-bookmark:_MailOriginal",
    "color:#1F497D",
    "font-size:10.0pt;font-family:\"Arial\",sans-serif;color:#000066",
};
const char *const kFonts[] = {"Cambria Math", "Calibri", "Tahoma", "Consolas", "Segoe UI"};
// Each name becomes one rule with three selectors (p, li and div), so the six names give 18
// selectors.
const char *const kStyleNames[] = {"MsoNormal",  "MsoHyperlink", "MsoHyperlinkFollowed",
                                   "msonormal0", "EmailStyle18", "MsoChpDefault"};

// Appends everything up to </head> and draws nothing at random, so its bytes are the same on each
// call. The caller opens and closes the body.
void Head(std::string &html) {
  html +=
      "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:w=\"urn:schemas-microsoft-com:office:word\" "
      "xmlns=\"http://www.w3.org/TR/REC-html40\"><head>"
      "<meta name=ProgId content=Word.Document><meta name=Generator content=\"Microsoft Word "
      "15\"><link rel=File-List href=\"cid:filelist.xml@01D2951D.C5191030\">"
      "<!--[if !mso]><style>v\\:* {behavior:url(#default#VML);}\n"
      "o\\:* {behavior:url(#default#VML);}\n</style><![endif]--><!--[if gte mso 9]><xml>\n"
      "<w:LatentStyles DefLockedState=\"false\" LatentStyleCount=\"374\">\n";
  // These lines sit inside a conditional comment, so they are bulk for the parser to skip.
  // Priority wraps at 40: entry 45 has priority 5 and the name "heading 45".
  for (int i = 0; i < 60; ++i) {
    html += "<w:LsdException Locked=\"false\" Priority=\"" + std::to_string(i % 40) +
            "\" SemiHidden=\"true\" UnhideWhenUsed=\"true\" Name=\"heading " + std::to_string(i) +
            "\"/>\n";
  }
  // Ends the conditional comment and opens the real style block. Sheet searches for <style>
  // followed directly by <!--, a pair that the earlier <style> in the [if !mso] comment does not
  // form.
  html += "</w:LatentStyles>\n</xml><![endif]--><style><!--\n/* Font Definitions */\n";
  for (const char *font : kFonts) {
    html += "@font-face\n\t{font-family:\"";
    html += font;
    html +=
        "\";\n\tpanose-1:2 15 5 2 2 2 4 3 2 4;\n\tmso-font-charset:0;\n"
        "\tmso-generic-font-family:swiss;\n\tmso-font-pitch:variable;\n"
        "\tmso-font-signature:-536859905 -1073732485 9 0 511 0;}\n";
  }
  html += "/* Style Definitions */\n";
  for (const char *name : kStyleNames) {
    html += "p.";
    html += name;
    html += ", li.";
    html += name;
    html += ", div.";
    html += name;
    html +=
        "\n\t{mso-style-unhide:no;\n\tmso-style-qformat:yes;\n\tmso-style-parent:\"\";\n"
        "\tmargin:0cm;\n\tmargin-bottom:.0001pt;\n\tmso-pagination:widow-orphan;\n"
        "\tfont-size:12.0pt;\n\tfont-family:\"Times New Roman\",serif;\n"
        "\tmso-fareast-font-family:Calibri;\n\tmso-fareast-theme-font:minor-latin;}\n";
  }
  // Adds selectors without the p/li/div pattern and the at-rules @page and @media, the latter with
  // a rule nested in its braces, before the sheet's own --> and the end tag.
  html +=
      "a:link, span.MsoHyperlink\n\t{mso-style-priority:99;\n\tcolor:blue;\n"
      "\ttext-decoration:underline;\n\ttext-underline:single;}\n"
      "@page WordSection1\n\t{size:612.0pt 792.0pt;\n\tmargin:72.0pt 72.0pt 72.0pt 72.0pt;}\n"
      "div.WordSection1\n\t{page:WordSection1;}\n"
      "@media print { p.MsoNormal { margin: 0 } }\n"
      "--></style></head>";
}

// Appends at least six words and a full stop. The draws come from the caller's generator, so
// adding, removing or reordering one changes the text generated after it.
void Sentence(Random &rnd, std::string &html) {
  const std::uint32_t words = 6 + rnd.Below(14);
  for (std::uint32_t i = 0; i < words; ++i) {
    // No separator goes before the first word, and none is drawn for it. Some gaps are a newline,
    // so text runs are broken across lines.
    if (i != 0) html += rnd.Below(9) == 0 ? "\n" : " ";
    // The reference stands as an extra word with its own space and does not count towards the
    // sentence's length.
    if (rnd.Below(12) == 0) {
      html += Pick(rnd, kRefs);
      html += ' ';
    }
    const char *word = Pick(rnd, kWords);
    switch (rnd.Below(16)) {
      case 0:
        html += "<b>";
        html += word;
        html += "</b>";
        break;
      case 1:
        // The & in the address is written as &amp;, so the attribute value holds a character
        // reference too.
        html += "<a href=\"https://intranet.example.com/docs?id=42&amp;view=full\">";
        html += word;
        html += "</a>";
        break;
      default:
        html += word;
        break;
    }
  }
  html += ".";
}

void Paragraph(Random &rnd, std::string &html) {
  html += "<p class=MsoNormal><span style='";
  html += Pick(rnd, kSpanStyles);
  html += "'>";
  Sentence(rnd, html);
  if (rnd.Below(2) == 0) {
    html += ' ';
    Sentence(rnd, html);
  }
  html += "<o:p></o:p></span></p>";
}

std::string OutlookBody() {
  const char *kib = std::getenv("MSGVIEW_BENCH_SANITIZE_KIB");
  const long value = kib != nullptr ? std::strtol(kib, nullptr, 10) : 48;
  // Unset, zero, negative or non-numeric settings all give 48 KiB, 48 << 10 = 49152 bytes. strtol
  // stops at the first character that is not a digit, so "64k" counts as 64.
  const std::size_t wanted = static_cast<std::size_t>(value > 0 ? value : 48) << 10;

  std::string html;
  Head(html);
  html +=
      "<body lang=EN-GB link=blue vlink=purple style='tab-interval:36.0pt'>"
      "<div class=WordSection1>";
  Random rnd{20240611};
  // The size is tested only between blocks, so no block is cut and the last one may pass the
  // target. The head counts too: with a setting of 4, the target of 4096 bytes is below the head
  // alone and no block is added.
  while (html.size() < wanted) {
    switch (rnd.Below(12)) {
      case 0:
        html +=
            "<p class=MsoNormal><span style='font-size:11.0pt;font-family:\"Calibri\","
            "sans-serif'><o:p>&nbsp;</o:p></span></p>";
        break;
      case 1:
        html +=
            "<div><div style='border:none;border-top:solid #E1E1E1 1.0pt;padding:3.0pt 0cm 0cm "
            "0cm'><p class=MsoNormal><a name=\"_MailOriginal\"><b><span lang=EN-US "
            "style='font-size:11.0pt;font-family:\"Calibri\",sans-serif'>From:</span></b></a>"
            "<span style='mso-bookmark:_MailOriginal'><span lang=EN-US style='font-size:11.0pt;"
            "font-family:\"Calibri\",sans-serif'> Alice Smith &lt;alice@example.com&gt; <br>"
            "<b>Sent:</b> Monday, 3 March 2025 10:15<br><b>To:</b> Bob &lt;bob@example.com&gt;"
            "<br><b>Subject:</b> RE: Q3 figures<o:p></o:p></span></span></p></div></div>";
        break;
      case 2: {
        html +=
            "<table class=MsoNormalTable border=0 cellspacing=0 cellpadding=0 "
            "style='border-collapse:collapse;mso-yfti-tbllook:1184'>";
        const std::uint32_t rows = 2 + rnd.Below(4);
        for (std::uint32_t r = 0; r < rows; ++r) {
          // The row number is part of the style, so the rows of a table do not share one identical
          // attribute.
          html += "<tr style='mso-yfti-irow:" + std::to_string(r) + "'>";
          for (int c = 0; c < 3; ++c) {
            html +=
                "<td width=150 valign=top style='width:112.5pt;border:solid windowtext 1.0pt;"
                "padding:0cm 5.4pt 0cm 5.4pt'><p class=MsoNormal>";
            html += Pick(rnd, kWords);
            html += " &#8364;" + std::to_string(rnd.Below(100000)) + "<o:p></o:p></p></td>";
          }
          html += "</tr>";
        }
        html += "</table>";
        break;
      }
      case 3:
        // The src starts with cid:, the prefix that the resolver in JsonOptions returns unchanged.
        html +=
            "<p class=MsoNormal><span style='color:#1F497D'><img width=120 height=40 "
            "id=\"Picture_x0020_1\" src=\"cid:image001.png@01D2951D.C5191030\" "
            "alt=\"Logo\"></span><span style='color:#1F497D'><o:p></o:p></span></p>";
        break;
      default:
        Paragraph(rnd, html);
        break;
    }
    html += '\n';
  }
  html += "</div></body></html>";
  return html;
}

const std::string &Body() {
  // Built at the first call and kept, so the size setting is read once and the benchmarks that use
  // this body share the same bytes.
  static const std::string body = OutlookBody();
  return body;
}

// The <style> block's text, as the sanitizer hands it to the CSS sanitizer.
const std::string &Sheet() {
  static const std::string sheet = [] {
    const std::string &body = Body();
    // The 7 is the length of <style>, so the text begins at <!--. The searched text must match
    // what Head writes: a failed find would give npos + 7, which wraps to offset 6.
    const std::size_t begin = body.find("<style><!--") + 7;
    // Searching from begin passes over the </style> of the earlier conditional comment.
    return body.substr(begin, body.find("</style>", begin) - begin);
  }();
  return sheet;
}

msgview::SanitizeOptions JsonOptions() {
  msgview::SanitizeOptions options;
  // An address other than cid: gets an empty string. Both branches build a std::string because the
  // conditional needs one type.
  options.resolve_image = [](std::string_view url) {
    return url.starts_with("cid:") ? std::string(url) : std::string();
  };
  return options;
}

// Takes the input bytes of one iteration and must be called after the loop, when iterations()
// holds the final count: 1000 iterations of 50000 bytes report 50000000.
void SetRate(benchmark::State &state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

void SanitizeOutlook(benchmark::State &state) {
  const msgview::SanitizeOptions options = JsonOptions();
  std::size_t out = 0;
  for (auto _ : state) {
    // A new report for each pass keeps counts from carrying over; making it is part of the time
    // measured.
    msgview::SanitizeReport report;
    const std::string html = msgview::SanitizeHtml(Body(), options, &report);
    out = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  SetRate(state, Body().size());
  // A plain counter holding the output size of the last pass, not a sum over the iterations.
  state.counters["out_bytes"] = static_cast<double>(out);
}

void SanitizeScoped(benchmark::State &state) {
  msgview::SanitizeOptions options = JsonOptions();
  options.style_scope = "msgview-body";
  for (auto _ : state) {
    msgview::SanitizeReport report;
    const std::string html = msgview::SanitizeHtml(Body(), options, &report);
    benchmark::DoNotOptimize(html.data());
  }
  SetRate(state, Body().size());
}

void SanitizeSheet(benchmark::State &state) {
  for (auto _ : state) {
    msgview::html::CssCounts counts;
    const std::string css = msgview::html::SanitizeStylesheet(Sheet(), &counts);
    benchmark::DoNotOptimize(css.data());
  }
  // The rate is over the sheet's bytes, not the body's, so it is not directly comparable with the
  // whole-body rates.
  SetRate(state, Sheet().size());
}

// The bodies the list names; none when it is unset or unreadable.
const std::vector<std::string> &Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> bodies;
    const char *list = std::getenv("MSGVIEW_BENCH_SANITIZE_FILES");
    if (list == nullptr) return bodies;
    std::ifstream paths(list);
    // Each line is taken as it stands, and a relative path is resolved against the working
    // directory, not the list's place. A list that cannot be opened yields no lines.
    for (std::string path; std::getline(paths, path);) {
      std::ifstream file(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      // Copying through rdbuf() sets failure bits on bytes, not on file, so this tests whether the
      // file opened. An empty file is therefore kept as a body of zero bytes.
      if (file) bodies.push_back(bytes.str());
    }
    return bodies;
  }();
  return files;
}

void SanitizeFiles(benchmark::State &state) {
  // This first call also loads the files, before the timed loop starts.
  if (Files().empty()) {
    state.SkipWithError("MSGVIEW_BENCH_SANITIZE_FILES names no readable file");
    return;
  }
  const msgview::SanitizeOptions options = JsonOptions();
  std::size_t bytes = 0;
  // One iteration sanitizes the whole list, so the rate needs the sum: bodies of 10000 and 30000
  // bytes count as 40000, and the time reported is for both together.
  for (const std::string &body : Files()) bytes += body.size();
  for (auto _ : state) {
    for (const std::string &body : Files()) {
      msgview::SanitizeReport report;
      const std::string html = msgview::SanitizeHtml(body, options, &report);
      benchmark::DoNotOptimize(html.data());
    }
  }
  SetRate(state, bytes);
}

BENCHMARK(SanitizeOutlook)->Name("Sanitize/outlook")->Unit(benchmark::kMicrosecond);
BENCHMARK(SanitizeScoped)->Name("Sanitize/scoped")->Unit(benchmark::kMicrosecond);
BENCHMARK(SanitizeSheet)->Name("Sanitize/stylesheet")->Unit(benchmark::kMicrosecond);
BENCHMARK(SanitizeFiles)->Name("Sanitize/files")->Unit(benchmark::kMicrosecond);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be in the global one.
BENCHMARK_MAIN();
