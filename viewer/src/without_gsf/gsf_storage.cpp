// The host built without libgsf: the second storage is not there, and asking
// for it fails the way a file that cannot be opened fails.
#include "msgview/storage.h"

namespace msgview {

std::unique_ptr<Storage> OpenGsfStorage(const std::string & /*path*/, Error *error,
                                        Diagnostics * /*warnings*/) {
  *error = Error{ErrorKind::kIo, "built without libgsf"};
  return nullptr;
}

}  // namespace msgview
