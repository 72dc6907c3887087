// ReadAttachments (msgview/attachments.h): a session whose renderer is the
// attachment collector.
#include "../log_capture.h"
#include "../session_access.h"
#include "attachment_collector.h"
#include "captured_storage.h"
#include "msgview/attachments.h"

namespace msgview {
namespace {

// The collector shows nothing.
class NullSink final : public OutputSink {
 public:
  void Write(std::string_view /*bytes*/) override {}
};

}  // namespace

bool ReadAttachments(const Filter &filter, const std::string &path, StorageKind kind,
                     MessageAttachments *out, Error *error, Error *damage,
                     std::vector<std::string> *details) {
  std::vector<std::string> logged;
  std::unique_ptr<Storage> storage;
  {
    // The capture covers the opening only; its scope ends before the session starts.
    LogCapture capture(&logged);
    storage = OpenStorage(kind, path, error);
    if (storage == nullptr) {
      if (details != nullptr) *details = std::move(logged);
      return false;
    }
  }
  // Static because the collector is built on a reference to it; it holds no state, so calls can
  // share it.
  static NullSink nothing;
  RenderOptions options;
  options.displayName = path;
  options.storage = kind;
  std::unique_ptr<Session> session = SessionAccess::Open(
      filter, std::move(storage), std::make_unique<AttachmentCollector>(nothing, *out), options,
      error, details);
  if (session == nullptr) return false;
  session->Section();
  session->Read();
  session->Finish();
  // Taken, like the details below, before Release gives the session away. `damage` is written
  // without a null test, unlike `details`.
  const std::string lost = session->Damage();
  *damage = lost.empty() ? Error{} : Error{ErrorKind::kDamaged, lost};
  if (details != nullptr) {
    // Lines from opening the file come first, then the session's own, which keeps them in the
    // order they arose.
    logged.insert(logged.end(), session->details().begin(), session->details().end());
    *details = std::move(logged);
  }
  // A fresh list, since the storage outlives this call: what it logs from here on goes there and
  // not into `details`.
  out->warnings = std::make_shared<std::vector<std::string>>();
  out->storage = CaptureLogs(SessionAccess::Release(std::move(session)), out->warnings);
  return true;
}

}  // namespace msgview
