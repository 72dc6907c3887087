/*
 * Implements the three loader calls on dlopen, dlsym and dlclose.
 */
#include <dlfcn.h>

#include "loader.h"

namespace testhost {

void *LoadLibraryFile(const std::string &path, std::string *error) {
  // RTLD_NOW makes an unresolved function symbol fail here instead of at its first call.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && error != nullptr) {
    const char *text = dlerror();
    *error = text != nullptr ? text : "dlopen failed";
  }
  return library;
}

void *FindSymbol(void *library, const char *name) { return dlsym(library, name); }

void UnloadLibraryFile(void *library) { dlclose(library); }

}  // namespace testhost
