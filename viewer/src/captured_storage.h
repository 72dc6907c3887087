// A storage whose every call keeps what the storage library logs (libgsf's
// warnings about a damaged file) instead of letting GLib print it: the
// libgsf storage hands out only such storages, so its warnings reach the
// render's diagnostics (Storage::TakeWarnings) in every phase, never
// standard error.
#ifndef MSGVIEW_CAPTURED_STORAGE_H
#define MSGVIEW_CAPTURED_STORAGE_H

#include <memory>
#include <string>
#include <vector>

#include "msgview/storage.h"

namespace msgview {

using LogLines = std::shared_ptr<std::vector<std::string>>;

// `inner` with its warnings appended to `lines`; storages and streams opened
// from it do the same, and TakeWarnings on any of them moves the lines out.
std::unique_ptr<Storage> CaptureLogs(std::unique_ptr<Storage> inner, LogLines lines);

// The most lines one document's diagnostics take from the storage library:
// a damaged file can warn per sector.
inline constexpr std::size_t kMaxDiagnosticLines = 1000;

}  // namespace msgview

#endif  // MSGVIEW_CAPTURED_STORAGE_H
