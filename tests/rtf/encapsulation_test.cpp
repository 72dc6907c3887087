// Encapsulated HTML and text put back by the rules: the kind by the first
// tokens, each rule on a small input, and the public inputs with what the
// rules make of them (the published example with the HTML it must give).
#include "rtf/encapsulation.h"

#include <gtest/gtest.h>

#include <string>

#include "shared_files.h"

namespace msgview::rtf {
namespace {

// The inputs show what counts as a token: a brace, a control word and a run of text are one each,
// so the decision rests on position and not on byte count. Some inputs never close their outer
// group, because the kind has to come from the opening tokens alone.
TEST(Classify, ByTheFirstTenTokens) {
  struct Case {
    const char *rtf;
    BodyKind kind;
  };
  // In {\rtf1 a{b}c{}\fromtext} the tokens before \fromtext are {, \rtf1, a, {, b, }, c, { and },
  // nine in all, so it is the tenth and still counts. Putting d in the last group makes it the
  // eleventh, and the answer falls back to kRtf. A parameter of 0 on \fromhtml does not mark HTML,
  // and empty or non-RTF input is also kRtf.
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl}", BodyKind::kHtml},
      {"{\\rtf1\\fromtext\\fbidis", BodyKind::kText},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}hello}", BodyKind::kRtf},
      // \fromhtml1 as the tenth token, and as the eleventh.
      {"{\\rtf1\\a\\b\\c\\d\\e\\f\\g\\fromhtml1}", BodyKind::kHtml},
      {"{\\rtf1\\a\\b\\c\\d\\e\\f\\g\\h\\fromhtml1}", BodyKind::kRtf},
      {"{\\rtf1 a{b}c{}\\fromtext}", BodyKind::kText},
      {"{\\rtf1 a{b}c{d}\\fromtext}", BodyKind::kRtf},
      {"{\\rtf1\\fromhtml0}", BodyKind::kRtf},
      {"", BodyKind::kRtf},
      {"plain text, not RTF", BodyKind::kRtf},
  };
  for (const Case &c : cases) EXPECT_EQ(Classify(c.rtf), c.kind) << c.rtf;
}

// One rule on one input. The whole output is compared, so a stray space or line end fails the
// case. Both strings are C strings and end at their first NUL, so an input with a NUL byte cannot
// be written here.
struct RuleCase {
  const char *name;
  const char *rtf;
  const char *output;
};

