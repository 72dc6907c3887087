// The format table: each output format's name, file extension and renderer.
// A new format is one unit in this folder and one row here.
#include "formats.h"

#include <array>

namespace msgview {
namespace {

struct FormatRow {
  Format format;
  std::string_view name;
  std::string_view extension;
  std::unique_ptr<Renderer> (*make)(const RenderOptions &options, OutputSink &out);
};

constexpr std::array kFormats = {
    FormatRow{Format::kText, "text", "txt", MakeTextRenderer},
    FormatRow{Format::kHtml, "html", "html", MakeHtmlRenderer},
    FormatRow{Format::kJson, "json", "json", MakeJsonRenderer},
    FormatRow{Format::kTrace, "trace", "trace", MakeTraceRenderer},
    FormatRow{Format::kEml, "eml", "eml", MakeEmlRenderer},
};

const FormatRow *Find(Format format) {
  for (const FormatRow &row : kFormats) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<Format> ParseFormat(std::string_view name) {
  for (const FormatRow &row : kFormats) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view FileExtension(Format format) {
  const FormatRow *row = Find(format);
  return row == nullptr ? "txt" : row->extension;
}

std::unique_ptr<Renderer> MakeRenderer(Format format, const RenderOptions &options,
                                       OutputSink &out) {
  const FormatRow *row = Find(format);
  return row == nullptr ? nullptr : row->make(options, out);
}

}  // namespace msgview
