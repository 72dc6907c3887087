// msgview: text as a json string, escaped as the json format escapes it, for
// a program that writes json lines of its own beside the host's (msgview's
// error line).
#ifndef MSGVIEW_JSON_TEXT_H
#define MSGVIEW_JSON_TEXT_H

#include <string>
#include <string_view>

namespace msgview {

// Bytes of `text` as UTF-8 where valid, else Latin-1, escaped for json, in
// quotes.
std::string JsonString(std::string_view text);

}  // namespace msgview

#endif  // MSGVIEW_JSON_TEXT_H
