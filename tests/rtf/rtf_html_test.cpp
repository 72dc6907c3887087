// Ordinary RTF to HTML and text: each feature of the subset on a small
// input with the exact output, the hrefs a field may give, and bad input.
#include "rtf/rtf_html.h"

#include <gtest/gtest.h>

#include <string>

namespace msgview::rtf {
namespace {

// Feeds short RTF inputs to RtfToHtml and RtfToText and compares the whole output, then checks
// link targets and input that breaks a bound. Both subset tests run a table of Case rows through
// one loop. A row's name only labels a failure, and its html field holds the expected result of
// either converter, so in the RtfToText table it is plain text. Rows of both tables must also give
// no notices. The bad-input test expects exactly one notice where it looks at them, beside output
// whose tags are still closed.
struct Case {
  const char *name;
  std::string rtf;
  std::string html;
};

// A change of formatting closes the open tags and opens a new set, so tags do not cross: a{\b b{\i
// c}}d gives <b>b</b><b><i>c</i></b>, not one <b> around both. List markers work differently here
// than in the text output: their text picks <ul> or <ol> and is then dropped.
TEST(RtfToHtml, TheSubset) {
  // Font sizes are in half points: \fs21 gives 10.5pt, while \fs24, which is 12pt, writes no size
  // at all. Picture goals are in twips, 1440 to the inch, shown at 96 pixels to the inch:
  // \picwgoal300 becomes width 20. A byte such as \'e9 is read by its font's \fcharset, and by
  // \ansicpg when the font names none, so the same \'e9 is U+00E9 in \f0 and U+0439 in \f2.
  const Case cases[] = {
      {"paragraphs", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one\\par two\\par}",
       "<p>one</p><p>two</p>"},
      {"an empty paragraph", "{\\rtf1 a\\par\\par b}", "<p>a</p><p><br></p><p>b</p>"},
      {"line breaks and tabs", "{\\rtf1 a\\line b\\tab c}", "<p>a<br>b\tc</p>"},
      {"text is escaped", "{\\rtf1 <a href=\"x\">&amp;</a>}",
       "<p>&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;</p>"},
      {"bold, italic, underline, strike",
       "{\\rtf1 \\b bold\\b0  \\i it\\i0  \\ul u\\ulnone  \\uldb d\\ul0  \\strike s\\strike0 }",
       "<p><b>bold</b> <i>it</i> <u>u</u> <u>d</u> <s>s</s></p>"},
      {"formatting follows the groups", "{\\rtf1 a{\\b b{\\i c}}d}",
       "<p>a<b>b</b><b><i>c</i></b>d</p>"},
      {"\\plain ends the formatting", "{\\rtf1 \\b\\i x\\plain y}", "<p><b><i>x</i></b>y</p>"},
      {"font size and colour",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}\\fs20 small "
       "\\cf1 red\\cf2\\fs24  blue\\cf0\\fs21  half}",
       "<p><span style=\"font-size:10pt\">small </span><span "
       "style=\"font-size:10pt;color:#ff0000\">red</span><span style=\"color:#0080ff\"> "
       "blue</span><span style=\"font-size:10.5pt\"> half</span></p>"},
      {"highlight, superscript and subscript",
       "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\highlight1 h\\highlight0 "
       "x\\super 2\\nosupersub  H\\sub 2\\sub0 O}",
       "<p><span style=\"background-color:#ffff00\">h</span>x<sup>2</sup> "
       "H<sub>2</sub>O</p>"},
      {"hidden text is not shown", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "<p>abd</p>"},
      {"an auto colour or one not in the table is no colour",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf0 a\\cf7 b}", "<p>ab</p>"},
      {"a hyperlink",
       "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a?b=1&c=2\"}}"
       "{\\fldrslt{\\ul\\cf1 the site}}} now}",
       "<p>see <a href=\"https://example.com/a?b=1&amp;c=2\"><u>the site</u></a> now</p>"},
      {"a hyperlink with an anchor and switches",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\" \\\\l \"top\" \\\\o \"tip\"}"
       "{\\fldrslt go}}}",
       "<p><a href=\"http://x.org/#top\">go</a></p>"},
      {"a local anchor", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"end\"}{\\fldrslt go}}}",
       "<p><a href=\"#end\">go</a></p>"},
      {"a mail link, unquoted",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK mailto:a@b.org}{\\fldrslt a@b.org}}}",
       "<p><a href=\"mailto:a@b.org\">a@b.org</a></p>"},
      {"a script link is text only",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt x}}}",
       "<p>x</p>"},
      {"another field shows its result", "{\\rtf1 p{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}",
       "<p>p3</p>"},
      {"a link ends at its paragraph",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"cid:a\"}{\\fldrslt a\\par b}}}",
       "<p><a href=\"cid:a\">a</a></p><p><a href=\"cid:a\">b</a></p>"},
      {"a bulleted list",
       "{\\rtf1{\\listtext\\'b7\\tab}\\ls1 one\\par{\\listtext\\'b7\\tab}two\\par\\pard "
       "after\\par}",
       "<ul><li>one</li><li>two</li></ul><p>after</p>"},
      {"a numbered list",
       "{\\rtf1{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec"
       "{\\pntxta.}}\\fi-360\\li720 One\\par{\\pntext\\f0 2.\\tab}Two\\par}",
       "<ol><li>One</li><li>Two</li></ol>"},
      {"numbered by its list text", "{\\rtf1\\ls2{\\listtext 3)\\tab}x\\par}",
       "<ol><li>x</li></ol>"},
      {"a bullet by {\\*\\pn}", "{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}x\\par}",
       "<ul><li>x</li></ul>"},
      {"a table",
       "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell\\cell\\row\\pard after\\par}",
       "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td></td></tr></table><p>after</p>"},
      {"a paragraph inside a cell", "{\\rtf1\\trowd\\pard\\intbl a\\par b\\cell\\row}",
       "<table><tr><td>a<br>b</td></tr></table>"},
      {"a table after a paragraph", "{\\rtf1 x\\par\\intbl y\\cell\\row}",
       "<p>x</p><table><tr><td>y</td></tr></table>"},
      {"a PNG picture",
       "{\\rtf1{\\pict\\pngblip\\picw10\\pich10\\picwgoal300\\pichgoal150 8950\r\n4e47}}",
       "<p><img src=\"data:image/png;base64,iVBORw==\" width=\"20\" height=\"10\" alt=\"\"></p>"},
      {"a JPEG picture in binary", std::string("{\\rtf1{\\pict\\jpegblip\\bin3 \xFF\xD8\xFF}}"),
       "<p><img src=\"data:image/jpeg;base64,/9j/\" alt=\"\"></p>"},
      {"other pictures are left out", "{\\rtf1 a{\\pict\\wmetafile8 0102}b}", "<p>ab</p>"},
      {"the shape picture, not its copy",
       "{\\rtf1{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip 00}}"
       "{\\nonshppict{\\pict\\wmetafile8 01}}}",
       "<p><img src=\"data:image/png;base64,AA==\" alt=\"\"></p>"},
      {"code pages by \\fcharset and \\ansicpg",
       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset136 Ming;}"
       "{\\f2 X;}}\\f0 \\'e9\\f1 \\'a4\\'a4\\f2 \\'e9\\u8364?}",
       "<p>\xC3\xA9\xE4\xB8\xAD\xD0\xB9\xE2\x82\xAC</p>"},
      {"\\deff is the font of text before any \\f",
       "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset161 G;}}\\'e1}",
       "<p>\xCE\xB1</p>"},
      {"symbols",
       "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_\\-}",
       "<p>\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"
       "\xC2\xA0\xE2\x80\x91</p>"},
      {"unknown and hidden destinations are left out",
       "{\\rtf1{\\*\\unknown x}{\\header h}{\\footer f}{\\info{\\author a}}"
       "{\\stylesheet{\\s0 Normal;}}{\\*\\generator g}shown{\\object{\\*\\objdata 0102}"
       "{\\result r}}}",
       "<p>shownr</p>"},
      {"control characters are dropped",
       std::string("{\\rtf1 a\x01\x1f"
                   "b}"),
       "<p>ab</p>"},
  };
  for (const Case &c : cases) {
    const Converted out = RtfToHtml(c.rtf);
    EXPECT_EQ(out.text, c.html) << c.name;
    // The streamed part is evaluated only when the check fails, so front() is reached only with at
    // least one notice present.
    EXPECT_TRUE(out.notices.empty()) << c.name << ": " << out.notices.front();
  }
}

