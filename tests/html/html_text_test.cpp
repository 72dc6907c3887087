// HtmlText on a table of inputs, each with the exact text it gives: line
// breaks are "\n", Tab() is "\t", a control unit passed to Char() would show
// as "<Cxx>" and a lone surrogate as "<Dxxx>".
#include "html/html_text.h"

#include <gtest/gtest.h>
#include <msgunicode/utf8.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using msgfilter::html::HtmlText;

// Receives the converter's output calls and keeps them as one string of UTF-16 units, in call
// order. The tests read units after Finish() and pass it through ToUtf8() to compare it with the
// expected text.
struct RecordingSink {
  std::u16string units;  // LineBreak as '\n', Tab as '\t'
  void Char(uint16_t unit) {
    // Only Char() writes this marker, so a newline or tab that arrives as a plain character cannot
    // pass for a LineBreak() or Tab() call: 0x0A is stored as "<C0A>", not as '\n'.
    if (unit < 0x20) {
      static const char kHex[] = "0123456789ABCDEF";
      for (const char c : std::string("<C") + kHex[unit >> 4] + kHex[unit & 15] + ">") {
        units.push_back(static_cast<char16_t>(c));
      }
      return;
    }
    // Surrogate halves are stored one by one and unchecked; ToUtf8() pairs them later.
    units.push_back(static_cast<char16_t>(unit));
  }
  void Tab() { units.push_back(u'\t'); }
  void LineBreak() { units.push_back(u'\n'); }
};

// Makes the recorded units comparable with the UTF-8 literals of the table. Paired surrogates
// become one code point, and a half without its partner is spelled out in hex, so that the failure
// message shows it.
std::string ToUtf8(const std::u16string &units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    // The test of i + 1 comes before units[i + 1] is read, so a high surrogate in last place falls
    // through to the branch for lone ones.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      msgunicode::AppendUtf8(&out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // Steps over the low half just used; otherwise the next pass would report it as a lone
      // surrogate.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      static const char kHex[] = "0123456789ABCDEF";
      out += std::string("<") + kHex[u >> 12] + kHex[(u >> 8) & 15] + kHex[(u >> 4) & 15] +
             kHex[u & 15] + ">";
    } else {
      msgunicode::AppendUtf8(&out, u);
    }
  }
  return out;
}

// Takes UTF-16 directly, so that a test can pass units that no valid UTF-8 string can hold, such
// as lone surrogates.
std::string Convert(const std::u16string &input) {
  RecordingSink sink;
  HtmlText<RecordingSink> html(sink);
  // One unit per call is the finest split there is: every tag, reference and comment has to be
  // carried from call to call.
  for (const char16_t unit : input) html.Feed(static_cast<uint16_t>(unit));
  // Has to come before the units are read, because only here does the converter learn that no more
  // input follows. The table expects "x&#38" to give "x&", though no semicolon ends the reference.
  html.Finish();
  return ToUtf8(sink.units);
}

std::string Convert(const std::string &utf8) { return Convert(msgunicode::Utf8ToUtf16(utf8)); }

