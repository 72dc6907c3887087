// Strings of a message as the JSON must show them, decoded here on their
// own: 8-bit strings with glibc's iconv, UTF-16LE by hand, then cut down by
// the extended rendering's rules for one-line values and for the body.
#ifndef MSGFILTER_TESTS_CORPUS_TEXT_H
#define MSGFILTER_TESTS_CORPUS_TEXT_H

#include <cstdint>
#include <optional>
#include <string>

namespace corpusjson {

// UTF-16LE code units to code points: a trailing odd byte is ignored, an
// unpaired surrogate is U+FFFD. Trailing zero units are dropped first.
std::u32string FromUtf16(const std::string &bytes);

// Bytes in Windows code page `codePage` to code points; a byte sequence the
// page cannot decode is one U+FFFD per byte. Trailing zero bytes are dropped
// first. nullopt when iconv does not know the page.
std::optional<std::u32string> FromCodePage(const std::string &bytes, uint32_t codePage);

// The ANSI code page of a Windows locale (LCID), 1252 for the rest.
uint32_t AnsiCodePageOf(uint32_t lcid);

// A one-line value: TAB kept, every other control character (U+0000 to
// U+001F, U+007F to U+009F, CR and LF included) dropped; nullopt when what
// is left is empty or only spaces.
std::optional<std::string> OneLine(const std::u32string &text);

// The body: CR LF, a lone CR and a lone LF are each a line break ("\n"),
// TAB kept, other control characters dropped; nullopt when what is left is
// empty or only spaces.
std::optional<std::string> BodyText(const std::u32string &text);

std::string Utf8(const std::u32string &text);

}  // namespace corpusjson

#endif