TEST(RtfToHtml, ADocument) {
  // Without this option the converter returns the bare fragment that the table above expects; with
  // it, the same fragment sits in a full page that declares UTF-8 and ends in a newline.
  HtmlOptions options;
  options.document = true;
  EXPECT_EQ(RtfToHtml("{\\rtf1 hi}", options).text,
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><p>hi</p>"
            "</body></html>\n");
}

TEST(RtfToText, TheSubset) {
  const Case cases[] = {
      {"paragraphs and line breaks", "{\\rtf1 one\\par two\\line three\\tab four}",
       "one\ntwo\nthree\tfour"},
      {"formatting and links are text",
       "{\\rtf1 \\b a\\b0  {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}",
       "a link"},
      {"tables: tabs between cells, a row a line",
       "{\\rtf1\\trowd\\pard\\intbl a\\cell b\\cell\\row\\trowd\\pard\\intbl c\\cell\\cell d\\cell"
       "\\row\\pard e\\par}",
       "a\tb\nc\t\td\ne\n"},
      {"lists keep their list text",
       "{\\rtf1{\\pntext\\f0 1.\\tab}{\\*\\pn\\pndec}One\\par{\\listtext\\'b7\\tab}Two\\par}",
       "1.\tOne\n\xC2\xB7\tTwo\n"},
      {"pictures and hidden destinations are left out",
       "{\\rtf1 a{\\pict\\pngblip 0102}{\\*\\x y}{\\fonttbl{\\f0 F;}}b}", "ab"},
      {"the Symbol font's bullet",
       "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\listtext\\f1\\'b7\\tab}x\\par}",
       "\xE2\x80\xA2\tx\n"},
      {"characters are not escaped", "{\\rtf1 <&>\\u-10179?\\u-8694?}", "<&>\xF0\x9F\x98\x8A"},
  };
  for (const Case &c : cases) {
    const Converted out = RtfToText(c.rtf);
    EXPECT_EQ(out.text, c.html) << c.name;
    EXPECT_TRUE(out.notices.empty()) << c.name;
  }
}

