// The format table: each output format's traits (msgview/viewer.h) and its
// renderer. A new format is one unit in this folder and one row here.
#include "formats.h"

#include <array>

namespace msgview {
namespace {

struct FormatRow {
  FormatTraits traits;
  std::unique_ptr<Renderer> (*make)(const RenderOptions &options, OutputSink &out);
};

// clang-format off
constexpr std::array kRows = {
  //        format         name     extension separator         failure extended maildir whole
  FormatRow{{Format::kText,  "text",  "txt",    Separator::kPath, false,  false,   false,  false},
            MakeTextRenderer},
  FormatRow{{Format::kHtml,  "html",  "html",   Separator::kPath, false,  false,   false,  false},
            MakeHtmlRenderer},
  FormatRow{{Format::kJson,  "json",  "json",   Separator::kNone, true,   false,   false,  false},
            MakeJsonRenderer},
  FormatRow{{Format::kTrace, "trace", "trace",  Separator::kPath, false,  false,   false,  false},
            MakeTraceRenderer},
  FormatRow{{Format::kEml,   "eml",   "eml",    Separator::kMbox, false,  true,    true,   true},
            MakeEmlRenderer},
  FormatRow{{Format::kProps, "props", "jsonl",  Separator::kNone, true,   true,    false,  false},
            MakePropsRenderer},
};
// clang-format on

// The traits of the rows, in a row of their own for Formats().
constexpr std::array<FormatTraits, kRows.size()> kTraits = [] {
  std::array<FormatTraits, kRows.size()> traits{};
  for (std::size_t i = 0; i < kRows.size(); ++i) traits[i] = kRows[i].traits;
  return traits;
}();

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kTraits.size(); ++i) {
    if (static_cast<std::size_t>(kTraits[i].format) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "the rows follow the order of Format");

// The row of `format`, or null for a value outside the enum.
const FormatTraits *Find(Format format) {
  const auto at = static_cast<std::size_t>(format);
  return at < kTraits.size() ? &kTraits[at] : nullptr;
}

}  // namespace

std::span<const FormatTraits> Formats() { return kTraits; }

const FormatTraits &TraitsOf(Format format) {
  const FormatTraits *row = Find(format);
  return row != nullptr ? *row : kTraits[0];
}

std::optional<Format> ParseFormat(std::string_view name) {
  for (const FormatTraits &row : kTraits) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view FileExtension(Format format) {
  const FormatTraits *row = Find(format);
  return row == nullptr ? "txt" : row->extension;
}

std::unique_ptr<Renderer> MakeRenderer(Format format, const RenderOptions &options,
                                       OutputSink &out) {
  const FormatTraits *row = Find(format);
  return row == nullptr ? nullptr : kRows[static_cast<std::size_t>(format)].make(options, out);
}

}  // namespace msgview
