// The text, html, json and trace formats, fed with the filter's call sequences
// directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json_check.h"
#include "player.h"
#include "renderer.h"

namespace {

using msgview::Format;
using msgview::MakeRenderer;
using msgview::RenderOptions;
using msgview::StringSink;
using viewertest::Player;

// A renderer with its output and a player that feeds it. The order of the members matters: they
// are built from the top down, so the sink exists before the renderer that is given it, and the
// renderer before the player. They are destroyed in reverse.
struct Rendered {
  StringSink sink;
  std::unique_ptr<msgview::Renderer> renderer;
  Player player;
  explicit Rendered(Format format, std::string name = "folder/note.msg")
      : renderer(MakeRenderer(format, RenderOptions{format, std::move(name)}, sink)),
        player(*renderer) {}
  // Each call flushes, so a test that looks at the output halfway also puts a flush at that point
  // of the call sequence.
  std::string &out() {
    renderer->Flush();  // the session flushes when an entry point returns
    return sink.str();
  }
};

// One call sequence gives all four outputs, so they differ just by format. The script plays the
// note to its end: the json is complete without a further call here.
TEST(RendererTest, ExampleNoteInEveryFormat) {
  Rendered text(Format::kText);
  text.player.ExampleNote();
  EXPECT_EQ(text.out(), "To:\tAnn\nSubject:\tHi\n\nHello\nBye\n");

  Rendered json(Format::kJson);
  json.player.ExampleNote();
  // The line break in the body is a JSON escape, and unlike in the text format no newline is added
  // to the body; the one at the end closes the output line.
  EXPECT_EQ(json.out(),
            "{\"file\": \"folder/note.msg\", \"fields\": ["
            "{\"id\": 79466, \"label\": \"To\", \"value\": \"Ann\"}, "
            "{\"id\": 79469, \"label\": \"Subject\", \"value\": \"Hi\"}], "
            "\"body\": \"Hello\\nBye\"}\n");

  Rendered html(Format::kHtml);
  html.player.ExampleNote();
  EXPECT_EQ(html.out(),
            viewertest::HtmlPage(
                "Hi", viewertest::HtmlRow("To", "Ann") + viewertest::HtmlRow("Subject", "Hi"),
                "Hello\nBye"));

  // The trace records the calls as they came, so the body keeps its carriage return.
  Rendered trace(Format::kTrace);
  trace.player.ExampleNote();
  EXPECT_EQ(trace.out(), std::string(viewertest::kSectionTrace) +
                             viewertest::TraceField(VW_LABEL_TO, "Ann") +
                             viewertest::TraceField(VW_LABEL_SUBJECT, "Hi") +
                             viewertest::TraceBody("Hello\rBye") + "5 2 0\n");
}

// The flush inside out() must not bring out an opening such as the html head or the json brace, or
// a message that fails before its first call would leave output behind.
TEST(RendererTest, NothingIsWrittenBeforeTheFirstCall) {
  for (Format format : {Format::kText, Format::kHtml, Format::kJson, Format::kTrace}) {
    Rendered r(format);
    EXPECT_EQ(r.out(), "");
  }
}

// The newline is added at the end of a pass just when the output is not empty and does not end
// with one already, which makes a repeated pass end harmless.
TEST(RendererTest, TextEndsEachPassWithOneNewline) {
  Rendered r(Format::kText);
  r.player.PassEnd();
  EXPECT_EQ(r.out(), "") << "an empty output stays empty";
  r.player.Field(VW_LABEL_TO, "Ann");
  r.player.PassEnd();
  EXPECT_EQ(r.out(), "To:\tAnn\n") << "already ends with a newline";
  r.player.Header(VW_LABEL_SUBJECT);
  // Unlike Field, Header and Text leave the line open, so here the pass end has to supply the
  // newline, and the second one must not add another.
  r.player.Text("Hi");
  r.player.PassEnd();
  r.player.PassEnd();
  EXPECT_EQ(r.out(), "To:\tAnn\nSubject:\tHi\n");
  // Text after a pass carries on from the output so far; a pass end does not close the renderer.
  r.player.Text("\tx");
  EXPECT_EQ(r.out(), "To:\tAnn\nSubject:\tHi\n\tx");
}

// An id without a text shows as its number, also when it lies between known ones, as 79468 and
// 79472 do. The largest id shows that the number is printed unsigned and not as -1.
TEST(RendererTest, LabelsAreTheHostsTexts) {
  const std::pair<uint32_t, const char *> labels[] = {
      {79466, "To"},
      {79467, "Cc"},
      {79469, "Subject"},
      {79470, "Follow up"},
      {79471, "Flag status"},
      {79473, "Categories"},
      {79474, "Importance"},
      {79475, "Sensitivity"},
      {79476, "Location"},
      {79477, "Full name"},
      {79478, "Job title"},
      {79479, "Company"},
      {79480, "File as"},
      {79481, "Web page"},
      {79482, "Business phone"},
      {79483, "Home phone"},
      {79468, "Label 79468"},
      {79472, "Label 79472"},
      {0, "Label 0"},
      {4294967295u, "Label 4294967295"},
  };
  for (const auto &[id, text] : labels) {
    EXPECT_EQ(msgview::LabelText(id), text);
    Rendered r(Format::kText);
    r.player.Header(id);
    // A header writes its label, a colon and a tab at once, without waiting for a value.
    EXPECT_EQ(r.out(), std::string(text) + ":\t");
  }
}

TEST(RendererTest, FormatNamesAndExtensions) {
  EXPECT_EQ(msgview::ParseFormat("text"), Format::kText);
  EXPECT_EQ(msgview::ParseFormat("html"), Format::kHtml);
  EXPECT_EQ(msgview::ParseFormat("json"), Format::kJson);
  EXPECT_EQ(msgview::ParseFormat("trace"), Format::kTrace);
  // Names are matched in lower case exactly; anything else gives no format instead of a default
  // one.
  EXPECT_EQ(msgview::ParseFormat("TEXT"), std::nullopt);
  EXPECT_EQ(msgview::ParseFormat(""), std::nullopt);
  EXPECT_EQ(msgview::FileExtension(Format::kText), "txt");
  EXPECT_EQ(msgview::FileExtension(Format::kHtml), "html");
  EXPECT_EQ(msgview::FileExtension(Format::kJson), "json");
  EXPECT_EQ(msgview::FileExtension(Format::kTrace), "trace");
}

// The format table: one row per format, in the order of Format, each found
// by its name, with the traits the program builds its lists and choices on.
TEST(RendererTest, TheFormatTableHasEachFormatsTraits) {
  using msgview::Separator;
  // What the table should hold for one format. The rows are compared by position, so a new format
  // needs its row here at the same place as in Format.
  struct Row {
    Format format;
    const char *name;
    Separator separator;
    bool failureLine, needsExtended, maildir, wholeOrNothing;
  };
  const Row rows[] = {
      {Format::kText, "text", Separator::kPath, false, false, false, false},
      {Format::kHtml, "html", Separator::kPath, false, false, false, false},
      {Format::kJson, "json", Separator::kNone, true, false, false, false},
      {Format::kTrace, "trace", Separator::kPath, false, false, false, false},
      {Format::kEml, "eml", Separator::kMbox, false, true, true, true},
      {Format::kProps, "props", Separator::kNone, true, true, false, false},
  };
  // Fatal, because the loop indexes the table by the length of the rows.
  ASSERT_EQ(msgview::Formats().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const msgview::FormatTraits &traits = msgview::Formats()[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(traits.format, rows[i].format);
    // The addresses are compared, not the contents: TraitsOf has to give the table's own row and
    // not a copy.
    EXPECT_EQ(&msgview::TraitsOf(rows[i].format), &traits);
    EXPECT_EQ(traits.name, rows[i].name);
    EXPECT_EQ(msgview::ParseFormat(rows[i].name), rows[i].format);
    EXPECT_EQ(traits.extension, msgview::FileExtension(rows[i].format));
    EXPECT_EQ(traits.separator, rows[i].separator);
    EXPECT_EQ(traits.failureLine, rows[i].failureLine);
    EXPECT_EQ(traits.needsExtended, rows[i].needsExtended);
    EXPECT_EQ(traits.maildir, rows[i].maildir);
    EXPECT_EQ(traits.wholeOrNothing, rows[i].wholeOrNothing);
  }
}

// A caller's answer replaces both defaults, not just the kind it cares about, and is handed back
// as it is: 7 is not reduced to 1.
TEST(RendererTest, BreaksAreAnsweredZeroThenOneUnlessTheCallerDecides) {
  Rendered r(Format::kText);
  EXPECT_EQ(r.renderer->AnswerBreak(VW_BREAK_LINE), 0);
  EXPECT_EQ(r.renderer->AnswerBreak(VW_BREAK_PASS), 1);
  std::vector<uint32_t> asked;
  r.renderer->SetBreakAnswer([&](uint32_t kind) {
    asked.push_back(kind);
    return kind == VW_BREAK_LINE ? 7 : 0;
  });
  EXPECT_EQ(r.renderer->AnswerBreak(VW_BREAK_LINE), 7);
  EXPECT_EQ(r.renderer->AnswerBreak(VW_BREAK_PASS), 0);
  // The kinds are 1 for a line and 2 for a pass. The two questions before SetBreakAnswer are not
  // in the list, as the defaults answered those.
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2}));
}

