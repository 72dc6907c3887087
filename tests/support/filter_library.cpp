/*
 * Loads the library on the first Get(), resolves VwGetRtns and keeps the newest entry table; later
 * symbol lookups and per-version tables reuse the same handle. A failed load or a missing
 * VwGetRtns aborts, so callers never get a half-built object.
 */
#include "filter_library.h"

#include <cstdio>
#include <cstdlib>

#include "loader.h"

#ifndef MSGFILTER_LIBRARY_PATH
#error "MSGFILTER_LIBRARY_PATH must name the built filter library"
#endif

namespace testhost {

const FilterLibrary &FilterLibrary::Get() {
  static const FilterLibrary library;
  return library;
}

FilterLibrary::FilterLibrary() : path_(MSGFILTER_LIBRARY_PATH) {
  std::string error;
  library_ = LoadLibraryFile(path_, &error);
  if (library_ == nullptr) {
    std::fprintf(stderr, "cannot load the filter library %s: %s\n", path_.c_str(), error.c_str());
    std::abort();
  }
  void *symbol = FindSymbol(library_, "VwGetRtns");
  if (symbol == nullptr) {
    std::fprintf(stderr, "%s exports no VwGetRtns\n", path_.c_str());
    std::abort();
  }
  getRtns_ = reinterpret_cast<VwGetRtnsFn>(symbol);
  getRtns_(&rtns_, VW_RTNS_VERSION_22);
}

void *FilterLibrary::Symbol(const char *name) const { return FindSymbol(library_, name); }

FilterRtns FilterLibrary::Rtns(uint16_t version) const {
  // Zeroed first, so slots that VwGetRtns does not write for this version stay null.
  FilterRtns table{};
  getRtns_(&table, version);
  return table;
}

}  // namespace testhost