// Two cases are worth tracing. In the htmlrtf one, b is hidden, the inner group turns the toggle
// off and shows c, its closing brace brings the outer state back so d is hidden, and the last
// \htmlrtf0 shows e: "ace". In the surrogate one, adding 65536 to -10179 and -8694 gives D83D and
// DE0A, which join to U+1F60A. By the same sum -40000 becomes 25536, U+63C0, while 70000 does not
// fit 16 bits and gives U+FFFD.
TEST(DeEncapsulate, TheRules) {
  const RuleCase cases[] = {
      {"tag groups are copied out",
       "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}hi{\\*\\htmltag64}{\\*\\htmltag240 </p>}}",
       "<p>hi</p>"},
      {"htmlrtf spans are skipped, the toggle restored per group",
       "{\\rtf1\\fromhtml1 a\\htmlrtf b{\\htmlrtf0 c}d\\htmlrtf0 e}", "ace"},
      {"a tag group is HTML inside an htmlrtf span",
       "{\\rtf1\\fromhtml1\\htmlrtf{\\*\\htmltag <b>}x\\htmlrtf0 y}", "<b>y"},
      {"par, line and tab", "{\\rtf1\\fromhtml1 {\\*\\htmltag <pre>\\par}a\\par b\\line c\\tab d}",
       "<pre>\na\nb\nc\td"},
      {"line ends in the RTF are not text", "{\\rtf1\\fromhtml1 a\r\nb\nc\rd}", "abcd"},
      {"escaped characters", "{\\rtf1\\fromhtml1 \\{\\}\\\\ x\\~y}", "{}\\ x\xC2\xA0y"},
      {"\\'hh outside tags in the font's charset",
       "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1{\\fonttbl{\\f0\\fcharset0 Arial;}"
       "{\\f1\\fcharset204 Arial;}}\\f1 \\'e0\\f0 \\'e0}",
       "\xD0\xB0\xC3\xA0"},
      {"a font without a charset is in \\ansicpg",
       "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1{\\fonttbl{\\f0 Arial;}}\\f0 \\'e0}", "\xD0\xB0"},
      {"\\'hh inside tags in \\ansicpg",
       "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0"
       "{\\*\\htmltag <a title=\"\\'e0\">}\\'e0}",
       "<a title=\"\xD0\xB0\">\xC3\xA0"},
      {"a double-byte character in two \\'hh",
       "{\\rtf1\\ansi\\ansicpg932\\fromtext{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'82\\'a0}",
       "\xE3\x81\x82"},
      {"a lead byte and a literal trail byte",
       "{\\rtf1\\ansi\\ansicpg932\\fromtext{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'83T}",
       "\xE3\x82\xB5"},
      {"a lead byte cut by a control word",
       "{\\rtf1\\ansi\\fromtext{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'83\\par T}",
       "\xEF\xBF\xBD\nT"},
      {"\\uN and its \\ucN fallback",
       "{\\rtf1\\fromhtml1 \\u8364?x\\uc2\\u8364??y\\uc0\\u8364 z\\uc1\\u8364\\'80b}",
       "\xE2\x82\xAC"
       "x\xE2\x82\xAC"
       "y\xE2\x82\xAC"
       "z\xE2\x82\xAC"
       "b"},
      {"a fallback control word counts as one", "{\\rtf1\\fromhtml1 \\u8364\\emdash a}",
       "\xE2\x82\xAC"
       "a"},
      {"negative \\uN and a surrogate pair", "{\\rtf1\\fromhtml1 \\u-10179?\\u-8694?}",
       "\xF0\x9F\x98\x8A"},
      {"lone surrogates and out-of-range units",
       "{\\rtf1\\fromhtml1 \\u55357?a\\u56842?b\\u70000?c\\u-40000?d}",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xE6\x8F\x80"
       "d"},
      {"a huge \\ucN skips only what follows", "{\\rtf1\\fromhtml1 {\\uc2147483647\\u8364 abc}d}",
       "\xE2\x82\xAC"
       "d"},
      {"unknown and known destinations are skipped",
       "{\\rtf1\\fromhtml1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1;}{\\stylesheet{x}}"
       "{\\*\\foo bar{baz}}{\\*\\mhtmltag <a href=\"x\">}{\\*\\htmltag <a href=\"y\">}"
       "{\\pict\\pngblip 0102}{\\info{\\title t}}z}",
       "<a href=\"y\">z"},
      {"binary data is not text", "{\\rtf1\\fromhtml1 a\\bin3 {}\\}", "a"},
      {"text after the document is not read", "{\\rtf1\\fromhtml1 a}b", "a"},
      {"ISO-2022-JP by \\ansicpg", "{\\rtf1\\ansi\\ansicpg50220\\fromtext \\'1b$B$\"\\'1b(Bx}",
       "\xE3\x81\x82x"},
      {"encapsulated text", "{\\rtf1\\ansi\\fromtext \\f0 line one\\par line two\\par}",
       "line one\nline two\n"},
  };
  for (const RuleCase &c : cases) {
    const Converted out = DeEncapsulate(c.rtf);
    EXPECT_EQ(out.text, c.output) << c.name;
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only when there is a notice to show.
    EXPECT_TRUE(out.notices.empty()) << c.name << ": " << out.notices.front();
  }
}

