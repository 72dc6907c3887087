// Drives the filter through a document the way a host does: the library is
// loaded, VwGetRtns fills the entry table, and every later call goes through
// that table, never to the functions directly.
//
// After every entry point the driver checks the host handles and reports a
// test failure when the filter broke the contract: a child left open (only
// the property stream may stay open, from a successful streamOpen to
// streamSection), two children open at once, a child closed twice or used
// after its close, any read, seek, tell or close of the storage.
#ifndef MSGFILTER_TESTS_SUPPORT_DRIVER_H
#define MSGFILTER_TESTS_SUPPORT_DRIVER_H

#include <msgfilter/entry.h>

#include <string>
#include <vector>

#include "filter_library.h"
#include "mem_storage.h"
#include "recorder.h"

namespace testhost {

struct DriverOptions {
  // The output routines registered with setSoRtn after localUp.
  std::vector<int> routines{kFilterRoutines.begin(), kFilterRoutines.end()};
  VwWord user1 = kUser1;
  VwWord user2 = kUser2;
  uint16_t version = VW_RTNS_VERSION_22;
  // Whether the driver asks for the extended rendering after localUp, and
  // with which VW_EXTENDED_* flags.
  bool requestExtended = false;
  uint32_t extendedFlags = 0;

  // The classic routines and the extended ones, and the request.
  static DriverOptions Extended(uint32_t flags = 0);
};

class Driver {
 public:
  // Prepares an instance: allocProc, localUp, setSoRtn per routine, setUser.
  // Every storage given to the driver must outlive it.
  explicit Driver(MemStorage &storage, DriverOptions options = {});
  // Checks that every child opened was closed, then freeProc.
  ~Driver();
  Driver(const Driver &) = delete;
  Driver &operator=(const Driver &) = delete;

  const FilterRtns &rtns() const { return rtns_; }
  FilterProc *proc() { return proc_; }
  OutputRecorder &out() { return out_; }
  MemStorage &storage() { return *storage_; }
  // A later document on the same instance.
  void UseStorage(MemStorage &storage);
  // Asks for the extended rendering of the next document opened.
  void RequestExtended(uint32_t flags = 0);

  // The entry points, each followed by the handle checks.
  int16_t Open();
  int16_t Section();
  int16_t Read();
  ReadPosition GetData();
  void SetData(const ReadPosition &position);

  // Open, then Section and one Read when Open succeeded. Returns Open's status.
  int16_t Render();

  // Skips the final check for unclosed children (for tests that stop after
  // streamOpen on purpose).
  void AllowUnclosedAtEnd() { checkAtEnd_ = false; }

 private:
  void CheckHandles(const char *entry, bool propertyStreamMayBeOpen);

  FilterRtns rtns_{};
  MemStorage *storage_;
  OutputRecorder out_;
  FilterProc *proc_ = nullptr;
  bool checkAtEnd_ = true;
};

}  // namespace testhost

#endif
