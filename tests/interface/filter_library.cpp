/*
 * Loads the shared library on the first call of Get and fills one entry table that the whole test
 * program shares; a failed load or a missing VwGetRtns aborts, so no test runs with an empty
 * table.
 */
#include "filter_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace msgfilter::test {

FilterLibrary::FilterLibrary() {
  handle_ = dlopen(MSGFILTER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", MSGFILTER_LIBRARY_PATH, dlerror());
    std::abort();
  }
  auto get_rtns = reinterpret_cast<VwGetRtnsFn>(Symbol("VwGetRtns"));
  if (get_rtns == nullptr) {
    std::fprintf(stderr, "%s does not export VwGetRtns\n", MSGFILTER_LIBRARY_PATH);
    std::abort();
  }
  get_rtns(&rtns_, VW_RTNS_VERSION_22);
}

const FilterLibrary &FilterLibrary::Get() {
  // The library is never closed, so routine addresses taken from the table stay valid.
  static const FilterLibrary library;
  return library;
}

void *FilterLibrary::Symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace msgfilter::test
