// Text for a terminal. File names and the storage library's messages come
// from strangers: a control byte in them could move the cursor, clear the
// screen or fake another line.
#ifndef MSGVIEW_CLI_PRINTABLE_H
#define MSGVIEW_CLI_PRINTABLE_H

#include <string>
#include <string_view>

namespace msgview::cli {

// `text` with each control byte (0x00 to 0x1F and 0x7F) written as \xHH;
// every other byte, non-ASCII ones included, as it stands.
std::string Printable(std::string_view text);

// A file name as msgview shows it, the same on standard error and as the
// JSON "file" string (after JSON's own escaping is undone): printable, and
// one text for each name, so that the name can be read back from it.
//  - each well-formed UTF-8 character stands as itself, but a control
//    character (U+0000 to U+001F, U+007F to U+009F), whose bytes are
//    written as below;
//  - each other byte (one that is not part of a well-formed UTF-8
//    character) is written \xHH, two lowercase hexadecimal digits;
//  - a backslash is written \\.
// Reading back: "\\" is a backslash, "\x" and two digits the byte they
// give, everything else itself.
std::string ShownName(std::string_view name);

// Writes `line`, made printable, and a newline to standard error.
void PrintError(const std::string &line);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_PRINTABLE_H
