// The formats' factories, one per unit in this folder; formats.cpp holds the
// table that names them.
#ifndef MSGVIEW_RENDER_FORMATS_H
#define MSGVIEW_RENDER_FORMATS_H

#include <memory>

#include "../renderer.h"

namespace msgview {

std::unique_ptr<Renderer> MakeTextRenderer(const RenderOptions &options, OutputSink &out);
std::unique_ptr<Renderer> MakeHtmlRenderer(const RenderOptions &options, OutputSink &out);
std::unique_ptr<Renderer> MakeJsonRenderer(const RenderOptions &options, OutputSink &out);
std::unique_ptr<Renderer> MakeTraceRenderer(const RenderOptions &options, OutputSink &out);
std::unique_ptr<Renderer> MakeEmlRenderer(const RenderOptions &options, OutputSink &out);
std::unique_ptr<Renderer> MakePropsRenderer(const RenderOptions &options, OutputSink &out);
// The json object of an embedded message: no "file", no newline.
std::unique_ptr<Renderer> MakeEmbeddedJsonRenderer(OutputSink &out);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_FORMATS_H
