// The attachments a shown body refers to: by content id (a "cid:" URL) or by
// content location (0x3713, RFC 2557's Content-Location), simplified: a URL
// the body writes names an attachment when it equals the attachment's
// location, or when the location is relative and the URL's path ends in it
// (its last segments, the query and fragment left aside). The body's base
// is not known, so an absolute location is matched only exactly.
//
// An attachment is inline when the shown body refers to it, or when the
// message hides it: -f html shows such a picture as a data: URL, -f eml
// writes it into multipart/related, json says "inline".
#ifndef MSGVIEW_BODY_REFERENCES_H
#define MSGVIEW_BODY_REFERENCES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/attachment_entries.h"

namespace msgview {

class DocumentAccess;
struct ShownBody;

// The text of an attachment's content location, read through `access` from
// the stream its record names (UTF-16LE or the record's code page), spaces
// around it trimmed; "" when it has none, it does not read, or it is longer
// than kMaxContentLocation bytes.
inline constexpr std::size_t kMaxContentLocation = 2048;
std::string ReadContentLocation(DocumentAccess &access,
                                const AttachmentEntries::LocationPart &part);

// Whether `url`, as a body writes it, names the attachment whose content
// location is `location` (both as written; an empty one names nothing).
bool LocationMatches(std::string_view location, std::string_view url);

// The URLs the HTML's src and background attributes give, other than cid:
// and data: ones, each once, in the order they first come (at most
// kMaxSourceUrls, each at most kMaxContentLocation bytes): what a content
// location may name. `&amp;` in a value is read as `&`.
inline constexpr std::size_t kMaxSourceUrls = 4096;
std::vector<std::string> SourceUrls(std::string_view html);

// Whether the shown body refers to the attachment with this content id and
// content location (either may be empty).
bool BodyRefersTo(const ShownBody &shown, std::string_view contentId, std::string_view location);
bool BodyRefersTo(const std::vector<std::string> &cids, const std::vector<std::string> &urls,
                  std::string_view contentId, std::string_view location);

}  // namespace msgview

#endif  // MSGVIEW_BODY_REFERENCES_H