// The result carries the kind as well as the text, so a caller can tell the two encapsulated forms
// from ordinary RTF without a separate call to Classify.
TEST(DeEncapsulate, GivesTheKindItRead) {
  EXPECT_EQ(DeEncapsulate("{\\rtf1\\fromhtml1 x}").kind, BodyKind::kHtml);
  EXPECT_EQ(DeEncapsulate("{\\rtf1\\fromtext x}").kind, BodyKind::kText);
  EXPECT_EQ(DeEncapsulate("{\\rtf1 x}").kind, BodyKind::kRtf);
}

// Damage never empties the result: each input keeps the text around the bad part, and repeated
// damage of one sort is reported once.
TEST(DeEncapsulate, BadInputGivesANoticeAndTheRest) {
  // Nested a million groups deep: the groups beyond the bound are left out.
  std::string deep = "{\\rtf1\\fromhtml1 a";
  // Braces must still be counted while groups are being left out. Otherwise the million closing
  // braces would not lead back to the outer group, and b would be lost or misplaced.
  deep.append(1000000, '{');
  deep.append("hidden");
  deep.append(1000000, '}');
  deep.append("b}");
  const Converted nested = DeEncapsulate(deep);
  EXPECT_EQ(nested.text, "ab");
  // An ASSERT and not an EXPECT, because the next line indexes the first notice and must not run
  // when there is none.
  ASSERT_EQ(nested.notices.size(), 1u);
  EXPECT_EQ(nested.notices[0], "RTF: groups nested deeper than 1024 are left out");

  // The second bound is the group depth, and the document's own group counts as 1: a is at depth
  // 1, b at 2, c at 3, and d at 4 is left out. The 0 given as the first bound cuts nothing here.
  const Converted shallow = DeEncapsulate("{\\rtf1\\fromhtml1 a{b{c{d}}}e}", Limits{0, 3});
  EXPECT_EQ(shallow.text, "abce");

  // Only the \' itself is dropped. The characters after it are read again as ordinary input, so zz
  // and 4 stay as text and the brace after 4 still closes the group. Two bad escapes give a single
  // notice.
  const Converted bad_hex = DeEncapsulate("{\\rtf1\\fromhtml1 a\\'zzb\\'4}");
  EXPECT_EQ(bad_hex.text, "azzb4");
  ASSERT_EQ(bad_hex.notices.size(), 1u);
  EXPECT_EQ(bad_hex.notices[0], "RTF: a \\' without two hex digits is left out");

  // \binN beyond the end takes what there is.
  const Converted bin = DeEncapsulate("{\\rtf1\\fromhtml1 a\\bin2147483647 xyz}");
  // The count swallows xyz and the closing brace too, so the document ends with its group open,
  // and that adds no second notice.
  EXPECT_EQ(bin.text, "a");
  ASSERT_EQ(bin.notices.size(), 1u);
  EXPECT_EQ(bin.notices[0], "RTF: a \\bin asks for more bytes than there are");
  // A negative count takes no bytes, so what follows is read as text; the space only ends the
  // control word.
  EXPECT_EQ(DeEncapsulate("{\\rtf1\\fromhtml1 a\\bin-5 xyz}").text, "axyz");

  // Here only the first bound is given, the one on the text, which the notice states in bytes.
  const Converted cut =
      DeEncapsulate("{\\rtf1\\fromhtml1 " + std::string(100, 'x') + "}", Limits{10});
  EXPECT_LE(cut.text.size(), 100u);
  ASSERT_EQ(cut.notices.size(), 1u);
  EXPECT_EQ(cut.notices[0], "RTF: the text passes the bound of 10 bytes and is cut there");
}

// A file looked up by name through rtf_test::SharedRtf, and the complete text it must give.
struct SharedCase {
  const char *file;
  const char *output;
};

