// Ordinary RTF to HTML and to text: a readable, faithful subset.
//
// HTML (UTF-8, every text escaped, every element closed, attributes quoted):
//   - paragraphs <p>, \line <br>, \tab a tab character; an empty paragraph
//     is <p><br></p>;
//   - \b \i \ul (and its kinds) \strike \super \sub as <b> <i> <u> <s>
//     <sup> <sub>; \fsN other than the default 24, \cfN and \highlightN
//     (\cbN) (colours of \colortbl) as <span style="font-size:Npt;
//     color:#rrggbb;background-color:#rrggbb">, opened in that order and
//     closed together whenever the formatting changes; \v text is hidden;
//   - HYPERLINK fields as <a href="URL"> around their result, the URL as the
//     field gives it (with "#" and its \l anchor) when it is http(s):,
//     mailto:, cid: or a relative reference; any other URL leaves the
//     result as plain text;
//   - list paragraphs (\ls, {\*\pn}, {\listtext} or {\pntext}) as <li> in
//     <ul> or <ol>: numbered when {\*\pn} says so (\pndec, \pnucrm, ...) or
//     when the list text is a number or letter before "." or ")"; lists are
//     not nested;
//   - tables: \intbl paragraphs, \cell and \row as <table><tr><td>; a \par
//     inside a cell is <br>; nested tables are flattened into their cell;
//   - PNG and JPEG pictures (\pngblip, \jpegblip; hex or \bin data) as
//     <img src="data:image/png;base64,..."> with width and height from
//     \picwgoal and \pichgoal (twips, 15 to the pixel); other pictures, and
//     {\nonshppict} copies, are left out;
//   - \'hh in the page of the font's \fcharset (or \cpg) else \ansicpg,
//     \uN with \ucN fallback skipped, surrogate pairs joined;
//   - the font, colour, style and list tables, headers, footers, {\info},
//     field instructions, objects (but their \result) and every unknown
//     {\*...} destination are left out.
// Options::document wraps the fragment in a page (doctype, <meta
// charset="utf-8">, body).
//
// Text (UTF-8, lines end with LF): the same reading; a paragraph or \line
// is a line end, cells are separated by tabs and a row ends its line, list
// items keep their list text ("1.\t"), pictures are left out.
//
// Bounds: the output stops at Limits::output (OutputBound's default) with a
// notice, and is closed well-formed after it; groups beyond Limits::depth
// are left out; fields nest at most kMaxFields deep; a field's instruction
// is read up to 8 KiB; a picture larger than what the bound leaves is left
// out with a notice. Memory is the output plus the group stack, the font and
// colour tables (4096 entries each) and one picture (within the bound).
// Time is linear in the input.
#ifndef MSGVIEW_RTF_RTF_HTML_H
#define MSGVIEW_RTF_RTF_HTML_H

#include <string_view>

#include "encapsulation.h"

namespace msgview::rtf {

inline constexpr std::size_t kMaxFields = 32;

struct HtmlOptions {
  Limits limits;
  bool document = false;
};

Converted RtfToHtml(std::string_view rtf, const HtmlOptions &options = {});
Converted RtfToText(std::string_view rtf, const Limits &limits = {});

// Whether an href may be written from a field: http:, https:, mailto:, cid:
// (any case) or a relative reference (no scheme, not "//host"), without
// control characters or spaces.
bool IsAllowedHref(std::string_view url);

}  // namespace msgview::rtf

#endif
