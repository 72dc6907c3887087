// Which storage opens a file: the kinds by name, and the opening.
#include "msgview/storage.h"

namespace msgview {

bool ParseStorageKind(std::string_view name, StorageKind *kind) {
  if (name == "cfb") {
    *kind = StorageKind::kCfb;
  } else if (name == "gsf") {
    *kind = StorageKind::kGsf;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<Storage> OpenStorage(StorageKind kind, const std::string &path, Error *error,
                                     Diagnostics *warnings) {
  return kind == StorageKind::kGsf ? OpenGsfStorage(path, error, warnings)
                                   : OpenCfbStorage(path, error);
}

}  // namespace msgview