TEST(IsAllowedHref, SchemesAndRelativeReferences) {
  struct Href {
    const char *url;
    bool allowed;
  };
  const Href hrefs[] = {
      {"http://a.org", true},
      {"HTTPS://a.org/x", true},
      {"mailto:a@b", true},
      {"cid:image001.png", true},
      {"page.html", true},
      {"#top", true},
      {"dir/page?x=a:b", true},
      {"javascript:alert(1)", false},
      {"JavaScript:x", false},
      {"vbscript:x", false},
      {"data:text/html,x", false},
      {"file:///etc/passwd", false},
      {"//evil.org/x", false},
      {"\\\\server\\share", false},
      {"http://a b", false},
      {"java\tscript:x", false},
      {"", false},
  };
  for (const Href &h : hrefs) EXPECT_EQ(IsAllowedHref(h.url), h.allowed) << h.url;
}

TEST(RtfToHtml, BadInputGivesANoticeAndWellFormedHtml) {
  std::string deep = "{\\rtf1 \\b a";
  // A million groups, far past the 1024 that are followed. The closing braces must still be
  // counted for the levels left out: only then does the final "b" land back in the outer group,
  // where \b is still on, and give <b>ab</b>. The notice comes once, not once for each group.
  deep.append(1000000, '{');
  deep.append("hidden");
  deep.append(1000000, '}');
  deep.append("b}");
  const Converted nested = RtfToHtml(deep);
  EXPECT_EQ(nested.text, "<p><b>ab</b></p>");
  ASSERT_EQ(nested.notices.size(), 1u);
  EXPECT_EQ(nested.notices[0], "RTF: groups nested deeper than 1024 are left out");

  // Fields nested past their bound show their results without links.
  std::string fields = "{\\rtf1 ";
  // Two fields more than the bound, each inside the result of the one before. HTML does not allow
  // a link within a link, so one <a> is expected around the "t" however many fields enclose it.
  for (std::size_t i = 0; i < kMaxFields + 2; ++i) {
    fields += "{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt ";
  }
  fields += "t";
  // Two braces for each level: one closes \fldrslt and one closes \field, while \fldinst was
  // closed where it was written.
  for (std::size_t i = 0; i < kMaxFields + 2; ++i) fields += "}}";
  fields += "}";
  const Converted many = RtfToHtml(fields);
  EXPECT_EQ(many.text, "<p><a href=\"http://x/\">t</a></p>");
  ASSERT_EQ(many.notices.size(), 1u);
  EXPECT_EQ(many.notices[0], "RTF: fields nested deeper than 32 are shown without their links");

  // The count is the largest 32-bit signed value. What is left of the input, closing brace
  // included, is taken as binary data, so "xyz" does not show and the paragraph has to be closed
  // without a brace.
  const Converted bin = RtfToHtml("{\\rtf1 a\\bin2147483647 xyz}");
  EXPECT_EQ(bin.text, "<p>a</p>");
  ASSERT_EQ(bin.notices.size(), 1u);
  EXPECT_EQ(bin.notices[0], "RTF: a \\bin asks for more bytes than there are");
  EXPECT_EQ(RtfToHtml("{\\rtf1 \\uc99999999\\u-1 abc}").text, "<p>\xEF\xBF\xBF</p>");

  HtmlOptions small;
  // Each round of the loop below gives <b>x</b>y, 9 bytes, so the full text would be about 900.
  small.limits.output = 64;
  std::string long_body = "{\\rtf1 ";
  for (int i = 0; i < 100; ++i) long_body += "\\b x\\b0 y";
  long_body += "}";
  const Converted cut = RtfToHtml(long_body, small);
  // The bound is not an exact length: tags still open at the cut have to be closed after it, and
  // the check leaves room for them.
  EXPECT_LT(cut.text.size(), 100u);
  EXPECT_TRUE(cut.text.starts_with("<p><b>x</b>y<b>x</b>y")) << cut.text;
  EXPECT_TRUE(cut.text.ends_with("</p>")) << cut.text;
  ASSERT_EQ(cut.notices.size(), 1u);
  EXPECT_EQ(cut.notices[0], "RTF: the text passes the bound of 64 bytes and is cut there");

  // 400 hex digits are 200 bytes, which base64 turns into 268 characters, more than the whole
  // output may hold. Unlike text, a picture is not cut at the bound but left out whole, since half
  // a data URL would be no use, and the "b" after it still shows.
  HtmlOptions tiny;
  tiny.limits.output = 200;
  const Converted picture =
      RtfToHtml("{\\rtf1 a{\\pict\\pngblip " + std::string(400, 'a') + "}b}", tiny);
  EXPECT_EQ(picture.text, "<p>ab</p>");
  ASSERT_EQ(picture.notices.size(), 1u);
  EXPECT_EQ(picture.notices[0], "RTF: a picture larger than the output's bound is left out");
}

}  // namespace
}  // namespace msgview::rtf
