// The interface tests' view of the library (tests/interface/filter_library.h),
// over the test host's loader: on Windows that is LoadLibraryA and
// GetProcAddress, never a link to the DLL.
#include "filter_library.h"

#include "driver.h"

namespace msgfilter::test {

FilterLibrary::FilterLibrary() : rtns_(testhost::FilterLibrary::Get().Rtns(VW_RTNS_VERSION_22)) {}

const FilterLibrary &FilterLibrary::Get() {
  static const FilterLibrary library;
  return library;
}

void *FilterLibrary::Symbol(const char *name) const {
  return testhost::FilterLibrary::Get().Symbol(name);
}

}  // namespace msgfilter::test
