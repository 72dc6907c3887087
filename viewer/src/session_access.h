// What the host's own tools need of a Session beyond its public interface:
// a session over a renderer they made (the renderers that show nothing and
// keep what the filter announces), and the storage it read, kept open after
// the session is gone.
#ifndef MSGVIEW_SESSION_ACCESS_H
#define MSGVIEW_SESSION_ACCESS_H

#include <memory>
#include <string>
#include <vector>

#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "renderer.h"

namespace msgview {

class SessionAccess {
 public:
  // As Session::Open over `storage`, with `renderer` in place of the one of
  // options.format.
  static std::unique_ptr<Session> Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                       std::unique_ptr<Renderer> renderer,
                                       const RenderOptions &options, Error *error,
                                       std::vector<std::string> *details);
  // Ends `session` and gives its storage to the caller.
  static std::unique_ptr<Storage> Release(std::unique_ptr<Session> session);
};

}  // namespace msgview

#endif  // MSGVIEW_SESSION_ACCESS_H