// How the structured formats cut the call stream into fields.
TEST(RendererTest, JsonFieldsRunFromHeaderToHeaderOrBody) {
  using Script = std::function<void(Player &)>;
  struct Case {
    const char *name;
    Script script;
    // Compared as JSON source and not as decoded text: the \n in these raw strings is a backslash
    // and an n, as in the output. The body below is written the same way with doubled backslashes.
    std::string fields;  // the json "fields" array
    std::string body;
  } cases[] = {
      {"line breaks inside a value are kept",
       [](Player &p) {
         p.Field(VW_LABEL_TO, "A\rB");
         p.Body("x");
       },
       R"([{"id": 79466, "label": "To", "value": "A\nB"}])", "x"},
      {"a value ending in a line break keeps it",
       [](Player &p) {
         // Field plays its own break after the value, so there are two in a row: the last one ends
         // the field and the first one stays as "\n".
         p.Field(VW_LABEL_TO, "A\r");
         p.Field(VW_LABEL_SUBJECT, "S");
         p.Body("x\r\ry");
       },
       R"([{"id": 79466, "label": "To", "value": "A\n"}, )"
       R"({"id": 79469, "label": "Subject", "value": "S"}])",
       "x\\n\\ny"},
      {"a tab in a value, but not the header's",
       [](Player &p) { p.Field(VW_LABEL_LOCATION, "a\tb"); },
       R"([{"id": 79476, "label": "Location", "value": "a\tb"}])", ""},
      {"a list with its separators",
       [](Player &p) {
         p.Header(VW_LABEL_CATEGORIES);
         p.Text("Red, Green");
         // A carriage return that arrives as text counts as a line break just like a break call,
         // so it ends the field and is not in the value.
         p.Text("\r");
         p.Body("b");
       },
       R"([{"id": 79473, "label": "Categories", "value": "Red, Green"}])", "b"},
      {"a list that ends without a break runs into the next header",
       [](Player &p) {
         p.Header(VW_LABEL_CATEGORIES);
         // No break was played here, so there is nothing to drop: the header ends the field and
         // the value keeps its ", ".
         p.Text("a, ");
         p.Field(VW_LABEL_LOCATION, "L");
       },
       R"([{"id": 79473, "label": "Categories", "value": "a, "}, )"
       R"({"id": 79476, "label": "Location", "value": "L"}])",
       ""},
      {"text without a header belongs to the field before it",
       [](Player &p) {
         p.Field(VW_LABEL_SUBJECT, "S");
         // The break after "S" looked like the end of the field, but text follows and not a
         // header, so it is put back: the value becomes "S\n, v". The last break is dropped as
         // usual.
         p.Text(", v");
         p.Text("\r");
       },
       R"([{"id": 79469, "label": "Subject", "value": "S\n, v"}])", ""},
      {"text before any header is a field of its own",
       [](Player &p) {
         // Such text gets id 0 and an empty label, so that it is not lost.
         p.Text("x");
         p.Field(VW_LABEL_TO, "A");
       },
       R"([{"id": 0, "label": "", "value": "x"}, {"id": 79466, "label": "To", "value": "A"}])", ""},
      {"a header with an empty value",
       [](Player &p) {
         // An empty value still gives a field, so a reader can tell it from one that is absent.
         p.Field(VW_LABEL_TO, "");
         p.Body("");
       },
       R"([{"id": 79466, "label": "To", "value": ""}])", ""},
      {"a header after the body shows in the body",
       [](Player &p) {
         // Once the body has begun the fields are closed, so a later header is written into the
         // body as the text format would show it, with its label, colon and tab.
         p.Body("b");
         p.Field(VW_LABEL_TO, "A");
       },
       "[]", "b\\nTo:\\tA\\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r(Format::kJson, "m.msg");
    r.player.Section();
    c.script(r.player);
    r.player.PassEnd();
    r.renderer->Finish();
    // A second closing would add another brace and break the single line of output.
    r.renderer->Finish();  // once only
    EXPECT_EQ(r.out(), "{\"file\": \"m.msg\", \"fields\": " + c.fields + ", \"body\": \"" + c.body +
                           "\"}\n");
    EXPECT_TRUE(jsoncheck::Parse(r.out())) << r.out();
  }
}

// The title comes before the rows in the page, but the subject may be any of the fields, so the
// renderer holds the header back until it knows. A subject of spaces counts as none, and the
// fallback is the file name without its directory, escaped like any other text.
TEST(RendererTest, HtmlTitleIsTheSubjectElseTheFileName) {
  struct Case {
    const char *name;
    std::function<void(Player &)> script;
    std::string title;
  } cases[] = {
      {"subject", [](Player &p) { p.Field(VW_LABEL_SUBJECT, "Hi & bye"); }, "Hi &amp; bye"},
      {"first subject only",
       [](Player &p) {
         p.Field(VW_LABEL_SUBJECT, "One");
         p.Field(VW_LABEL_SUBJECT, "Two");
       },
       "One"},
      {"no subject", [](Player &p) { p.Field(VW_LABEL_TO, "Ann"); }, "a&lt;b&gt;.msg"},
      {"blank subject", [](Player &p) { p.Field(VW_LABEL_SUBJECT, "  "); }, "a&lt;b&gt;.msg"},
      {"a contact's name is no subject", [](Player &p) { p.Field(VW_LABEL_FULL_NAME, "Erin"); },
       "a&lt;b&gt;.msg"},
      {"line breaks in a subject", [](Player &p) { p.Field(VW_LABEL_SUBJECT, "a\rb"); }, "a b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r(Format::kHtml, "dir/a<b>.msg");
    c.script(r.player);
    r.player.Body("x");
    r.renderer->Finish();
    const std::string &out = r.out();
    const std::size_t open = out.find("<title>");
    const std::size_t close = out.find("</title>");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // 7 is the length of "<title>".
    EXPECT_EQ(out.substr(open + 7, close - open - 7), c.title);
  }
}

// A message that ends early still gives a whole page. The last argument says that no body part is
// expected, which differs from a body that is empty.
TEST(RendererTest, HtmlWithoutFieldsOrBody) {
  Rendered r(Format::kHtml, "empty.msg");
  r.player.Section();
  r.player.PassEnd();
  r.renderer->Finish();
  EXPECT_EQ(r.out(), viewertest::HtmlPage("empty.msg", "", "", false));

  Rendered fields(Format::kHtml, "f.msg");
  // There is no pass end and no body here, so Finish alone has to close the field, write the page
  // held back so far and end it.
  fields.player.Field(VW_LABEL_TO, "A\rB");
  fields.renderer->Finish();
  EXPECT_EQ(fields.out(),
            viewertest::HtmlPage("f.msg", viewertest::HtmlRow("To", "A\nB"), "", false));
}

// A header too large to hold back is written as it comes, in the same page.
TEST(RendererTest, HtmlHeaderBeyondTheLimitStreamsInTheSamePage) {
  // The first 1200000 characters have to be more than the renderer holds back, and the rest then
  // arrives after the head is out.
  const std::string huge(1500000, 'a');
  Rendered r(Format::kHtml, "big.msg");
  r.player.Header(VW_LABEL_TO);
  r.player.Text(huge.substr(0, 1200000));
  const std::size_t early = r.out().size();
  EXPECT_GT(early, 1000000u) << "the head and the rows so far are out";
  r.player.Text(huge.substr(1200000));
  r.player.Text("\r");
  // This subject comes too late for the title, which was written with the first rows, so the page
  // keeps the file name but still shows the row.
  r.player.Field(VW_LABEL_SUBJECT, "late");
  r.player.Body("b");
  r.renderer->Finish();
  EXPECT_EQ(r.out(),
            viewertest::HtmlPage(
                "big.msg", viewertest::HtmlRow("To", huge) + viewertest::HtmlRow("Subject", "late"),
                "b"));
}

// Every character is escaped, whatever the filter passes.
TEST(RendererTest, HostileValuesAreEscaped) {
  const std::string hostile = "<script>alert(\"x\" + 'y' & 1)</script>\\ </b>";
  // C0 controls, DEL, a C1 control, ordinary characters of two, three and four UTF-8 bytes, a lone
  // surrogate and a noncharacter.
  const std::vector<uint32_t> controls = {0x01, 0x08, 0x0B,   0x0C,   0x1B,    0x1F,  0x7F,
                                          0x85, 0xE9, 0x263A, 0xD800, 0x1F600, 0xFFFE};
  auto play = [&](Player &p, msgview::Renderer &r) {
    p.Section();
    p.Header(VW_LABEL_SUBJECT);
    p.Text(hostile);
    // These go to the renderer one by one as code points, past the player's strings, so values
    // that are not valid in UTF-8 can be sent too.
    for (uint32_t c : controls) r.Char(c);
    // The field was opened with Header and not with Field, so its closing break has to be played
    // by hand.
    r.Break(VW_BREAK_LINE, 0);
    p.Field(VW_LABEL_TO, hostile);
    p.Body(hostile);
    for (uint32_t c : controls) r.Char(c);
    p.PassEnd();
    r.Finish();
  };

  Rendered html(Format::kHtml, "<script>.msg");
  play(html.player, *html.renderer);
  const std::string &page = html.out();
  const std::string escaped =
      "&lt;script&gt;alert(&quot;x&quot; + &#39;y&#39; &amp; 1)&lt;/script&gt;\\ &lt;/b&gt;";
  // Controls show as their pictures, DEL as U+2421, C1 controls, lone
  // surrogates and noncharacters as U+FFFD.
  const std::string shown =
      "\xE2\x90\x81\xE2\x90\x88\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x9B\xE2\x90\x9F\xE2\x90\xA1"
      "\xEF\xBF\xBD\xC3\xA9\xE2\x98\xBA\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD";
  // The subject appears in the title and in its row, and all three places must escape alike.
  EXPECT_EQ(page, viewertest::HtmlPage(escaped + shown,
                                       viewertest::HtmlRow("Subject", escaped + shown) +
                                           viewertest::HtmlRow("To", escaped),
                                       escaped + shown));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Bytes from 0x80 up are parts of UTF-8 characters and pass the test; what may not appear is a
  // raw control other than a newline or a tab.
  for (unsigned char c : page) {
    EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << static_cast<int>(c);
    EXPECT_NE(c, 0x7F);
  }

  // The name holds a byte that is not valid UTF-8. It is read as the character U+00FF, which is
  // why C3 BF comes back below.
  Rendered json(Format::kJson, "a\"b\\c\x01\xff.msg");
  play(json.player, *json.renderer);
  const std::string &line = json.out();
  ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line";
  for (unsigned char c : line.substr(0, line.size() - 1)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "plain ASCII: " << static_cast<int>(c);
  }
  auto value = jsoncheck::Parse(line);
  ASSERT_TRUE(value) << line;
  EXPECT_EQ(value->Find("file")->string, "a\"b\\c\x01\xC3\xBF.msg");
  const auto &fields = value->Find("fields")->array;
  ASSERT_EQ(fields.size(), 2u);
  // JSON can carry controls and noncharacters as escapes, so 0x85 and U+FFFE come back unchanged
  // where html showed U+FFFD. Just the lone surrogate, which has no UTF-8 form, is replaced.
  const std::string decoded = hostile +
                              "\x01\x08\x0B\x0C\x1B\x1F\x7F\xC2\x85\xC3\xA9\xE2\x98\xBA\xEF\xBF\xBD"
                              "\xF0\x9F\x98\x80\xEF\xBF\xBE";
  EXPECT_EQ(fields[0].Find("value")->string, decoded);
  EXPECT_EQ(fields[0].Find("label")->string, "Subject");
  EXPECT_EQ(fields[0].Find("id")->number, 79469);
  EXPECT_EQ(fields[1].Find("value")->string, hostile);
  EXPECT_EQ(value->Find("body")->string, decoded);
}

// The decoded formats take routine 1's units in runs (256 at most) and
// escape them at once: what comes out is each code point escaped on its own,
// wherever a run, a flush of the output or another call falls. The units put
// a surrogate pair across a run's end and across a flush, a high surrogate
// before a line break, every kind of escape, and more escaped text than the
// 8 KiB output buffer holds.
TEST(RendererTest, RunsOfCharactersRenderAsEachCharacterAlone) {
  // Both marks lie far above the last code point 0x10FFFF, so they cannot be taken for a unit.
  constexpr uint32_t kFlush = 0xFFFFFFFF;  // the session flushes here
  constexpr uint32_t kBreak = 0xFFFFFFFE;  // a line break call
  std::vector<uint32_t> units(255, 'a');
  units.insert(units.end(), {0xD83D, 0xDE00});  // the 256th and the 257th
  // Besides the characters to escape, these are the edges: the last and first code of each UTF-8
  // length up to three bytes, the neighbours of the surrogate range, and noncharacters.
  units.insert(units.end(), {'&',    '<',    '>',    '"',    '\'',   '\\',   0x01,  0x0A,
                             0x0D,   0x7F,   0x80,   0x9F,   0xA0,   0xE9,   0x7FF, 0x800,
                             0x4E2D, 0xD7FF, 0xE000, 0xFDD0, 0xFFFD, 0xFFFE, 0xFFFF});
  // A low surrogate with nothing before it, a high one before a letter, and two high ones in a
  // row, of which the second pairs with 0xDC01 to U+10401. 0x1F600 arrives whole and must not be
  // taken for a surrogate.
  units.insert(units.end(), {0xDC00, 0xD800, 'x', 0xD800, 0xD801, 0xDC01, 0x1F600});
  // The flush must leave the waiting 0xD83D alone, so that it joins 0xDE01 to U+1F601. The break
  // is a call of its own and does end the wait, so the second 0xD83D is lone.
  units.insert(units.end(), {0xD83D, kFlush, 0xDE01, 0xD83D, kBreak});
  // In html 3000 times "&amp;" is 15000 bytes; in json the next 3000 take six bytes each as
  // escapes. Either is more than the buffer, so it has to be emptied in the middle of a run.
  units.insert(units.end(), 3000, '&');
  units.insert(units.end(), 3000, 0x4E2D);
  units.insert(units.end(), {'z', 0xD83D});  // lone at the end

  // What each code point gives alone; a line break call is '\n' in the text.
  auto expected = [&](void (*append)(std::string *, uint32_t)) {
    std::string out;
    // The high surrogate that waits for its low half, or 0 for none.
    uint32_t high = 0;
    for (uint32_t unit : units) {
      if (unit == kFlush) continue;
      const uint32_t code = unit == kBreak ? '\n' : unit;
      if (high != 0 && code >= 0xDC00 && code < 0xE000) {
        // For 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
        append(&out, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
        high = 0;
        continue;
      }
      // The waiting half stays alone and gives one U+FFFD; the current unit is then handled as
      // usual and may itself start a pair.
      if (high != 0) append(&out, 0xFFFD);
      high = 0;
      if (code >= 0xD800 && code < 0xDC00) {
        high = code;
      } else {
        append(&out, code >= 0xDC00 && code < 0xE000 ? 0xFFFD : code);
      }
    }
    if (high != 0) append(&out, 0xFFFD);
    return out;
  };
  const auto between = [](const std::string &text, const std::string &open,
                          const std::string &close) {
    const std::size_t from = text.find(open);
    // A missing start gives a text that says so, and the comparison then prints it. A missing end
    // gives everything up to the end of the output.
    if (from == std::string::npos) return std::string("(no " + open + ")");
    const std::size_t begin = from + open.size();
    return text.substr(begin, text.find(close, begin) - begin);
  };

  // Fields and bodies are both tried, as html also holds a subject back for its title while a body
  // goes straight to the page.
  for (const bool body : {false, true}) {
    for (const Format format : {Format::kHtml, Format::kJson}) {
      SCOPED_TRACE(std::string(body ? "body " : "field ") +
                   (format == Format::kHtml ? "html" : "json"));
      Rendered r(format, "n.msg");
      if (body) {
        // Opens the body without any text, so the units start right at its beginning and the 256th
        // falls where it should.
        r.player.Body("");
      } else {
        r.player.Header(VW_LABEL_SUBJECT);
      }
      for (uint32_t unit : units) {
        if (unit == kFlush) {
          r.out();
        } else if (unit == kBreak) {
          r.renderer->Break(VW_BREAK_LINE, 0);
        } else {
          r.renderer->Char(unit);
        }
      }
      // In a field this last break is the separator and is dropped; in the body it is content,
      // hence the newline added to the expected text below.
      r.renderer->Break(VW_BREAK_LINE, 0);
      r.player.PassEnd();
      r.renderer->Finish();
      const std::string &out = r.out();
      if (format == Format::kHtml) {
        const std::string text = expected(msgview::AppendHtmlEscaped);
        if (body) {
          EXPECT_EQ(between(out, "<div class=\"body\">", "</div>"), text + "\n");
        } else {
          EXPECT_EQ(between(out, "<td>", "</td>"), text);
          std::string title = text;
          // The title is made from the same text, with each newline as a space, whether it came as
          // a break or as a character.
          std::replace(title.begin(), title.end(), '\n', ' ');
          EXPECT_EQ(between(out, "<title>", "</title>"), title);
        }
      } else {
        const std::string text = expected(msgview::AppendJsonEscaped);
        // The end marker cannot occur inside the text, because a quote in a value has a backslash
        // and is followed here by an apostrophe, not a brace.
        EXPECT_EQ(between(out, body ? "\"body\": \"" : "\"value\": \"", "\"}"),
                  body ? text + "\\n" : text);
      }
    }
  }
}

// The other tests lean on this parser to prove the output is JSON, so it has to be strict itself:
// no trailing comma, no raw control character, no lone surrogate, no leading zero and nothing
// after the first value.
TEST(JsonCheckTest, RefusesWhatIsNotJson) {
  for (const char *bad : {"", "{", "{\"a\": 1,}", "[1 2]", "\"a\x01\"", "\"\\x41\"", "{a: 1}",
                          "\"\\ud800\"", "01", "{} {}"}) {
    EXPECT_FALSE(jsoncheck::Parse(bad)) << bad;
  }
  // One valid text with every kind of value but false, so that a parser refusing everything would
  // not pass.
  EXPECT_TRUE(jsoncheck::Parse(R"({"a": [1, -2.5e3, true, null, "\u00e9\n"]})"));
}

}  // namespace
