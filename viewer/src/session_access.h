// What the host's own tools need of a Session beyond its public interface:
// a session over a renderer they made (the renderers that show nothing and
// keep what the filter announces), an embedded message's session within its
// parent's context, the whole render of an opened session, and the storage
// it read, kept open after the session is gone.
#ifndef MSGVIEW_SESSION_ACCESS_H
#define MSGVIEW_SESSION_ACCESS_H

#include <memory>
#include <string>

#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "render_context.h"
#include "renderer.h"

namespace msgview {

class SessionAccess {
 public:
  // As Session::Open over `storage`, with `renderer` in place of the one of
  // options.format.
  static std::unique_ptr<Session> Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                       std::unique_ptr<Renderer> renderer,
                                       const RenderOptions &options, Error *error,
                                       Diagnostics *diagnostics);
  // The same for an embedded message: its storage, within `context` (the
  // filter, the document's diagnostics and budget, its depth). Damage that
  // refuses the open is the context's.
  static std::unique_ptr<Session> OpenEmbedded(std::unique_ptr<Storage> storage,
                                               std::unique_ptr<Renderer> renderer,
                                               const RenderOptions &options,
                                               const RenderContext &context, Error *error);
  // Section, one read and the end of the output, which says the damage
  // found by then (not in the classic rendering); the damage found while
  // the output ends too is the session's Damage.
  static void RunToEnd(Session &session);
  // Ends `session` and gives its storage to the caller.
  static std::unique_ptr<Storage> Release(std::unique_ptr<Session> session);
};

}  // namespace msgview

#endif  // MSGVIEW_SESSION_ACCESS_H
