// An in-memory message storage for tests: named streams held as byte strings,
// handed to the filter as HostFile objects, with a log of every host call the
// filter makes and switches that make single calls fail or misbehave.
//
// One MemStorage is the storage HostFile of one document. Each successful
// `open` makes a new child object that lives as long as the storage, so a
// child used after its close, or closed twice, is caught rather than crashing.
#ifndef MSGFILTER_TESTS_SUPPORT_MEM_STORAGE_H
#define MSGFILTER_TESTS_SUPPORT_MEM_STORAGE_H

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

// Compares stream names as compound files do: without regard to ASCII case.
struct NameLess {
  bool operator()(const std::string &a, const std::string &b) const;
};

// One host call made by the filter, as the storage saw it.
struct HostEvent {
  enum class Kind { kQuery, kOpen, kRead, kSeek, kTell, kClose };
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

// Faults to inject. Call numbers count from 1 over the storage's whole life.
struct Faults {
  bool refuseQuery = false;                       // query answers 1
  std::set<std::string, NameLess> failOpenNames;  // open answers 1 for these names
  std::set<uint32_t> failOpenCalls;               // ... and for these open calls
  std::set<std::string, NameLess> failReadNames;  // read answers 1, count 0
  std::set<uint32_t> failReadCalls;               // ... and for these read calls
  std::set<std::string, NameLess> failTellNames;  // tell answers 1
  bool failEveryTell = false;

  // Short reads: apply to every stream, or only to `shortReadName` if set.
  std::optional<std::string> shortReadName;
  uint32_t shortReadMax = 0;         // deliver at most this many bytes (0: off)
  std::vector<uint32_t> readScript;  // per read call: at most this many bytes;
                                     // after the script, reads are whole

  // Reports this count after every read that delivers data (of
  // `overReportName` if set), while delivering only what was asked for: a
  // host breaking its contract. Reads at the end still report 0.
  std::optional<uint32_t> overReportCount;
  std::optional<std::string> overReportName;
};

class MemStorage {
 public:
  MemStorage();
  ~MemStorage();
  MemStorage(const MemStorage &) = delete;
  MemStorage &operator=(const MemStorage &) = delete;

  // Adds or replaces a stream.
  void Put(const std::string &name, std::string bytes);
  void Remove(const std::string &name);
  bool Has(const std::string &name) const;

  Faults &faults() { return faults_; }

  // The HostFile to hand to VwStreamOpen and VwStreamRead.
  HostFile file();

  // Every call the filter made on the storage and its children, in order.
  const std::vector<HostEvent> &events() const { return events_; }
  void ClearEvents() { events_.clear(); }

  // Children `open` returned (per name) and closes seen (per name).
  int opens(const std::string &name) const;
  int closes(const std::string &name) const;
  int totalOpens() const { return openCalls_; }

  // Names of the children open at this moment, in the order they opened.
  std::vector<std::string> openChildren() const;

  // Protocol breaches seen so far: the storage read, seeked, told or closed; a
  // child queried or asked to open; a child used after its close or closed
  // twice; a second child opened while one is open; an open request with the
  // wrong kind, flags or parent. Empty when the filter kept the contract.
  const std::vector<std::string> &violations() const { return violations_; }
  // Children that were opened and never closed.
  std::vector<std::string> unclosedChildren() const;

 private:
  struct File;
  static File *Self(HostFile f);
  static int32_t Close(HostFile f);
  static int32_t Read(HostFile f, void *buffer, uint32_t size, uint32_t *count);
  static int32_t Seek(HostFile f, int32_t mode, uint32_t offset);
  static int32_t Tell(HostFile f, uint32_t *position);
  static int32_t Query(HostFile f, int32_t code, int32_t arg);
  static int32_t Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags);

  void Violation(const std::string &what);
  uint32_t ReadLimit(const std::string &name, uint32_t size);

  std::map<std::string, std::string, NameLess> streams_;
  Faults faults_;
  std::unique_ptr<File> storage_;
  std::vector<std::unique_ptr<File>> children_;
  std::vector<HostEvent> events_;
  std::map<std::string, int, NameLess> opens_;
  std::map<std::string, int, NameLess> closes_;
  std::vector<std::string> violations_;
  uint32_t openCalls_ = 0;
  uint32_t readCalls_ = 0;
  size_t scriptedReads_ = 0;
};

}  // namespace testhost

#endif