struct Case {
  const char *name;
  // A std::string rather than a pointer, since some inputs are built at run time and one contains
  // NUL units that would end a C string early.
  std::string html;
  // Compared as a C string, so an expected text cannot contain a NUL.
  const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It keeps failure output to the case name; some inputs run to many thousands of characters.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Gives an empty string when n is zero or negative.
std::string Repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::vector<Case> &Cases() {
  using namespace std::string_literals;
  // A function-local static is built on first use, so it is ready when GoogleTest asks for the
  // parameters, whatever the order of static initialization. Two spellings in the entries matter:
  // the s suffix keeps the bytes after an embedded NUL, and literals split after an escape such as
  // "\x01" stop the hex escape from swallowing a following b, c or f.
  static const std::vector<Case> cases = {
      // Whitespace and inline markup.
      {"plain", "Hello world", "Hello world"},
      {"collapse", "  Hello \r\n\t\f world  ", "Hello world"},
      {"inline_tags", "a <b>bold</b> <i>it</i>.<span> </span>x", "a bold it. x"},
      {"space_at_line_edges", "<p> a </p> <p> b <br> c </p>", "a\n\nb\nc"},
      // Blocks and breaks.
      {"paragraphs", "<p>a</p><p>b</p>", "a\n\nb"},
      {"divs", "<div>a</div><div>b</div>c", "a\nb\nc"},
      {"nested_divs", "<div><div><div>a</div></div></div><div>b</div>", "a\nb"},
      {"br_forms", "a<br>b<br/>c<BR >d<br clear=all>e</br>f", "a\nb\nc\nd\ne\nf"},
      {"br_run_capped", "a<br><br><br><br>b", "a\n\nb"},
      {"br_before_block_end", "<div>a<br></div><div>b</div>", "a\nb"},
      {"br_after_block", "<div>a</div><br><div>b</div>", "a\n\nb"},
      {"no_breaks_at_start_or_end", "<br><p><div><br>a<br></div></p><br><p>", "a"},
      {"list", "<ul><li>one</li><li>two<ol><li>2a</ol></ul>after", "one\ntwo\n2a\nafter"},
      {"headings", "<h1>Title</h1>text<h2>Sub</h2>more", "Title\n\ntext\n\nSub\n\nmore"},
      {"other_blocks",
       "x<blockquote>q</blockquote><hr><center>c</center><address>a</address><section>s</"
       "section><article>t</article><header>h</header><footer>f</footer><nav>n</nav><form>"
       "<fieldset>fs</fieldset></form><dl><dt>term<dd>def</dl>",
       "x\nq\nc\na\ns\nt\nh\nf\nn\nfs\nterm\ndef"},
      {"table_cells",
       "<table><tr><th>h1</th><th>h2</th></tr><tr><td>a</td><td> b </td></tr>"
       "<tr><td>c</td><td></td><td>d</td></tr></table>after",
       "h1\th2\na\tb\nc\td\nafter"},
      {"nested_tables",
       "<table><tr><td>x</td><td><table><tr><td>in1</td><td>in2</td></tr></table></td>"
       "<td>y</td></tr></table>",
       "x\nin1\tin2\ny"},
      {"cells_wrapped_in_blocks",
       "<p>x</p><table><tbody><tr><td><p>a</p></td><td><p>b</p><p>b2</p></td></tr>\r\n"
       "<tr><td><div><p>c</p></div></td><td class=x><p>d<br></p></td></tr></tbody></table>"
       "<p>after</p>",
       "x\n\na\tb\n\nb2\nc\td\n\nafter"},
      {"unknown_and_namespaced_tags", "<o:p>a</o:p><custom-el x>b</custom-el><v:shape/>c", "abc"},
      // Markup that is dropped.
      {"comments", "a<!-- x > y -->b<!---->c<!-- -- -->d<!-- --!>e<!---- x --->f", "abcdef"},
      {"abrupt_comments", "a<!-->b<!--->c", "abc"},
      {"comment_bang_not_end", "a<!--!>still--!-->b", "ab"},
      {"declarations", "<!DOCTYPE html PUBLIC \"-//W3C//DTD\"><?xml version=\"1.0\"?>a<!>b", "ab"},
      {"cdata", "a<![CDATA[ <b> ]] ] ]]]>b", "ab"},
      {"downlevel_revealed", "<p><![if !supportLists]>1.<![endif]>Item</p>", "1.Item"},
      {"attributes",
       "<a href=\"x>y\" title='p>q' data=z>link</a><img alt=\">\" src=x><p class=a\"b>t",
       "link\n\nt"},
      {"attribute_without_value", "<input disabled><a = >x</a><td nowrap>y", "x\ty"},
      {"style_with_comments", "<style><!-- p > a { color: red } /* x > y </p> */ --></STYLE >Text",
       "Text"},
      {"script", "<script>if (a < b && c > d) x('</p>', '</scrip')</script>ok", "ok"},
      {"script_end_with_attrs", "<script type=x>a</script foo=\">\">ok", "ok"},
      {"head", "<html><head><title>Subject</title><meta x></head><body>Body</body></html>", "Body"},
      {"head_ended_by_body", "<head><meta charset=utf-8>junk<body>text", "text"},
      {"head_ended_by_block", "<head><title>t</title>junk<p>text", "text"},
      // References.
      {"named_common",
       "&amp; &lt; &gt; &quot; &apos; &copy; &reg; &euro; &hellip; &mdash; &ndash; "
       "&lsquo;&rsquo; &ldquo;&rdquo; &trade;",
       "& < > \" ' © ® € … — – ‘’ “” ™"},
      {"named_letters_greek_math",
       "&eacute;&Eacute;&uuml;&szlig;&AElig;&yuml;&Yuml; &alpha;&Omega;&thetasym;&upsih; "
       "&sum;&infin;&ne;&le;&rArr;&hearts;&lceil;&loz;",
       "éÉüßÆÿŸ αΩϑϒ ∑∞≠≤⇒♥⌈◊"},
      {"table_edges", "&AElig;&Aacute;&zwj;&zwnj;&yuml;&thetasym;&Yacute;&Zeta;&alefsym;",
       "ÆÁ\u200D\u200CÿϑÝΖℵ"},
      {"case_sensitive", "&AMP; &Amp; &COPY; &Copy; &Eacute; &EACUTE;",
       "& &Amp; © &Copy; É &EACUTE;"},
      {"legacy_without_semicolon", "&amp &lt3 &copy2026 &eacutex &nbspx &QUOT",
       "& <3 ©2026 éx x \""},
      {"semicolon_required", "&euro &hellip. &alpha &Yuml", "&euro &hellip. &alpha &Yuml"},
      {"longest_legacy_prefix", "&notin; &notin &noti; &ampersandandmore;",
       "∉ ¬in ¬i; &ersandandmore;"},
      {"unknown_literal", "&bogus; &; & x &#; &#x; &#xg; &#-1; AT&T",
       "&bogus; &; & x &#; &#x; &#xg; &#-1; AT&T"},
      {"too_long_literal", "&abcdefghijklmnop; &thetasymx;", "&abcdefghijklmnop; &thetasymx;"},
      {"numeric", "&#233;&#xE9;&#XE9;&#x000e9;&#0000233;&#233x", "ééééééx"},
      {"numeric_replaced",
       "&#0;|&#xD800;|&#xDFFF;|&#x110000;|&#99999999999;|&#x80;|&#x9F;|&#150;|&#x81;|&#1;",
       "\uFFFD|\uFFFD|\uFFFD|\uFFFD|\uFFFD|€|Ÿ|–||"},
      {"numeric_astral", "&#x1F600;&#128512;&#x10FFFF;", "😀😀\U0010FFFF"},
      {"references_to_whitespace", "a&#32;&#32;b&#10;c&nbsp;&nbsp;d\u00A0\u00A0e", "a b c d e"},
      {"references_end_of_input_number", "x&#38", "x&"},
      {"references_end_of_input_name", "x&amp", "x&"},
      {"references_end_of_input_hash", "x&#", "x&#"},
      {"references_end_of_input_hex", "x&#X", "x&#X"},
      {"references_end_of_input_amp", "x&", "x&"},
      // Preformatted text.
      {"pre", "<p>x</p><pre>\n  a  b\n\tc\n\n\n\nd</pre>y", "x\n\n  a  b\n\tc\n\nd\ny"},
      {"pre_line_ends", "<pre>\r\na\r\nb\rc\n\rd</pre>", "a\nb\nc\n\nd"},
      {"pre_cr_start", "<pre>\rx</pre>", "x"},
      {"pre_markup_inside", "<pre>a <b>b</b>\n&lt;c&gt;&nbsp;&#9;</pre>", "a b\n<c> \t"},
      {"pre_nested_and_stray_end", "</pre><pre><pre>a  b</pre>c  d</pre>e  f", "a  b\nc  d\ne f"},
      // Controls and surrogates.
      {"controls_dropped",
       "a\x01"
       "b\x7F"
       "c\u0085d\u009Fe"s +
           "\x1B"
           "f",
       "abcdef"},
      {"nul_dropped", "a\0b\0\0c"s, "abc"},
      {"astral_passes", "a😀b", "a😀b"},
      // Hostile shapes.
      {"lt_not_a_tag", "a < b, a<3, a<=b, x<-y, <>, <1>", "a < b, a<3, a<=b, x<-y, <>, <1>"},
      {"lt_at_end", "text<", "text<"},
      {"end_tag_open_at_end", "text</", "text</"},
      {"bogus_end_tags", "x</>y</ b>z</3>w", "xyzw"},
      {"unterminated_tag", "text<div class=\"a>b", "text"},
      {"unterminated_tag_name", "text<b", "text"},
      {"unterminated_comment", "a<!-- never closed <p>b</p>", "a"},
      {"unterminated_cdata", "a<![CDATA[ b", "a"},
      {"unterminated_script", "a<script>never ends</scrip", "a"},
      {"long_tag_name",
       "<div" + std::string(10000, 'a') + " x=1>x</div" + std::string(10000, 'b') + ">y", "xy"},
      {"tag_name_just_too_long", "a<blockquotes>b</blockquotes>c", "abc"},
      {"non_ascii_tag_name", "a<p\u00E9>b<p\u00E9>c", "abc"},
      {"long_attribute", "<p title=\"" + std::string(10000, '>') + "\">x</p>y", "x\n\ny"},
      {"deep_nesting", Repeat("<div><span>", 10000) + "x" + Repeat("</span></div>", 10000) + "y",
       "x\ny"},
      {"deep_pre_nesting", Repeat("<pre>", 300) + "a  b" + Repeat("</pre>", 300) + "c  d",
       "a  b\nc d"},
  };
  return cases;
}

// Holds no state; it only ties the table to the tests below, each of which runs once per entry.
class HtmlTextCase : public testing::TestWithParam<Case> {};

TEST_P(HtmlTextCase, GivesExactText) { EXPECT_EQ(Convert(GetParam().html), GetParam().text); }

// Feed is per unit, so a body given in one call, in units, or in pieces of
// any size must give the same calls.
TEST_P(HtmlTextCase, SameOutputWhateverTheFeeding) {
  // Input is copied into uint16_t because Feed() takes a pointer to that type, and char16_t is a
  // distinct type even though it has the same size.
  const std::u16string input = msgunicode::Utf8ToUtf16(GetParam().html);
  const std::vector<uint16_t> units(input.begin(), input.end());
  RecordingSink whole;
  HtmlText<RecordingSink> a(whole);
  a.Feed(units.data(), units.size());
  a.Finish();
  RecordingSink pieces;
  HtmlText<RecordingSink> b(pieces);
  // Piece sizes run 1, 2, 3 up to 7 and then start again at 1, so the cuts fall at varying places
  // within tags and references. With 8 units the pieces are 1, 2, 3 and the last 2, where min()
  // cuts the step of 4 down to what is left. An empty input skips the loop.
  for (std::size_t at = 0, step = 1; at < units.size(); at += step, step = step % 7 + 1) {
    b.Feed(units.data() + at, std::min(step, units.size() - at));
  }
  b.Finish();
  // Compares raw units, since in UTF-8 a "<D800>" marker would look the same as those characters
  // in the text.
  EXPECT_EQ(whole.units, pieces.units);
  // Two equal outputs could still both be wrong, so one of them is also held to the table.
  EXPECT_EQ(ToUtf8(whole.units), GetParam().text);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, HtmlTextCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

// An HTML body as Outlook writes it: Word's head with its conditional
// comments and styles, MsoNormal paragraphs with <o:p> and empty ones with
// &nbsp;, a signature table and the quoted reply below a border div.
TEST(HtmlText, OutlookMessage) {
  const std::string html =
      "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:"
      "office:office\">\r\n"
      "<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
      "<meta name=Generator content=\"Microsoft Word 15 (filtered medium)\">\r\n"
      "<!--[if !mso]><style>v\\:* {behavior:url(#default#VML);}\r\n</style><![endif]-->"
      "<style><!--\r\n/* Font Definitions */\r\n@font-face\r\n\t{font-family:\"Cambria Math\";}\r\n"
      "p.MsoNormal, li.MsoNormal, div.MsoNormal\r\n\t{margin:0cm;\r\n\tfont-size:11.0pt;}\r\n"
      "a:link > span\r\n\t{color:#0563C1;}\r\n-->\r\n</style>"
      "<!--[if gte mso 9]><xml>\r\n<o:shapedefaults v:ext=\"edit\" spidmax=\"1026\" />\r\n"
      "</xml><![endif]-->\r\n</head>\r\n"
      "<body lang=EN-US link=\"#0563C1\" vlink=\"#954F72\" style='word-wrap:break-word'>\r\n"
      "<div class=WordSection1>\r\n"
      "<p class=MsoNormal>Hi Bob,<o:p></o:p></p>\r\n"
      "<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n"
      "<p class=MsoNormal>The figures for Q3 are in: revenue &#8364;1.2M &amp; costs\r\n"
      "&lt; &euro;0.9M &#8211; see <a href=\"https://example.com/q3?a=1&amp;b=2\">the "
      "report</a>.<o:p></o:p></p>\r\n"
      "<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n"
      "<table class=MsoNormalTable border=0 cellpadding=0>\r\n"
      "<tr><td style='padding:0'><p class=MsoNormal><b>Alice&nbsp;Smith</b><o:p></o:p></p></td>"
      "\r\n<td style='padding:0'><p class=MsoNormal>Sales<o:p></o:p></p></td></tr>\r\n"
      "</table>\r\n"
      "<div style='border:none;border-top:solid #E1E1E1 1.0pt'>\r\n"
      "<p class=MsoNormal><b>From:</b> Bob &lt;bob@example.com&gt; <br>"
      "<b>Sent:</b> Monday<o:p></o:p></p>\r\n</div>\r\n"
      "</div>\r\n</body>\r\n</html>\r\n";
  // Nothing of the head, its styles or the conditional comments shows. The paragraphs holding only
  // &nbsp; add no further blank line, the line end after "costs" becomes a single space, the link
  // keeps its text but not its address, and the two cells are joined by a tab. The blocks closed
  // at the end leave no trailing break.
  EXPECT_EQ(Convert(html),
            "Hi Bob,\n\n"
            "The figures for Q3 are in: revenue €1.2M & costs < €0.9M – see the report.\n\n"
            "Alice Smith\tSales\n\n"
            "From: Bob <bob@example.com>\n"
            "Sent: Monday");
}

// Finish ends one body and leaves the converter as new.
TEST(HtmlText, FinishStartsAfresh) {
  RecordingSink sink;
  HtmlText<RecordingSink> html(sink);
  // Stops with a head and a pre never closed and inside a comment, so that several kinds of state
  // are pending when Finish() is called.
  for (const char16_t u : msgunicode::Utf8ToUtf16("<head><pre>a<!-- open &am")) html.Feed(u);
  html.Finish();
  // Drops what the first body gave; the sink is separate from the converter and is not emptied by
  // Finish().
  sink.units.clear();
  // Each part would expose a leftover: an open comment would swallow everything, pre would keep
  // both spaces, and a converter that did not know it was at the start of a body would turn the
  // <br> into a line break.
  for (const char16_t u : msgunicode::Utf8ToUtf16("<br>x  y")) html.Feed(u);
  html.Finish();
  EXPECT_EQ(ToUtf8(sink.units), "x y");
}

TEST(HtmlText, LoneSurrogatesPassAsTheyAre) {
  // D83D and DE00 would form a pair if adjacent, but the '<' between them keeps them apart. Both
  // '&' and '<' are followed by a surrogate, which starts neither a reference nor a tag, so they
  // come out as text; the first '<' of "<<DE00>" is that character and the second opens the
  // marker.
  EXPECT_EQ(Convert(std::u16string{u'a', 0xD800, u'b', 0xDC00, u'&', 0xD83D, u'<', 0xDE00}),
            "a<D800>b<DC00>&<D83D><<DE00>");
}

}  // namespace
