// The file name of an attachment that stores none, from its MIME type: a
// delivery report is "delivery-status.txt", a PNG "attachment 3.png".
#ifndef MSGVIEW_CLI_ATTACHMENTS_TYPE_NAMES_H
#define MSGVIEW_CLI_ATTACHMENTS_TYPE_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace msgview::cli {

// The name for the `ordinal`th attachment (from 1) of MIME type `mimeType`
// (as stored: case, surrounding spaces and parameters after ';' do not
// matter). The report parts that mail systems attach keep their subtype as
// the name ("delivery-status.txt", "rfc822-headers.txt"); another known type
// gives "attachment N" with its usual extension; an unknown or empty type
// gives "attachment N".
std::string NamelessFileName(std::string_view mimeType, std::size_t ordinal);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ATTACHMENTS_TYPE_NAMES_H
