// RTF that carries another format (MS-OXRTFEX): HTML (\fromhtml1) or plain
// text (\fromtext), put back as the sender's program wrote it.
//
// In encapsulated HTML the contents of {\*\htmltagN ...} groups are HTML
// (N is ignored); text outside them is HTML text too, except inside
// \htmlrtf ... \htmlrtf0 (a toggle each group saves and restores). \par and
// \line are line ends (LF), \tab a tab, \{ \} \\ the characters; \'hh is a
// byte in the page of the current font's \fcharset outside tag groups and
// of \ansicpg inside them; \uN is a UTF-16 unit (N < 0: + 65536) followed
// by \ucN fallback characters to skip; the font and colour tables, the
// other known destinations and every unknown {\*...} destination are left
// out. Encapsulated text follows the same rules.
//
// The output is UTF-8, whatever the HTML declares: a <meta charset> or a
// Content-Type http-equiv inside it is left as written (byte for byte), so
// whoever reads the HTML must take it as UTF-8 and not trust the markup's
// label (Converted::text is always UTF-8; the sanitizer drops meta tags).
//
// Time is linear in the input; memory is the output (at most the bound of
// Limits) plus the group stack (depth bound) and the font table (kMaxFonts).
#ifndef MSGVIEW_RTF_ENCAPSULATION_H
#define MSGVIEW_RTF_ENCAPSULATION_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "group_stack.h"

namespace msgview::rtf {

enum class BodyKind : std::uint8_t {
  kRtf,   // ordinary RTF (also what is not RTF at all)
  kHtml,  // \fromhtml1
  kText,  // \fromtext
};

// The kind by the first ten tokens (braces, control words and symbols, text
// runs): \fromhtml1 or \fromtext among them. Reads nothing beyond them.
BodyKind Classify(std::string_view rtf);

struct Limits {
  // The output's bound in bytes; 0: OutputBound's default, 16 times the
  // input plus 1 MiB. The output stops at it, with a notice.
  std::size_t output = 0;
  // Groups nested deeper are left out, with a notice.
  std::size_t depth = kDefaultMaxDepth;
};

std::size_t OutputBound(std::size_t input, const Limits &limits);

struct Converted {
  BodyKind kind = BodyKind::kRtf;
  std::string text;  // UTF-8
  // What was left out or could not be read, one line each; empty when all
  // went well.
  std::vector<std::string> notices;
};

// The HTML (kHtml) or text (kText) an encapsulating RTF carries. Ordinary
// RTF (kind kRtf) is read by the same rules, as text: use RtfToHtml for it.
Converted DeEncapsulate(std::string_view rtf, const Limits &limits = {});

}  // namespace msgview::rtf

#endif
