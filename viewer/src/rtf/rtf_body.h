// The formatted body from the stored RTF property (0x1009) in one call:
// decompressed (lzfu.h), classified and converted (encapsulation.h,
// rtf_html.h). What a format shows from it:
//   kHtml  html: the sender's HTML (UTF-8, whatever its <meta> says); text
//          is left empty: the HTML's text is the HTML-to-text converter's;
//   kText  text: the sender's text; html is left empty (escape the text);
//   kRtf   html: RtfToHtml's fragment; text: RtfToText's.
// A damaged stream (status other than kOk) is converted as far as it reads,
// with the decompressor's notice first: a caller that has a plain body
// shows that instead, with the notice. A bad header gives nothing.
#ifndef MSGVIEW_RTF_RTF_BODY_H
#define MSGVIEW_RTF_RTF_BODY_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "encapsulation.h"
#include "lzfu.h"

namespace msgview::rtf {

struct RtfBodyOptions {
  // The decompressed RTF's bound.
  std::size_t rtf_limit = std::size_t{256} << 20;
  // The conversion's bounds (output: OutputBound of the RTF by default).
  Limits limits;
  // Which outputs to make for ordinary RTF.
  bool html = true;
  bool text = true;
};

struct RtfBody {
  DecompressStatus status = DecompressStatus::kOk;
  BodyKind kind = BodyKind::kRtf;
  std::string html;
  std::string text;
  std::vector<std::string> notices;
};

RtfBody ReadRtfBody(std::string_view stored, const RtfBodyOptions &options = {});

}  // namespace msgview::rtf

#endif
