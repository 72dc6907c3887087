// The allow-list and the tree the sanitizer writes: what is dropped, what is
// kept and how, images and links, the end tags it implies, its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgview/sanitize.h"

namespace {

using msgview::SanitizeHtml;
using msgview::SanitizeOptions;
using msgview::SanitizeReport;

// Runs with default options and a null report, so each case built on it also shows that a caller
// may leave the report out. Tests that change a bound or read notices call SanitizeHtml
// themselves.
std::string Clean(std::string_view html) { return SanitizeHtml(html, {}, nullptr); }

// Holds bare pointers and owns nothing: the strings must outlive the ExpectAll call that reads
// them.
struct Case {
  const char *input;
  const char *output;
};

// EXPECT_EQ rather than ASSERT_EQ, so one failing case does not hide those after it. The input is
// printed because the output alone seldom tells which case failed.
void ExpectAll(const std::vector<Case> &cases) {
  for (const Case &c : cases) EXPECT_EQ(Clean(c.input), c.output) << "input: " << c.input;
}

// What the sanitizer adds after the href of a link that leads out of the message. Links to a "#"
// fragment and anchors that lost their href go without it.
constexpr const char *kLinkTail = " target=\"_blank\" rel=\"noopener noreferrer\"";

// A script or template goes with its content, while a handler costs only the attribute, whatever
// its case or quoting. In the nested template the first "</template>" closes only the inner one,
// so "b" is still inside and dropped, and "c" is the first text shown.
TEST(Sanitize, ScriptsAndHandlersAreDropped) {
  ExpectAll({
      {"a<script>alert(1)</script>b", "ab"},
      {"<script src=\"https://e/x.js\"></script>b", "b"},
      {"<b onclick=\"alert(1)\" onmouseover=x ONLOAD=y>x</b>", "<b>x</b>"},
      {"<body onload=alert(1)>x</body>", "x"},
      {"<div style=\"color:red\" onfocus=alert(1) autofocus tabindex=0>x</div>",
       "<div style=\"color:red\">x</div>"},
      {"<template><img src=x onerror=alert(1)><template>a</template>b</template>c", "c"},
  });
}

// Two ways of dropping are told apart. Title, svg, math and iframe lose their content too; form
// controls, object, applet and media lose only their tags and keep their text. "Goot" is thus "Go"
// from the button, "o" from the option and "t" from the textarea.
TEST(Sanitize, DocumentLevelAndActiveElementsAreDropped) {
  ExpectAll({
      {"<base href=\"https://evil/\"><meta http-equiv=refresh content=\"0;url=https://e\">"
       "<link rel=stylesheet href=\"https://e/s.css\">x",
       "x"},
      {"<html><head><title>T</title></head><body bgcolor=red>x</body></html>", "x"},
      {"<form action=\"https://e\"><input value=v><button>Go</button><select><option>o"
       "</option></select><textarea>t</textarea></form>",
       "Goot"},
      {"<object data=\"x.swf\"><param name=a value=b><embed src=x.swf>fallback</object>",
       "fallback"},
      {"<applet code=x>a</applet>", "a"},
      {"<iframe src=\"javascript:alert(1)\"></iframe><frameset><frame src=x></frameset>y", "y"},
      {"<svg onload=alert(1)><script>alert(1)</script><a xlink:href=\"javascript:x\">t</a>"
       "</svg>z",
       "z"},
      {"<math><maction actiontype=statusline xlink:href=\"javascript:x\">t</maction></math>z", "z"},
      {"<video src=x><source src=y>v</video><audio src=z>a</audio>", "va"},
  });
}

// The scheme is judged on the decoded value, so a tab or a letter written as a character reference
// does not hide "javascript:". Outer spaces are trimmed and the scheme's case is kept as written.
// A refused URL, relative ones included, costs the href but leaves the a element and its text. An
// id that already starts with "msgview-" is not prefixed a second time.
TEST(Sanitize, LinksKeepTheirSchemesOnTheList) {
  const std::string tail = kLinkTail;
  // The c_str() pointers point into temporary strings, which live until the end of this full
  // expression, that is, until ExpectAll has returned. Moving the list into a named variable first
  // would leave them dangling.
  ExpectAll({
      {"<a href=\"http://e/\">x</a>", ("<a href=\"http://e/\"" + tail + ">x</a>").c_str()},
      {"<a href=\" HTTPS://e/?q=1&amp;r=2 \">x</a>",
       ("<a href=\"HTTPS://e/?q=1&amp;r=2\"" + tail + ">x</a>").c_str()},
      {"<a href=\"mailto:a@e\">x</a>", ("<a href=\"mailto:a@e\"" + tail + ">x</a>").c_str()},
      // Ids and anchor names are the body's own: prefixed, with the links to them.
      {"<a href=\"#part\">x</a><a name=part>y</a><h1 id=\"part\" name=n>z</h1><a href=#>w</a>"
       "<b id=msgview-q>v</b>",
       "<a href=\"#msgview-part\">x</a><a name=\"msgview-part\">y</a>"
       "<h1 id=\"msgview-part\">z</h1><a href=\"#\">w</a><b id=\"msgview-q\">v</b>"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"  JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java&#x09;script:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java\nscript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"&#106;avascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"vbscript:msgbox(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
      {"<a href=\"file:///etc/passwd\">x</a>", "<a>x</a>"},
      {"<a href=\"relative/page.html\">x</a>", "<a>x</a>"},
      {"<a href=\"//e/x\">x</a>", "<a>x</a>"},
      {"<a href=\"https://e/\" target=\"_self\" rel=\"opener\" ping=\"https://t\">x</a>",
       ("<a href=\"https://e/\"" + tail + ">x</a>").c_str()},
  });
}

TEST(Sanitize, ImagesLoadOnlyFromTheMessage) {
  SanitizeOptions options;
  std::vector<std::string> asked;
  // Stands in for the message's attachments: two usable answers, one with a scheme that must be
  // refused even though the resolver gave it, and an empty string for "not found".
  options.resolve_image = [&](std::string_view url) -> std::string {
    asked.emplace_back(url);
    if (url == "cid:one@e") return "data:image/png;base64,AAAA";
    if (url == "image002.jpg") return "blob:null/1234";
    if (url == "cid:evil@e") return "javascript:alert(1)";
    return "";
  };
  SanitizeReport report;
  // The resolver is asked about cid: and relative URLs only. A data: URL must be a base64 image of
  // an accepted type, so svg+xml, text/html and the one without base64 are refused. A refused
  // image becomes a span holding its alt text, but an img that had no src stays an img. The old
  // "image" tag is read as img.
  const std::string out = SanitizeHtml(
      "<img src=\"cid:one@e\" alt=\"One\" width=10>"
      "<img src=\"image002.jpg\">"
      "<img src=\"cid:evil@e\" alt=\"E\">"
      "<img src=\"cid:missing@e\" alt=\"M\">"
      "<img src=\"cid:one@e\">"
      "<img src=\"https://tracker/p.gif?id=1\" alt=\"Logo &amp; co\" onerror=alert(1)>"
      "<img src=\"//tracker/p.gif\"><img src=\"http://t/x\" srcset=\"https://t/y 2x\">"
      "<img src=\"data:image/gif;base64,R0lG ODlh\"><img "
      "src=\"data:image/svg+xml;base64,PHN2Zz4=\">"
      "<img src=\"data:text/html;base64,PHNjcmlwdD4=\"><img src=\"data:image/png,raw\">"
      "<img src=\"javascript:alert(1)\"><img alt=\"no source\"><image src=\"https://t/z\">",
      options, &report);
  EXPECT_EQ(
      out,
      "<img alt=\"One\" width=\"10\" src=\"data:image/png;base64,AAAA\">"
      "<img src=\"blob:null/1234\">"
      "<span class=\"msgview-remote-image\">E</span>"
      "<span class=\"msgview-remote-image\">M</span>"
      "<img src=\"data:image/png;base64,AAAA\">"
      "<span class=\"msgview-remote-image\">Logo &amp; co</span>"
      "<span class=\"msgview-remote-image\"></span><span class=\"msgview-remote-image\"></span>"
      "<img src=\"data:image/gif;base64,R0lG ODlh\"><span class=\"msgview-remote-image\"></span>"
      "<span class=\"msgview-remote-image\"></span><span class=\"msgview-remote-image\"></span>"
      "<span class=\"msgview-remote-image\"></span><img alt=\"no source\">"
      "<span class=\"msgview-remote-image\"></span>");
  // References are listed once each, in the order first met, whether or not they resolved:
  // "cid:one@e" occurs twice in the input and once here.
  EXPECT_EQ(report.image_references,
            (std::vector<std::string>{"cid:one@e", "image002.jpg", "cid:evil@e", "cid:missing@e"}));
  // The resolver, by contrast, is called for each occurrence, so "cid:one@e" comes again at the
  // end; its answers are not remembered between images.
  EXPECT_EQ(asked, (std::vector<std::string>{"cid:one@e", "image002.jpg", "cid:evil@e",
                                             "cid:missing@e", "cid:one@e"}));
  // One for each placeholder span: two cid: references (refused answer, no answer), three remote
  // URLs, three data: URLs, the javascript: one and the "image" element.
  EXPECT_EQ(report.images_blocked, 10U);
  EXPECT_TRUE(report.notices.empty());
}

// With resolve_absolute, an absolute URL is asked for too (an attachment's
// content location may be one) and shows only as a data:image or blob: URL;
// a relative one may stay as written (json's consumer resolves it), an
// absolute one never.
TEST(Sanitize, AbsoluteImageUrlsResolveOnlyToTheMessagesOwn) {
  SanitizeOptions options;
  options.resolve_absolute = true;
  std::vector<std::string> asked;
  // The answers cover each rule in turn: a data: and a blob: URL are accepted, a relative URL is
  // accepted only when it comes back unchanged (c, not d), and an absolute one is refused even
  // when unchanged (e, g), as is a cid: answer (f).
  options.resolve_image = [&](std::string_view url) -> std::string {
    asked.emplace_back(url);
    if (url == "http://example.com/a.png") return "data:image/png;base64,AAAA";
    if (url == "https://example.com/b.png") return "blob:null/5678";
    if (url == "images/c.png") return "images/c.png";
    if (url == "images/d.png") return "images/other.png";
    if (url == "http://example.com/e.png") return "http://example.com/e.png";
    if (url == "http://example.com/f.png") return "cid:f@x";
    if (url == "//example.com/g.png") return "//example.com/g.png";
    return "";
  };
  SanitizeReport report;
  EXPECT_EQ(
      SanitizeHtml("<img src=\"http://example.com/a.png\"><img src=\"https://example.com/b.png\">"
                   "<img src=\"images/c.png\"><img src=\"images/d.png\">"
                   "<img src=\"http://example.com/e.png\" alt=\"E\">"
                   "<img src=\"http://example.com/f.png\" alt=\"F\">"
                   "<img src=\"//example.com/g.png\" alt=\"G\">",
                   options, &report),
      "<img src=\"data:image/png;base64,AAAA\"><img src=\"blob:null/5678\">"
      "<img src=\"images/c.png\"><span class=\"msgview-remote-image\"></span>"
      "<span class=\"msgview-remote-image\">E</span>"
      "<span class=\"msgview-remote-image\">F</span>"
      "<span class=\"msgview-remote-image\">G</span>");
  // With the option set, "//example.com/g.png" counts as absolute and is asked for too, though its
  // unchanged answer is then refused.
  EXPECT_EQ(asked,
            (std::vector<std::string>{"http://example.com/a.png", "https://example.com/b.png",
                                      "images/c.png", "images/d.png", "http://example.com/e.png",
                                      "http://example.com/f.png", "//example.com/g.png"}));
  // The references are still the cid: and relative ones only.
  EXPECT_EQ(report.image_references, (std::vector<std::string>{"images/c.png", "images/d.png"}));
  // The images d, e, f and g; a, b and c are shown.
  EXPECT_EQ(report.images_blocked, 4U);
}

// Attributes are written back quoted and escaped, and one without a value gets an empty one, as in
// nowrap="". The table's background is dropped because it would load a remote image, and an empty
// style is not written at all. A p keeps its id, prefixed, but not its name.
TEST(Sanitize, LayoutStays) {
  ExpectAll({
      {"<table border=1 cellpadding=\"2\" cellspacing=0 width=\"100%\" bgcolor=#fff "
       "background=\"https://t/bg.png\"><tr valign=top><td colspan=2 rowspan=\"1\" align=center "
       "nowrap>x</td></tr></table>",
       "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\" bgcolor=\"#fff\">"
       "<tr valign=\"top\"><td colspan=\"2\" rowspan=\"1\" align=\"center\" nowrap=\"\">x</td>"
       "</tr></table>"},
      {"<font color=red face=\"Arial\" size=2>x</font><center>c</center>",
       "<font color=\"red\" face=\"Arial\" size=\"2\">x</font><center>c</center>"},
      {"<p class=\"MsoNormal\" style=\"margin:0cm;font-size:11pt\" id=\"x\" name=\"y\" "
       "dir=ltr lang=en title='t\"'>x</p>",
       "<p class=\"MsoNormal\" style=\"margin:0cm;font-size:11pt\" id=\"msgview-x\" dir=\"ltr\" "
       "lang=\"en\" title=\"t&quot;\">x</p>"},
      {"<ul><li>a<li>b</ul><ol start=3><li value=5>c</ol><dl><dt>t<dd>d</dl>",
       "<ul><li>a</li><li>b</li></ul><ol start=\"3\"><li value=\"5\">c</li></ol>"
       "<dl><dt>t</dt><dd>d</dd></dl>"},
      {"<blockquote>q</blockquote><pre>  p\n</pre><hr><br/><wbr>",
       "<blockquote>q</blockquote><pre>  p\n</pre><hr><br><wbr>"},
      {"<span style=\"\">x</span>", "<span>x</span>"},
  });
}

// The output is balanced without rebuilding the tree as a browser would. In "<b><i>x</b>y</i>" the
// "</b>" closes i as well, i is not opened again for "y", and the late "</i>" is ignored. A table
// cell shields what is open outside it: "</b>" in a cell does not close a b around the table. A
// "</p>" with no p open yields an empty paragraph, as in "<p>a<div>b</div>c</p>", where the div
// had already closed it.
TEST(Sanitize, ImpliedAndMisnestedEndTags) {
  ExpectAll({
      {"<p>a<p>b", "<p>a</p><p>b</p>"},
      {"<p>a<div>b</div>c</p>", "<p>a</p><div>b</div>c<p></p>"},
      {"<p>a<table><tr><td>b</table>", "<p>a</p><table><tr><td>b</td></tr></table>"},
      {"<h1>a<h2>b</h2>", "<h1>a</h1><h2>b</h2>"},
      {"<li>a<b>b<li>c", "<li>a<b>b</b></li><li>c</li>"},
      {"<ul><li>a<ul><li>b</ul>c</ul>", "<ul><li>a<ul><li>b</li></ul>c</li></ul>"},
      {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"<a href=#1>a<a href=#2>b", "<a href=\"#msgview-1\">a</a><a href=\"#msgview-2\">b</a>"},
      {"<table><tr><td>a<td>b<tr><td>c</table>",
       "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
      {"<table><tr><td><b>a</td>b</table>", "<table><tr><td><b>a</b></td>b</tr></table>"},
      {"<b><table><tr><td>x</b>y</td></tr></table>z</b>",
       "<b><table><tr><td>xy</td></tr></table>z</b>"},
      {"<table><tr><td><table><tr><td>in</table>out</table>",
       "<table><tr><td><table><tr><td>in</td></tr></table>out</td></tr></table>"},
      {"<table><table>x", "<table></table><table>x</table>"},
      {"x</br>y</p>", "x<br>y<p></p>"},
      {"<div><span>x", "<div><span>x</span></div>"},
  });
}

// The input's own html and body tags are dropped and the wrapper is written anew, so it appears
// once. The open p is closed before "</body>".
TEST(Sanitize, WholeDocument) {
  SanitizeOptions options;
  options.whole_document = true;
  EXPECT_EQ(SanitizeHtml("<html><body><p>x", options, nullptr),
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><p>x</p>"
            "</body></html>");
}

TEST(Sanitize, StyleElementsAreCleaned) {
  SanitizeReport report;
  EXPECT_EQ(SanitizeHtml("<style>@import url(https://e/x.css);p.a{color:red;"
                         "background:url(https://t/b.png)}</style>x",
                         {}, &report),
            "<style>p.a{color:red}</style>x");
  // One for the @import and one for the background's url().
  EXPECT_EQ(report.css_urls_dropped, 2U);
  // A style sheet that keeps nothing is not written.
  EXPECT_EQ(Clean("<style>*{behavior:url(x.htc)}</style>x"), "x");
  // "</style>" ends the element, inside a CSS string too, as a browser
  // reads it; and a '<' that the CSS holds is written so that nothing can.
  EXPECT_EQ(Clean("<style>p{font-family:\"</style><script>alert(1)</script>\"}</style>"),
            "<style>p{font-family:\"\"}</style>\"}");
  // The CSS escape "\/" keeps the tokenizer from seeing an end tag here. Once unescaped, the
  // string does hold "</style>", so '<' and '>' go out as "\3c " and "\3e "; the space ends the
  // hex digits, without which a following "b" would be read as one of them.
  EXPECT_EQ(Clean("<style>p{font-family:\"<\\/style><b>\"}</style>"),
            "<style>p{font-family:\"\\3c /style\\3e \\3c b\\3e \"}</style>");
}

// A body selector becomes the scope class itself, since the message has no body element of its own
// in the page; any other selector gets the class as an ancestor. Inline styles need no scope and
// stay as they are.
TEST(Sanitize, StyleScope) {
  SanitizeOptions options;
  options.style_scope = "msgview-body";
  EXPECT_EQ(
      SanitizeHtml("<style>body{margin:0}table td{padding:1px}</style><p style=\"margin:0\">x",
                   options, nullptr),
      "<style>.msgview-body{margin:0}.msgview-body table td{padding:1px}</style>"
      "<p style=\"margin:0\">x</p>");
}

TEST(Sanitize, DeepNestingIsBounded) {
  SanitizeOptions options;
  options.max_depth = 4;
  SanitizeReport report;
  // The fifth div and the b are past the bound: their tags go and "x" lands in the fourth div. The
  // surplus end tags do no harm, and "y" follows outside.
  EXPECT_EQ(SanitizeHtml("<div><div><div><div><div><b>x</b></div></div></div></div></div>y",
                         options, &report),
            "<div><div><div><div>x</div></div></div></div>y");
  EXPECT_EQ(report.notices, (std::vector<std::string>{
                                "nesting deeper than 4 elements: deeper tags dropped, their text "
                                "kept"}));

  // At the bound an image's placeholder is its text: no element deeper.
  EXPECT_EQ(SanitizeHtml("<div><div><div><div><img src=\"https://t/x\" alt=A></div></div></div>"
                         "</div><img alt=B src=\"https://t/y\">",
                         options, nullptr),
            "<div><div><div><div>A</div></div></div></div>"
            "<span class=\"msgview-remote-image\">B</span>");

  // A million deep: the default bound, every open element closed, the
  // text kept.
  std::string deep;
  // No end tags in the input, so each one expected below is implied at the end of input.
  for (int i = 0; i < 1000000; ++i) deep.append("<div>");
  deep.append("x");
  // Emptied so that the count checked below can come from this call only.
  report = {};
  const std::string out = SanitizeHtml(deep, {}, &report);
  std::string expected;
  // 256 is the default max_depth; a change of that default must be made here too.
  for (int i = 0; i < 256; ++i) expected.append("<div>");
  expected.append("x");
  for (int i = 0; i < 256; ++i) expected.append("</div>");
  EXPECT_EQ(out, expected);
  // One notice for the 999,744 divs dropped: notices are given per kind, not per tag, which keeps
  // the report small however large the input.
  EXPECT_EQ(report.notices.size(), 1U);
}

// Both bounds are inclusive. A title of 8 bytes stays and a class of 9 goes;
// "data:image/png;base64," is 22 bytes, so 18 more make exactly 40 and 19 make 41. An img whose
// src was too long is left as a bare img, with no placeholder.
TEST(Sanitize, LongAttributesAreDropped) {
  SanitizeOptions options;
  options.max_attribute = 8;
  options.max_data_image = 40;
  SanitizeReport report;
  EXPECT_EQ(SanitizeHtml("<b title=\"12345678\" class=\"123456789\">x</b>"
                         "<img src=\"data:image/png;base64,AAAAAAAAAAAAAAAAAA\">"
                         "<img src=\"data:image/png;base64,AAAAAAAAAAAAAAAAAAA\">",
                         options, &report),
            "<b title=\"12345678\">x</b><img src=\"data:image/png;base64,AAAAAAAAAAAAAAAAAA\">"
            "<img>");
  // The class and the second src were both dropped, yet there is one notice.
  EXPECT_EQ(report.notices,
            (std::vector<std::string>{"an attribute longer than 8 bytes (an image's 40) dropped"}));

  // 100 MB in one attribute: dropped, the rest of the tag read on.
  std::string big = "<a title=\"";
  // Far above the default bound. The href that follows must survive, which shows that the overlong
  // value is skipped to its closing quote and the tag is not given up.
  big.append(100 * 1024 * 1024, 'x');
  big.append("\" href=\"https://e/\">y</a>");
  report = {};
  EXPECT_EQ(SanitizeHtml(big, {}, &report),
            std::string("<a href=\"https://e/\"") + kLinkTail + ">y</a>");
  EXPECT_EQ(report.notices.size(), 1U);
}

// Unquoted values are read a run at a time between references and U+0000:
// the bound holds across the pieces as it does for each byte.
TEST(Sanitize, LongUnquotedAttributesAreDropped) {
  using std::string_literals::operator""s;
  // The bound counts decoded bytes: "12&amp;45678" is 8 once the reference is read and stays,
  // "12&amp;456789" is 9 and goes.
  SanitizeOptions options;
  options.max_attribute = 8;
  options.max_data_image = 40;
  EXPECT_EQ(
      SanitizeHtml("<b title=12345678 class=123456789 lang=12&amp;45678 dir=12&amp;456789>x</b>"
                   "<img src=data:image/png;base64,AAAAAAAAAAAAAAAAAA>"
                   "<img src=data:image/png;base64,AAAAAAAAAAAAAAAAAAA>",
                   options, nullptr),
      "<b title=\"12345678\" lang=\"12&amp;45678\">x</b>"
      "<img src=\"data:image/png;base64,AAAAAAAAAAAAAAAAAA\"><img>");
  // U+0000 is three bytes of U+FFFD: "12345" and it are 8, one more is 9.
  EXPECT_EQ(SanitizeHtml("<b title=12345\0 class=12345\0x>y</b>"s, options, nullptr),
            "<b title=\"12345\uFFFD\">y</b>");
}

// The bound counts the attributes read, not those kept: title is on the allow-list and the only
// one here that is, but it comes after 100,000 others and is dropped with the rest beyond 256.
TEST(Sanitize, ManyAttributesAreBounded) {
  std::string tag = "<b";
  for (int i = 0; i < 100000; ++i) tag.append(" a" + std::to_string(i) + "=1");
  tag.append(" title=t>x</b>");
  SanitizeReport report;
  EXPECT_EQ(SanitizeHtml(tag, {}, &report), "<b>x</b>");
  EXPECT_EQ(report.notices, (std::vector<std::string>{"attributes of a tag beyond 256 dropped"}));
}

// The first sheet is 12 bytes and stays; the second is 21 and goes whole, since a sheet cut at the
// bound could end in the middle of a rule.
TEST(Sanitize, LongStyleSheetsAreDropped) {
  SanitizeOptions options;
  options.max_style_sheet = 16;
  SanitizeReport report;
  EXPECT_EQ(SanitizeHtml("<style>p{color:red}</style><style>p{color:red;margin:0}</style>x",
                         options, &report),
            "<style>p{color:red}</style>x");
  EXPECT_EQ(report.notices,
            (std::vector<std::string>{"a style sheet longer than 16 bytes dropped"}));
}

}  // namespace