// What the rules make of the public inputs, read off their RTF.
TEST(DeEncapsulate, ThePublicInputs) {
  const SharedCase cases[] = {
      {"test_data.rtf", "body\n"},
      // The spaces after the font and colour tables are text; then Cyrillic
      // ef in the \fcharset204 font, inside an htmlrtf span's hole.
      {"theta.rtf", "  \xD1\x84\n"},
      // The spaces between unknown destinations stay.
      {"five_spaces.rtf", "INSERT_BODY_TEXT_HERE     "},
      // Shift_JIS (\fcharset128): "sumimasen." and a line end.
      {"japanese_iso_2022.rtf",
       "\xE3\x81\x99\xE3\x81\xBF\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n"},
      // 84 68 is no character of code page 950: U+FFFD, then the h.
      {"windows_950.rtf", "Hello \xEF\xBF\xBDh"},
      // \uc1 and \uc2 fallbacks; pairs joined, lone halves U+FFFD.
      {"surrogate_pairs.rtf",
       "\xC7\xA2?\n\xC7\xA2\n\xF0\x9F\x98\x8A\n\xEF\xBF\xBD?\xEF\xBF\xBD?\n\xF0\x9F\x98\x8A\n"},
      {"surrogate_pairs_02.rtf", "&#128522;"},
      {"surrogate_pairs_03.rtf", "&#128522;"},
      // Outside the htmlrtf span the pair D83D DCDE shows; \'20 is a fallback.
      {"surrogate_pairs_04.rtf", "&#128522; \xF0\x9F\x93\x9E"},
      {"unicode_HH_replacement.rtf", "&#128522;"},
      {"unicode_HH_replacement_01.rtf", "&#128522; \xF0\x9F\x93\x9E"},
      // Arabic, \fcharset178 (1256), no \ansicpg.
      {"translated_by.rtf",
       "\xD8\xAA\xD8\xB1\xD8\xAC\xD9\x85\xD8\xA9: \xD8\xB3\xD9\x85\xD9\x8A\xD8\xB1 "
       "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAC\xD8\xB0\xD9\x88\xD8\xA8\n"},
      // Cyrillic (\fcharset204) text with 1251's quotation marks.
      {"quoted_printable_01.rtf",
       "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB9\xD1\x82"
       "\xD0\xB5, \xD0\x90\xD0\xBB\xD0\xB5\xD0\xBA\xD1\x81. \xD0\x9A\xD0\xB0\xD0\xB6\xD0\xB5\xD1"
       "\x82\xD1\x81\xD1\x8F, \xD0\xB2\xD1\x8B \xD1\x81\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0\xD0\xBB"
       "\xD0\xB8 \xD0\xBE\xD1\x87\xD0\xB5\xD0\xBD\xD1\x8C \xD1\x85\xD0\xBE\xD1\x80\xD0\xBE\xD1\x88"
       "\xD1\x83\xD1\x8E \xD0\xB2\xD0\xB5\xD1\x89\xD1\x8C, \xD1\x81\xD0\xBF\xD0\xB0\xD1\x81\xD0\xB8"
       "\xD0\xB1\xD0\xBE.\n\nTest\n\n> 10.12.2014, \xD0\xB2 23:12, Test <test@test.net> \xD0\xBD"
       "\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD0\xBB(\xD0\xB0):\n> \n> Hi,\n> \n> ...\n> \n"
       "> To do this just open the app on your iPad now, tap \xE2\x80\x9C"
       "Activate\xE2\x80\x9D, "
       "\xE2\x80\x9CLogin\xE2\x80\x9D or \xE2\x80\x9CSignup\xE2\x80\x9D button, then follow the "
       "instructions on screen.\n> \n"},
  };
  // Counts the inputs that were found. Each file is optional by itself, and the test is skipped
  // only when none of them could be read.
  int read = 0;
  if (const auto rtf = rtf_test::SharedRtf("multiple-encodings.rtf")) {
    ++read;
    // Chinese and Hebrew in \uN with U+FFFD and literal "=AD" "=96" between;
    // ten <div> tag groups, each closed by its own tag group.
    std::string expected =
        "<div dir=\"ltr\">這是一個文本\xEF\xBF\xBD=AD\xEF\xBF\xBD符串<br>"
        "זהו מחרו\xEF\xBF\xBD=96ת טקסט.<br clear=\"all\"><div><br></div>"
        "<div dir=\"ltr\" class=\"gmail_signature\" data-smartmail=\"gmail_signature\">"
        "<div dir=\"ltr\"><div><div dir=\"ltr\"><div><div dir=\"ltr\"><div dir=\"ltr\">"
        "<div style=\"font-size:12.8px\">This is your third encoding.... maybe?";
    // Ten <div> tags are opened above and the one around <br> is closed there already, which
    // leaves nine to close.
    for (int i = 0; i < 9; ++i) expected += "</div>";
    expected += "\n";
    const Converted out = DeEncapsulate(*rtf);
    EXPECT_EQ(out.text, expected);
  }
  // The long ones by their ends: a line end (\par in a tag group) before
  // <html>; an emoji pair inside a span; \~ as U+00A0 in the last
  // paragraphs.
  if (const auto rtf = rtf_test::SharedRtf("surrogates.rtf")) {
    ++read;
    const Converted out = DeEncapsulate(*rtf);
    EXPECT_TRUE(out.text.starts_with("\n<html xmlns:v=\"urn:schemas-microsoft-com:vml\""));
    // The emoji must come out as one four-byte UTF-8 character, F0 9F 98 8A, and not as two
    // separately encoded halves.
    EXPECT_TRUE(out.text.ends_with(
        "<body lang=EN-US link=blue vlink=purple style='word-wrap:break-word'><div "
        "class=WordSection1><p class=MsoNormal><span style='font-size:12.0pt;font-family:\"Segoe "
        "UI Emoji\",sans-serif'>\xF0\x9F\x98\x8A</span><o:p></o:p></p></div></body></html>"))
        << out.text.substr(out.text.size() - 300);
  }
  if (const auto rtf = rtf_test::SharedRtf("control_chars.rtf")) {
    ++read;
    const Converted out = DeEncapsulate(*rtf);
    // The charset named in the meta tag is copied as it stands, although the text is given back as
    // UTF-8: the U+00A0 checked below is the two bytes C2 A0.
    EXPECT_TRUE(
        out.text.starts_with("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=iso-8859-1\">"));
    // Closing tags such as </Span> and </P> keep their capitals even where the opening tag is in
    // lower case; tag text is not normalised.
    EXPECT_TRUE(out.text.ends_with(
        "<o:p>\xC2\xA0</o:p></Span></P><p class=\"MsoNormal\"><o:p>\xC2\xA0</o:p></P></Div>"
        "</Body></Html>"))
        << out.text.substr(out.text.size() - 300);
    EXPECT_TRUE(out.notices.empty());
  }
  for (const SharedCase &c : cases) {
    const auto rtf = rtf_test::SharedRtf(c.file);
    if (!rtf) continue;
    ++read;
    const Converted out = DeEncapsulate(*rtf);
    EXPECT_EQ(out.text, c.output) << c.file;
    // This holds for the inputs that give U+FFFD as well, such as windows_950.rtf: a character
    // that cannot be decoded is replaced in the text without a notice.
    EXPECT_TRUE(out.notices.empty()) << c.file;
  }
  if (read == 0) GTEST_SKIP() << "no ../shared/rtf";
}

TEST(DeEncapsulate, ThePublishedExampleGivesItsHtml) {
  const auto rtf = rtf_test::SharedRtf("encapsulated_example.rtf");
  const auto html = rtf_test::SharedRtf("encapsulated_example.html");
  // Both files are needed, and the skip leaves the test here, so the dereferences below always
  // have a value.
  if (!rtf || !html) GTEST_SKIP() << "no ../shared/rtf";
  const Converted out = DeEncapsulate(*rtf);
  EXPECT_EQ(out.kind, BodyKind::kHtml);
  // The entire HTML is compared, line ends and spacing included, so this checks how all the rules
  // work together where the table above takes them one at a time.
  EXPECT_EQ(out.text, *html);
  EXPECT_TRUE(out.notices.empty());
}

}  // namespace
}  // namespace msgview::rtf
