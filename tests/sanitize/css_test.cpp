// The CSS cleaner: style attributes and style sheets, with escapes decoded
// before any check, written again from their tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/css.h"

namespace {

using msgview::html::CssCounts;
using msgview::html::SanitizeDeclarations;
using msgview::html::SanitizeStylesheet;

// Runs style attributes and style sheets through the cleaner and compares the rewritten text
// exactly. Rows of Case go through SanitizeDeclarations or SanitizeStylesheet, each with its own
// CssCounts, so one row's dropped URLs cannot reach the next. The urls column is compared only in
// the Declarations and StyleSheets tests; the other tables carry it without using it. The last
// test builds its input and expected text in loops from the nesting bound.
struct Case {
  const char *input;
  const char *output;
  std::size_t urls;  // of CssCounts::urls_dropped
};

TEST(Css, Declarations) {
  // A refused value takes its whole declaration with it, while the ones beside it stay. Escapes
  // are decoded before names are compared: \72 is "r", so u\72l( is url( and is counted. The count
  // is of URLs, so a refused expression() or a property that is not kept adds nothing by itself.
  // Inside strings < and > are written as \3c and \3e, because a literal </style> would end the
  // element that holds the sheet.
  const std::vector<Case> cases = {
      {"color: red", "color:red", 0},
      {"COLOR : Red !important ;; font-size:11pt", "color:Red !important;font-size:11pt", 0},
      {"font-family: \"Times New Roman\", 'Arial', serif",
       "font-family:\"Times New Roman\", \"Arial\", serif", 0},
      {"margin: 0 auto 1.5em -2px; padding: 1e1px; line-height: 150%",
       "margin:0 auto 1.5em -2px;padding:1e1px;line-height:150%", 0},
      {"color: rgb(1, 2, 3); width: calc(100% - 2px)", "color:rgb(1, 2, 3);width:calc(100% - 2px)",
       0},
      {"color:#ff0000;border:1px solid #ABC", "color:#ff0000;border:1px solid #ABC", 0},
      // Whatever loads or runs, however it is written.
      {"background: url(https://t/p.gif); color: red", "color:red", 1},
      {"background: url( \"https://t/p.gif\" )", "", 1},
      {"background: URL(x)", "", 1},
      {"background: u\\72l(https://t/p.gif)", "", 1},
      {"background: \\75\\72\\6c(x)", "", 1},
      {"background: url(x y)", "", 1},  // a bad URL is a URL too
      {"background-image: image-set(\"x.png\" 1x)", "", 0},
      {"width: expression(alert(1))", "", 0},
      {"width: expr\\65ssion(alert(1))", "", 0},
      {"width: ex/**/pression(alert(1))", "", 0},
      {"-moz-binding: url(x.xml#y); behavior: url(x.htc); color: red", "color:red", 2},
      {"list-style-image: url(x); cursor: url(x), auto", "", 2},
      {"position: fixed; z-index: 99; top: 0; color: red", "color:red", 0},
      {"content: \"x\"; --a: url(x); color: var(--a)", "", 1},
      {"font-family: a\\3c b", "font-family:a\\3c b", 0},
      {"font-family: \"</style>\"", "font-family:\"\\3c /style\\3e \"", 0},
      {"color: red; }body{color:blue", "color:red", 0},
      {"color", "", 0},
      {"color:", "", 0},
      {": red; color: blue", "color:blue", 0},
      {"color: red !ie; width: 1px", "color:red !ie;width:1px", 0},
      {"font-family: \"a\nb; color: red", "color:red", 0},  // a bad string ends at the line
      {"font-family: \"a\nb\"; color: red", "", 0},         // and its closing quote opens another
      {"width: 10\\65 3px", "width:10\\65 3px", 0},         // the unit "e3px", not an exponent
      {"font: 12px/1.5 Arial", "font:12px/1.5 Arial", 0},
      {"mso-line-height-rule: exactly; color: red", "color:red", 0},
  };
  for (const Case &c : cases) {
    CssCounts counts;
    EXPECT_EQ(SanitizeDeclarations(c.input, &counts), c.output) << "input: " << c.input;
    EXPECT_EQ(counts.urls_dropped, c.urls) << "input: " << c.input;
  }
}

// A comment is dropped, but it still parts the tokens on its sides: what is
// written reads as the same tokens again, so a second cleaning gives the
// same text.
TEST(Css, CommentsPartTokensAndCleanToAFixedPoint) {
  const std::vector<Case> cases = {
      {"margin:0 /**/ 1px", "margin:0 1px", 0},
      {"margin:0 /* a */ /* b */\t 1px", "margin:0 1px", 0},
      {"margin:0/**/ 1px", "margin:0 1px", 0},
      {"margin:0 /**/1px", "margin:0 1px", 0},
      {"margin:0/**/1px", "margin:0/**/1px", 0},
      {"font-family:Ar/**/ial", "font-family:Ar/**/ial", 0},
      {"color:/**/red/**/", "color:red", 0},
      {"background:u/**/rl(https://t/p.gif)", "", 0},
  };
  for (const Case &c : cases) {
    CssCounts counts;
    const std::string once = SanitizeDeclarations(c.input, &counts);
    EXPECT_EQ(once, c.output) << "input: " << c.input;
    EXPECT_EQ(SanitizeDeclarations(once, &counts), once) << "input: " << c.input;
  }
  CssCounts counts;
  EXPECT_EQ(SanitizeStylesheet("p { margin: 0 /**/ 1px } /**/ a/**/b { color: red }", &counts),
            "p{margin:0 1px}a/**/b{color:red}");
}

TEST(Css, StyleSheets) {
  // A style rule left without declarations disappears, but an emptied @media block stays as {}.
  // One refused selector drops the rule for its whole list, as p:has(x) does for q. An @import
  // counts as a URL even when it is a plain string. Brackets pair up before rules are split: in
  // the row with ";(}q{", the ")" lies inside the brace opened after q, so it does not close the
  // "(", and everything to the end is swallowed, r{color:green} included.
  const std::vector<Case> cases = {
      {"p { color: red }", "p{color:red}", 0},
      {"<!-- p.MsoNormal, li.MsoNormal { margin: 0cm; font-family: \"Calibri\" } -->",
       "p.MsoNormal, li.MsoNormal{margin:0cm;font-family:\"Calibri\"}", 0},
      {"@import url(x.css); @import \"y.css\"; p{color:red}", "p{color:red}", 2},
      {"@charset \"utf-8\"; @namespace x url(y); p{color:red}", "p{color:red}", 1},
      {"@font-face { font-family: x; src: url(https://e/f.woff) } p{font-family:x}",
       "p{font-family:x}", 1},
      {"@media screen and (max-width: 600px) { .a { color: red } .b { background: url(x) } }",
       "@media screen and (max-width: 600px){.a{color:red}}", 1},
      {"@media print { @media screen { p{color:red} } }",
       "@media print{@media screen{p{color:red}}}", 0},
      {"@page :first { margin: 1in } @keyframes k { from { color: red } } p{color:red}",
       "p{color:red}", 0},
      {"a:hover, div > p + span ~ em, *[lang|=en], td:nth-child(2n+1) { color: red }",
       "a:hover, div > p + span ~ em, *[lang|=en], td:nth-child(2n+1){color:red}", 0},
      {"a[href^=\"http\"]{color:red}", "a[href^=\"http\"]{color:red}", 0},
      {"p:has(x), q{color:red} b{color:blue}", "b{color:blue}", 0},
      {"*{background:url(x)} p{}", "", 1},
      {"p{color:red", "p{color:red}", 0},
      {"p{color:red}}} q{color:blue}", "p{color:red}q{color:blue}", 0},
      {"p{color:red;(}q{color:blue)} r{color:green}", "p{color:red}", 0},
      {"@media screen { p{color:red} ", "@media screen{p{color:red}}", 0},
      {"@media screen { p } q{color:red}", "@media screen{}q{color:red}", 0},
      {"p{x:expression(alert(1))} </style><script>", "", 0},
      {"@media url(x) { p{color:red} }", "", 1},
  };
  for (const Case &c : cases) {
    CssCounts counts;
    EXPECT_EQ(SanitizeStylesheet(c.input, &counts), c.output) << "input: " << c.input;
    EXPECT_EQ(counts.urls_dropped, c.urls) << "input: " << c.input;
  }
}

TEST(Css, SelectorsScoped) {
  // Each selector of a list gets the class in front, but the comma inside :not(.b, .c) does not
  // start a new one. A leading html or body standing alone becomes the class itself, in any case,
  // so "html > body p" is ".msg p". With a class attached, as in body.x, it is kept and prefixed
  // like other names.
  const std::vector<Case> cases = {
      {"p.MsoNormal, li { margin: 0 }", ".msg p.MsoNormal, .msg li{margin:0}", 0},
      {"body { color: red } html > body p { color: blue }", ".msg{color:red}.msg p{color:blue}", 0},
      {"BODY,html{margin:0} body.x{margin:0} bodyx{margin:0}",
       ".msg, .msg{margin:0}.msg body.x{margin:0}.msg bodyx{margin:0}", 0},
      {"a:not(.b, .c) > i { color: red }", ".msg a:not(.b, .c) > i{color:red}", 0},
      {"@media screen { * { margin: 0 } }", "@media screen{.msg *{margin:0}}", 0},
  };
  for (const Case &c : cases) {
    CssCounts counts;
    EXPECT_EQ(SanitizeStylesheet(c.input, &counts, "msg"), c.output) << "input: " << c.input;
  }
}

TEST(Css, MediaBlocksNestBoundedly) {
  std::string sheet;
  // The blocks are never closed, so the closing braces in the expected text are the cleaner's own.
  // 20 has to stay above kCssBlockDepth, or the p rule would survive.
  for (int i = 0; i < 20; ++i) sheet.append("@media screen{");
  sheet.append("p{color:red}");
  CssCounts counts;
  std::string expected;
  for (std::size_t i = 0; i < msgview::html::kCssBlockDepth; ++i) expected.append("@media screen{");
  expected.append(msgview::html::kCssBlockDepth, '}');
  EXPECT_EQ(SanitizeStylesheet(sheet, &counts), expected);
  // The first block past the bound is dropped with all it holds, and that counts as one rule,
  // however many blocks were nested in it.
  EXPECT_EQ(counts.rules_dropped, 1U);
}

}  // namespace
