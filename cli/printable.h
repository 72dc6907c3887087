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

// Writes `line`, made printable, and a newline to standard error.
void PrintError(const std::string &line);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_PRINTABLE_H
