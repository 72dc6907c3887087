// The in-memory host core: one document's storage tree (streams, and storages
// that hold more of them) handed to the filter as HostFile objects, with the
// faults of faults.h and a check of the filter's side of the handle contract
// on every call.
//
// The filter opens streams through the root storage by name; a name with '/'
// separators is a path from the root ("__attach_version1.0_#00000000/
// __substg1.0_37010102"). A path with an empty component, "." or "..", or a
// trailing '/', and a path that names a storage, open with result 1.
//
// Each successful open makes a child object that lives as long as the host,
// so a child used after its close, or closed twice, is caught rather than
// crashing. A breach goes to the breach callback with a message: the tests'
// callback fails the test, the fuzzer's aborts. Breaches: the storage read,
// seeked, told or closed; a child queried or asked to open; a child used
// after its close or closed twice; a second child opened while one is open;
// an open with the wrong kind, flags or parent, or a name without its zero
// byte; a query other than (4, 0); a seek other than to a position or to the
// end; a read without a count, or outside the read window; a handle that is
// not one of ours (reported to the newest live host, else fatal); any call
// the gate refuses; and, when asked, children left open.
#ifndef MSGFILTER_TESTING_HOSTCORE_HOST_CORE_H
#define MSGFILTER_TESTING_HOSTCORE_HOST_CORE_H

#include <msgfilter/hostfile.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostcore/faults.h"
#include "hostcore/names.h"

namespace hostcore {

enum class CallKind : uint8_t { kQuery, kOpen, kRead, kSeek, kTell, kClose };
inline constexpr int kCallKinds = 6;

// One host call as the host answered it, for observers.
struct CallRecord {
  CallKind kind;
  std::string_view name;  // the child's path ("" for the storage and for queries)
  uint32_t a;             // query: code; open: kind; read: size asked; seek: mode
  uint32_t b;             // query: arg;  open: flags; read: count reported; seek: offset
  int32_t result;         // the status returned to the filter
  uint32_t delivered;     // read: bytes actually copied into the filter's buffer
  uint32_t index;         // the call's number among the calls of its kind, from 1
};

// The callbacks of a host; all optional.
struct Hooks {
  void *context = nullptr;
  // A breach of the handle contract. Without one, a breach is fatal.
  void (*breach)(void *context, const std::string &message) = nullptr;
  // Every call, after the host answered it.
  void (*call)(void *context, const CallRecord &record) = nullptr;
  // Before every call: a reason to refuse it ("outside an entry point"), or
  // null. A refused call is a breach; the call is then answered as usual.
  const char *(*gate)(void *context) = nullptr;
};

class Host {
 public:
  explicit Host(Hooks hooks = {});
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // Adds or replaces the stream at `path`, making the storages on the way.
  void Put(std::string_view path, std::string bytes);
  // Adds an (empty) storage at `path`, and those on the way.
  void PutStorage(std::string_view path);
  void Remove(std::string_view path);
  bool Has(std::string_view path) const;

  Faults &faults() { return faults_; }
  const Faults &faults() const { return faults_; }
  Hooks &hooks() { return hooks_; }

  // Reads must land inside [begin, begin + size); null: anywhere.
  void SetReadWindow(const void *begin, size_t size);

  // The root storage to hand to the filter.
  HostFile file();

  // Calls made so far, by kind and in all.
  uint32_t calls(CallKind kind) const { return calls_[static_cast<int>(kind)]; }
  uint64_t totalCalls() const { return totalCalls_; }
  // Whether the call limit of the faults was passed.
  bool runaway() const { return runaway_; }

  // Successful opens and closes of the stream at `path`.
  int opens(std::string_view path) const;
  int closes(std::string_view path) const;
  // Paths of the children open at this moment, in the order they opened.
  std::vector<std::string> openChildren() const;
  size_t openCount() const { return openCount_; }

  // Reports a breach unless the open children are exactly {allowedOpen} (or
  // none, when null), naming `after` (an entry point) in the message.
  bool CheckOpenChildren(const char *after, const char *allowedOpen = nullptr);

  // Reports a breach naming `what`.
  void Breach(const std::string &what);

 private:
  struct Node;
  struct File;
  static File *Self(HostFile f);
  static int32_t Close(HostFile f);
  static int32_t Read(HostFile f, void *buffer, uint32_t size, uint32_t *count);
  static int32_t Seek(HostFile f, int32_t mode, uint32_t offset);
  static int32_t Tell(HostFile f, uint32_t *position);
  static int32_t Query(HostFile f, int32_t code, int32_t arg);
  static int32_t Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags);

  uint32_t Enter(CallKind kind, const char *what);
  void Record(const CallRecord &record) {
    if (hooks_.call != nullptr) hooks_.call(hooks_.context, record);
  }
  Node *Resolve(std::string_view path, bool create);
  const Node *Find(std::string_view path) const;
  uint32_t ReadLimit(std::string_view name, uint32_t size, uint32_t call);

  Hooks hooks_;
  Faults faults_;
  std::unique_ptr<Node> root_;
  std::unique_ptr<File> storage_;
  std::vector<std::unique_ptr<File>> children_;
  const uint8_t *windowBegin_ = nullptr;
  size_t windowSize_ = 0;
  uint32_t calls_[kCallKinds] = {};
  uint64_t totalCalls_ = 0;
  size_t scriptedReads_ = 0;
  size_t openCount_ = 0;
  bool runaway_ = false;
  Host *previous_ = nullptr;  // the host that was newest before this one
};

}  // namespace hostcore

#endif
