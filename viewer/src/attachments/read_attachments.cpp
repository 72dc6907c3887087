// ReadAttachments (msgview/attachments.h): a session whose renderer is the
// attachment collector.
#include "../session_access.h"
#include "attachment_collector.h"
#include "msgview/attachments.h"

namespace msgview {
namespace {

// The collector shows nothing.
class NullSink final : public OutputSink {
 public:
  void Write(std::string_view /*bytes*/) override {}
};

}  // namespace

// Returns false when the storage or the session does not open. A document found damaged still
// returns true, with the reason in `*damage`. `out` and `damage` must not be null; `diagnostics`
// may be.
bool ReadAttachments(const Filter &filter, const std::string &path, StorageKind kind,
                     MessageAttachments *out, Error *error, Error *damage,
                     Diagnostics *diagnostics) {
  Diagnostics found;
  std::unique_ptr<Storage> storage = OpenStorage(kind, path, error, &found);
  if (storage == nullptr) {
    if (diagnostics != nullptr) *diagnostics = std::move(found);
    return false;
  }
  static NullSink nothing;
  RenderOptions options;
  options.displayName = path;
  options.storage = kind;
  // The collector holds `*out` by reference and fills it while the session runs, so `*out` must
  // outlive the session.
  std::unique_ptr<Session> session = SessionAccess::Open(
      filter, std::move(storage), std::make_unique<AttachmentCollector>(nothing, *out), options,
      error, diagnostics);
  if (session == nullptr) return false;
  session->Section();
  session->Read();
  session->Finish();
  // Damage and diagnostics are read before Release, which takes the session over and leaves the
  // pointer empty.
  const std::string lost = session->Damage();
  *damage = lost.empty() ? Error{} : Error{ErrorKind::kDamaged, lost};
  if (diagnostics != nullptr) *diagnostics = session->diagnostics();
  out->storage = SessionAccess::Release(std::move(session));
  return true;
}

}  // namespace msgview
