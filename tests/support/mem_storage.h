// An in-memory message storage for tests: the host core (hostcore/host_core.h)
// with a log of every host call the filter makes; each breach of the handle
// contract it reports fails the current test (ADD_FAILURE) and is kept.
//
// One MemStorage is the storage HostFile of one document. Each successful
// `open` makes a new child object that lives as long as the storage, so a
// child used after its close, or closed twice, is caught rather than crashing.
#ifndef MSGFILTER_TESTS_SUPPORT_MEM_STORAGE_H
#define MSGFILTER_TESTS_SUPPORT_MEM_STORAGE_H

#include <hostcore/host_core.h>
#include <msgfilter/hostfile.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace testhost {

using hostcore::NameLess;
using hostcore::SameName;

// One host call made by the filter, as the storage saw it.
struct HostEvent {
  using Kind = hostcore::CallKind;
  Kind kind;
  std::string name;        // the stream the call was made on ("" for the storage)
  uint32_t a = 0;          // query: code; open: kind; read: size asked; seek: mode
  uint32_t b = 0;          // query: arg;  open: flags; read: count reported; seek: offset
  int32_t result = 0;      // the status returned to the filter
  uint32_t delivered = 0;  // read: bytes actually copied into the filter's buffer

  bool operator==(const HostEvent &) const = default;
};

std::ostream &operator<<(std::ostream &os, const HostEvent &event);
void PrintTo(const HostEvent &event, std::ostream *os);

// Event builders for exact comparisons of host call sequences.
HostEvent QueryEvent(int32_t result = 0);
HostEvent OpenEvent(const std::string &name, int32_t result = 0);
HostEvent ReadEvent(const std::string &name, uint32_t size, uint32_t delivered);
HostEvent SeekEvent(const std::string &name, uint32_t mode, uint32_t offset);
HostEvent TellEvent(const std::string &name, int32_t result = 0);
HostEvent CloseEvent(const std::string &name);

// Faults to inject (hostcore/faults.h). Call numbers count from 1 over the
// storage's whole life.
using Faults = hostcore::Faults;

class MemStorage {
 public:
  MemStorage();
  ~MemStorage();
  MemStorage(const MemStorage &) = delete;
  MemStorage &operator=(const MemStorage &) = delete;

  // Adds or replaces a stream; a name with '/' separators is a path from the
  // root, through storages made on the way.
  void Put(const std::string &name, std::string bytes) { core_.Put(name, std::move(bytes)); }
  // Adds an empty storage (and those on the way).
  void PutStorage(const std::string &path) { core_.PutStorage(path); }
  void Remove(const std::string &name) { core_.Remove(name); }
  bool Has(const std::string &name) const { return core_.Has(name); }

  Faults &faults() { return core_.faults(); }

  // The HostFile to hand to VwStreamOpen and VwStreamRead.
  HostFile file() { return core_.file(); }
  // The host core below, for its checks.
  hostcore::Host &core() { return core_; }

  // Every call the filter made on the storage and its children, in order.
  const std::vector<HostEvent> &events() const { return events_; }
  void ClearEvents() { events_.clear(); }

  // Children `open` returned (per name) and closes seen (per name).
  int opens(const std::string &name) const { return core_.opens(name); }
  int closes(const std::string &name) const { return core_.closes(name); }
  int totalOpens() const { return static_cast<int>(core_.calls(hostcore::CallKind::kOpen)); }

  // Names of the children open at this moment, in the order they opened.
  std::vector<std::string> openChildren() const { return core_.openChildren(); }

  // Protocol breaches seen so far (hostcore/host_core.h lists them): each one
  // also fails the current test as it happens, unless the test expects them.
  // Empty when the filter kept the contract.
  const std::vector<std::string> &violations() const { return violations_; }
  // For tests of the host itself: breaches are only collected.
  void ExpectBreaches() { expectBreaches_ = true; }
  // Children that were opened and never closed.
  std::vector<std::string> unclosedChildren() const { return core_.openChildren(); }

 private:
  static void OnBreach(void *context, const std::string &what);
  static void OnCall(void *context, const hostcore::CallRecord &record);

  hostcore::Host core_;
  std::vector<HostEvent> events_;
  std::vector<std::string> violations_;
  bool expectBreaches_ = false;
};

}  // namespace testhost

#endif
