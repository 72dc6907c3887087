// The built shared library, loaded the way a host loads it: dlopen, then
// VwGetRtns through dlsym. Tests call the filter through the returned table.
#ifndef MSGFILTER_TESTS_INTERFACE_FILTER_LIBRARY_H
#define MSGFILTER_TESTS_INTERFACE_FILTER_LIBRARY_H

#include <msgfilter/msgfilter.h>

namespace msgfilter::test {

class FilterLibrary {
 public:
  // The library that the build produced, loaded once per test program.
  static const FilterLibrary &Get();

  // The address of an exported name, or null.
  void *Symbol(const char *name) const;

  // A table filled by VwGetRtns for the newest interface version.
  const FilterRtns &Rtns() const { return rtns_; }

  // NoOpRoutine as it appears in routine slots.
  VwRoutine NoOp() const { return reinterpret_cast<VwRoutine>(rtns_.noOp14); }

 private:
  FilterLibrary();
  void *handle_ = nullptr;
  FilterRtns rtns_{};
};

}  // namespace msgfilter::test

#endif
