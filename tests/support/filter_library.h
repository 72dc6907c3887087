// The filter library, loaded the way a host loads it (dlopen or LoadLibraryA,
// then VwGetRtns through the symbol table), once per test program, from the
// path the build gives. A library that cannot be loaded ends the program with
// a message. Every test reaches the filter through this one helper.
#ifndef MSGFILTER_TESTS_SUPPORT_FILTER_LIBRARY_H
#define MSGFILTER_TESTS_SUPPORT_FILTER_LIBRARY_H

#include <msgfilter/entry.h>

#include <string>

namespace testhost {

class FilterLibrary {
 public:
  static const FilterLibrary &Get();
  const std::string &path() const { return path_; }
  // The exported `name`, or null.
  void *Symbol(const char *name) const;
  // The entry table as VwGetRtns fills it for the newest interface version.
  const FilterRtns &Rtns() const { return rtns_; }
  // ... and for `version`.
  FilterRtns Rtns(uint16_t version) const;
  // NoOpRoutine as it appears in routine slots.
  VwRoutine NoOp() const { return reinterpret_cast<VwRoutine>(rtns_.noOp14); }

 private:
  FilterLibrary();
  std::string path_;
  void *library_ = nullptr;
  VwGetRtnsFn getRtns_ = nullptr;
  FilterRtns rtns_{};
};

}  // namespace testhost

#endif
