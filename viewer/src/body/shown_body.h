// The body a person sees: which of the bodies a message stores is shown, and
// that body read from its stream and made into UTF-8 HTML and text.
//
// The filter names the bodies it found by their part records (HTML, RTF,
// plain), the one to show flagged first. A message that stores its body
// only as RTF (encapsulated HTML, encapsulated text or ordinary RTF) or as
// HTML has a formatted body; one whose shown body is the plain text has
// none, and the formats show the filter's characters as they always did.
//
//   HTML stream  decoded to UTF-8 by the code page of its record (the
//                charset its <meta> declares, else the message's pages);
//   RTF          decompressed and converted (rtf/rtf_body.h); a damaged
//                stream is a notice, and a message with a plain body shows
//                that instead.
//
// Every reference the shown HTML makes to a part of the message ("cid:"
// URLs, and the URLs a content location may name) is listed, so that a
// format can tell the attachments the body shows (inline) from the others
// (references.h).
#ifndef MSGVIEW_BODY_SHOWN_BODY_H
#define MSGVIEW_BODY_SHOWN_BODY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgfilter/extended.h"

namespace msgview {

class DocumentAccess;

// A body record of the filter, its path copied out of the call.
struct BodyPart {
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t codePage = 0;
  uint32_t dataSize = 0;
  std::string path;
};

// The body records of one document, in the order they came.
class BodyParts {
 public:
  // Keeps the record when it names a body; other parts are left.
  void Add(const PartRecord &record);
  const std::vector<BodyPart> &parts() const { return parts_; }
  // The record of the body to show, or null when the plain body (or none)
  // is shown: the one the filter flags, else an HTML body, else the RTF.
  const BodyPart *Shown() const;

 private:
  std::vector<BodyPart> parts_;
};

struct ShownBody {
  enum class Kind : uint8_t {
    kNone,  // no formatted body: the plain one, or nothing, is shown
    kHtml,  // html holds it
    kText,  // text holds it (RTF that carries text)
  };
  Kind kind = Kind::kNone;
  uint32_t sourceKind = 0;  // the record it came from: VW_PART_HTML_BODY or _RTF_BODY
  // UTF-8, as the sender wrote it: a stranger's HTML, never shown unsanitized.
  std::string html;
  // The body's text, UTF-8 with LF line ends, for a message without a
  // plain body (made only then): RTF's own text, or the text of the HTML an
  // RTF carries.
  std::string text;
  // An HTML stream's bytes as stored (UTF-8 for a UTF-16LE one): eml
  // writes them as they are.
  std::string storedHtml;
  // The content ids the HTML refers to by "cid:" URLs (percent-decoded),
  // each once, in the order they first come.
  std::vector<std::string> references;
  // The other URLs its src and background attributes give (references.h:
  // SourceUrls), which an attachment's content location may name.
  std::vector<std::string> urls;
  // The HTML's references, and its URLs, are still to be found
  // (FindReferences): a reader that asked ReadShownBody not to look for
  // them may need neither (no attachment of the message has a content id,
  // or none a content location).
  bool cidsPending = false;
  bool urlsPending = false;
};

// The shown body of `parts`, read through `access` within `limit` bytes.
// `hasPlain`: the filter's characters hold a plain body (or an HTML body's
// text), which a damaged RTF leaves in place. `messageCodePage`: the page of
// an HTML stream whose record names none. Notices go to access.Warn.
// `findReferences` false leaves `references` and `urls` to FindReferences.
ShownBody ReadShownBody(DocumentAccess &access, const BodyParts &parts, bool hasPlain,
                        uint32_t messageCodePage, std::size_t limit, bool findReferences = true);
// Fills `references` (with `cids`) and `urls` (with `urls`) of a body read
// without them, each once.
void FindReferences(ShownBody *shown, bool cids, bool urls);

// UTF-8 of `bytes` in code page `codePage` (the filter's tables; an unknown
// page is read as windows-1252), or of UTF-16LE bytes with `wide`.
std::string DecodeBody(std::string_view bytes, uint32_t codePage, bool wide);

// The "cid:" references of `html`, as ShownBody.references lists them: the
// first kMaxCidReferences distinct ones (a message has a few; a hostile body
// may name millions, each of which every attachment would be matched with).
inline constexpr std::size_t kMaxCidReferences = 4096;
std::vector<std::string> CidReferences(std::string_view html);

// Whether a content id as an attachment stores it ("<a@b>" or "a@b")
// names `reference`.
bool ContentIdMatches(std::string_view contentId, std::string_view reference);

}  // namespace msgview

#endif  // MSGVIEW_BODY_SHOWN_BODY_H
