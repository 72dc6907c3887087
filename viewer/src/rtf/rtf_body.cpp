/*
 * Turns the stored property into a body by running the decompressor, the classifier and then a
 * converter, and collects their notices in that same order. The kind found decides which of the
 * two output strings is filled; only ordinary RTF can fill both.
 */
#include "rtf_body.h"

#include "rtf_html.h"

namespace msgview::rtf {
namespace {

void Take(RtfBody *body, Converted converted, std::string *into) {
  *into = std::move(converted.text);
  for (std::string &notice : converted.notices) body->notices.push_back(std::move(notice));
}

}  // namespace

RtfBody ReadRtfBody(std::string_view stored, const RtfBodyOptions &options) {
  RtfBody body;
  Decompressed rtf = Decompress(stored, options.rtf_limit);
  body.status = rtf.status;
  if (!rtf.notice.empty()) body.notices.push_back(std::move(rtf.notice));
  // The kind keeps its default, kRtf, here, so a caller has to look at the status to tell this
  // from an ordinary body with no text.
  if (rtf.status == DecompressStatus::kBadHeader) return body;
  body.kind = Classify(rtf.text);
  switch (body.kind) {
    case BodyKind::kHtml:
      Take(&body, DeEncapsulate(rtf.text, options.limits), &body.html);
      break;
    case BodyKind::kText:
      Take(&body, DeEncapsulate(rtf.text, options.limits), &body.text);
      break;
    case BodyKind::kRtf:
      if (options.html)
        Take(&body, RtfToHtml(rtf.text, HtmlOptions{options.limits, false}), &body.html);
      if (options.text) {
        Converted text = RtfToText(rtf.text, options.limits);
        body.text = std::move(text.text);
        // The same reading gives the same notices as the HTML's.
        if (!options.html) {
          for (std::string &notice : text.notices) body.notices.push_back(std::move(notice));
        }
      }
      break;
  }
  return body;
}

}  // namespace msgview::rtf
