// A storage whose every call keeps what the storage library logs (libgsf's
// warnings about a damaged file) in a list instead of letting GLib print it:
// the storage that ReadAttachments hands over, read after its session.
#ifndef MSGVIEW_ATTACHMENTS_CAPTURED_STORAGE_H
#define MSGVIEW_ATTACHMENTS_CAPTURED_STORAGE_H

#include <memory>
#include <string>
#include <vector>

#include "msgview/storage.h"

namespace msgview {

using LogLines = std::shared_ptr<std::vector<std::string>>;

// `inner` with its warnings appended to `lines`; storages and streams opened
// from it do the same.
std::unique_ptr<Storage> CaptureLogs(std::unique_ptr<Storage> inner, LogLines lines);

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENTS_CAPTURED_STORAGE_H
