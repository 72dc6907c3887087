/*
 * Plays the host side of a filter's file interface from memory, and checks how the filter uses it.
 * Tests fill a tree of nodes; the filter gets a record of static routines, opens children by name
 * and reads them. Each routine finds its host through the handle, numbers the call in Enter,
 * checks the contract, applies the configured faults and records the call. Misuse goes to Breach,
 * which may return, so the routines still give an answer afterwards.
 */
#include "hostcore/host_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hostcore {

namespace {

constexpr uint32_t kFileMagic = 0x484F5354u;  // "HOST"

// The newest live host on this thread: a handle that is not one of ours has
// no owner to report to, so it is reported there.
thread_local Host *newestHost = nullptr;

// Unlike Breach, this works without a host to hand: with no live host on the thread it prints the
// message and aborts.
void ReportForeign(const char *what) {
  if (newestHost != nullptr) {
    newestHost->Breach(what);
    return;
  }
  std::fprintf(stderr, "host contract broken: %s\n", what);
  std::abort();
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

// One entry of the tree. A storage uses `children`, a stream uses `bytes`. The open and close
// counts sit here rather than in File, so they add up over repeated opens and survive a Put over
// the same name.
struct Host::Node {
  bool isStorage = false;
  std::string bytes;
  std::map<std::string, std::unique_ptr<Node>, NameLess> children;
  int opens = 0;
  int closes = 0;
};

// The host record the filter sees, followed by our own state. The record must
// come first: the filter's HostFile points at it.
struct Host::File {
  HostFileRec rec;
  // Self compares this after casting a handle, to tell our records from others.
  uint32_t magic = kFileMagic;
  Host *owner = nullptr;
  bool isStorage = false;
  std::string name;  // the child's path as the filter asked for it
  // Not owned: the tree holds the node, so it must stay in the tree for as long as this child is
  // read or closed.
  Node *node = nullptr;
  uint64_t position = 0;
  bool open = false;
};

// The root gets a File of its own, which serves as the parent handle for opens. Its `open` stays
// false and `openCount_` leaves it out, so it does not show up among the open children.
Host::Host(Hooks hooks)
    : hooks_(hooks),
      root_(std::make_unique<Node>()),
      storage_(std::make_unique<File>()),
      previous_(newestHost) {
  root_->isStorage = true;
  storage_->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  storage_->owner = this;
  storage_->isStorage = true;
  storage_->node = root_.get();
  newestHost = this;
}

// Hosts nest like a stack: destroyed in reverse order of creation, each hands the thread back to
// the one before it.
Host::~Host() {
  if (newestHost == this) newestHost = previous_;
}

// Walks the path one part at a time. With `create`, every missing part becomes a storage, the last
// one included, so Put has to turn that one into a stream. Returns null if the path does not split
// or runs on through a stream, as "a/b" does when "a" is a stream.
Host::Node *Host::Resolve(std::string_view path, bool create) {
  std::vector<std::string_view> parts;
  if (!SplitPath(path, &parts)) return nullptr;
  Node *node = root_.get();
  for (std::string_view part : parts) {
    if (!node->isStorage) return nullptr;
    auto it = node->children.find(part);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Node>();
      child->isStorage = true;
      it = node->children.emplace(std::string(part), std::move(child)).first;
    }
    node = it->second.get();
  }
  return node;
}

// "." and ".." skip the shortcut so that SplitPath judges them. The const_cast changes nothing,
// because Resolve without `create` only looks.
const Host::Node *Host::Find(std::string_view path) const {
  // Most names are top-level: one look-up, no split.
  if (path.find('/') == std::string_view::npos && !path.empty() && path != "." && path != "..") {
    auto it = root_->children.find(path);
    return it == root_->children.end() ? nullptr : it->second.get();
  }
  return const_cast<Host *>(this)->Resolve(path, false);
}

void Host::Put(std::string_view path, std::string bytes) {
  Node *node = nullptr;
  if (path.find('/') == std::string_view::npos && !path.empty() && path != "." && path != "..") {
    // Most names are top-level: no split, one look-up.
    auto it = root_->children.find(path);
    if (it == root_->children.end()) {
      it = root_->children.emplace(std::string(path), std::make_unique<Node>()).first;
    }
    node = it->second.get();
  } else {
    node = Resolve(path, true);
  }
  if (node == nullptr || node == root_.get()) {
    Breach("Put of the invalid path " + Quoted(path));
    return;
  }
  // A new leaf came in as a storage; an existing one keeps its bytes' object,
  // so that an open child keeps reading the stream.
  node->isStorage = false;
  // Putting a stream over a storage drops everything below it.
  node->children.clear();
  node->bytes = std::move(bytes);
}

void Host::PutStorage(std::string_view path) {
  Node *node = Resolve(path, true);
  // Resolve has already created whatever was missing, so what is left to reject is a bad path, the
  // root, or a name held by a stream.
  if (node == nullptr || node == root_.get() || !node->isStorage) {
    Breach("PutStorage of the invalid path " + Quoted(path));
  }
}

// A missing entry or parent is ignored. For "a/b" the parent is "a" and the erased child "b";
// erasing a storage takes its whole subtree along.
void Host::Remove(std::string_view path) {
  const size_t slash = path.rfind('/');
  Node *parent =
      slash == std::string_view::npos ? root_.get() : Resolve(path.substr(0, slash), false);
  if (parent == nullptr) return;
  auto it = parent->children.find(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (it != parent->children.end()) parent->children.erase(it);
}

bool Host::Has(std::string_view path) const { return Find(path) != nullptr; }

// A null `begin` turns the check in Read off.
void Host::SetReadWindow(const void *begin, size_t size) {
  windowBegin_ = static_cast<const uint8_t *>(begin);
  windowSize_ = size;
}

HostFile Host::file() { return &storage_->rec; }

int Host::opens(std::string_view path) const {
  const Node *node = Find(path);
  return node == nullptr ? 0 : node->opens;
}

int Host::closes(std::string_view path) const {
  const Node *node = Find(path);
  return node == nullptr ? 0 : node->closes;
}

// Closed children stay in `children_`, so the list is filtered by `open`; names come in the order
// of opening.
std::vector<std::string> Host::openChildren() const {
  std::vector<std::string> names;
  if (openCount_ == 0) return names;
  for (const auto &child : children_) {
    if (child->open) names.push_back(child->name);
  }
  return names;
}

// The match is exact: with `allowedOpen` set, that child must be open and no other, so having none
// open is a breach too. The count is compared first, which means front() runs only on a list of
// one.
bool Host::CheckOpenChildren(const char *after, const char *allowedOpen) {
  const size_t expected = allowedOpen != nullptr ? 1 : 0;
  if (openCount_ == expected && (expected == 0 || SameName(openChildren().front(), allowedOpen))) {
    return true;
  }
  std::string list;
  for (const auto &name : openChildren()) list += (list.empty() ? "" : ", ") + Quoted(name);
  if (allowedOpen != nullptr) {
    Breach(std::string("after ") + after + " the open children are [" + list + "], not just " +
           Quoted(allowedOpen));
  } else {
    Breach(std::string("after ") + after + ", children still open: " + list);
  }
  return false;
}

// With a hook installed this returns to the caller, which must then carry on or answer by itself;
// without one the process ends.
void Host::Breach(const std::string &what) {
  if (hooks_.breach != nullptr) {
    hooks_.breach(hooks_.context, what);
    return;
  }
  std::fprintf(stderr, "host contract broken: %s\n", what.c_str());
  std::abort();
}

Host::File *Host::Self(HostFile f) {
  if (f == nullptr) {
    ReportForeign("host routine called on a null HostFile");
    return nullptr;
  }
  // The cast holds because `rec` is the first member of File. Handles of closed children still
  // pass, since `children_` keeps their records, and so a late use can be reported by name.
  File *file = reinterpret_cast<File *>(f);
  if (file->magic != kFileMagic) {
    ReportForeign("host routine called on a HostFile that is not one of ours");
    return nullptr;
  }
  return file;
}

// Gives the call its number within its kind, counting from 1, which the fault settings refer to.
// Calls that fail later are counted too. A gate's reason is reported, but the call goes on.
uint32_t Host::Enter(CallKind kind, const char *what) {
  if (hooks_.gate != nullptr) {
    if (const char *reason = hooks_.gate(hooks_.context)) Breach(std::string(what) + " " + reason);
  }
  // The increment comes first so that calls are counted even without a limit. With a limit of 10,
  // the eleventh call sets `runaway_`.
  if (++totalCalls_ > faults_.callLimit && faults_.callLimit != 0) runaway_ = true;
  return ++calls_[static_cast<int>(kind)];
}

// How many bytes this read may deliver, before the end of the stream is considered. Only reads
// that match `shortReadName` use up a script entry, and once the script has run out `shortReadMax`
// applies. With the script {3, 0} and a maximum of 5, three reads of 8 bytes get limits of 3, 0
// and 5.
uint32_t Host::ReadLimit(std::string_view name, uint32_t size, uint32_t call) {
  uint32_t limit = size;
  if (!faults_.shortReadName || SameName(*faults_.shortReadName, name)) {
    const size_t index = scriptedReads_++;
    if (index < faults_.readScript.size()) {
      limit = faults_.readScript[index];
    } else if (faults_.shortReadMax != 0) {
      limit = faults_.shortReadMax;
    }
  }
  // Calls count from 1, so 0 matches none. Half of 7 is 3, half of 1 is raised to 1, and a read of
  // 0 bytes stays at 0. The smaller of this and the limit above wins.
  if (call == faults_.shortReadAt) {
    limit = std::min(limit, faults_.shortReadHalf ? std::max(size / 2, std::min(size, 1u))
                                                  : faults_.shortReadCount);
  }
  return std::min(limit, size);
}

int32_t Host::Close(HostFile f) {
  File *self = Self(f);
  if (self == nullptr) return 1;
  Host &h = *self->owner;
  const uint32_t call = h.Enter(CallKind::kClose, "close");
  // Recorded before the checks, so a close that breaks the contract is in the log as well.
  h.Record({CallKind::kClose, self->name, 0, 0, 0, 0, call});
  if (self->isStorage) {
    h.Breach("close called on the storage");
    return 0;
  }
  // A second close is reported but answers 0 and leaves the counts alone, which keeps `openCount_`
  // from dropping below the number of open children.
  if (!self->open) {
    h.Breach("close of " + Quoted(self->name) + " after it was closed");
    return 0;
  }
  self->open = false;
  --h.openCount_;
  ++self->node->closes;
  return 0;
}

int32_t Host::Read(HostFile f, void *buffer, uint32_t size, uint32_t *count) {
  File *self = Self(f);
  if (self == nullptr) return 1;
  Host &h = *self->owner;
  const uint32_t call = h.Enter(CallKind::kRead, "read");
  // The result starts as 1, so the early exits below record a failure unless they change it.
  CallRecord record{CallKind::kRead, self->name, size, 0, 1, 0, call};
  if (count == nullptr) {
    h.Breach("read of " + Quoted(self->name) + " without a count");
    h.Record(record);
    return 1;
  }
  if (self->isStorage || !self->open) {
    h.Breach(self->isStorage ? "read called on the storage"
                             : "read of " + Quoted(self->name) + " after its close");
    *count = 0;
    h.Record(record);
    return 1;
  }
  const auto *at = static_cast<const uint8_t *>(buffer);
  // Comparing the offset with `windowSize_ - size` avoids adding to a pointer, and testing `size`
  // first keeps that subtraction from wrapping. In a window of 100 bytes, a read of 40 may start
  // at offset 60 at the latest. After a breach the read still takes place.
  if (h.windowBegin_ != nullptr &&
      (at < h.windowBegin_ || size > h.windowSize_ ||
       static_cast<size_t>(at - h.windowBegin_) > h.windowSize_ - size)) {
    h.Breach("read of " + std::to_string(size) + " bytes into memory outside the read window");
  }
  // A runaway filter is told that the stream has ended, not that the read failed, so a loop that
  // reads to the end can stop. This comes before the injected failures and overrides them.
  if (h.runaway_) {
    *count = 0;
    record.result = 0;
    h.Record(record);
    return 0;
  }
  const Faults &faults = h.faults_;
  if ((!faults.failReadNames.empty() && faults.failReadNames.count(self->name)) ||
      (!faults.failReadCalls.empty() && faults.failReadCalls.count(call))) {
    if (faults.junkOnFail) *count = 0xDEADBEEFu;  // else left as the filter set it
    h.Record(record);
    return 1;
  }
  const std::string &bytes = self->node->bytes;
  // The position can lie past the end, after a seek or after Put stored fewer bytes; the test
  // keeps the unsigned subtraction from wrapping.
  const uint64_t available = self->position < bytes.size() ? bytes.size() - self->position : 0;
  uint32_t n = h.ReadLimit(self->name, size, call);
  if (n > available) n = static_cast<uint32_t>(available);
  if (n != 0) std::memcpy(buffer, bytes.data() + self->position, n);
  // Moves by the bytes really copied, whatever count is reported below, so a false count does not
  // shift later reads.
  self->position += n;
  uint32_t reported = n;
  // Reads that deliver nothing keep their true count of 0. If both settings apply to one call,
  // `overReportAt` wins.
  if (n != 0) {
    if (faults.overReportCount &&
        (!faults.overReportName || SameName(*faults.overReportName, self->name))) {
      reported = *faults.overReportCount;
    }
    if (call == faults.overReportAt) reported = size + faults.overReportBy;
  }
  *count = reported;
  // The log keeps both figures: the count the filter was told and, in `delivered`, the bytes it
  // got.
  record.b = reported;
  record.result = 0;
  record.delivered = n;
  h.Record(record);
  return 0;
}

// Accepts a seek to an absolute offset, even past the end, where reads then deliver 0 bytes, or to
// the very end with offset 0. Any other request is a breach, answers 1 and leaves the position as
// it was.
int32_t Host::Seek(HostFile f, int32_t mode, uint32_t offset) {
  File *self = Self(f);
  if (self == nullptr) return 1;
  Host &h = *self->owner;
  const uint32_t call = h.Enter(CallKind::kSeek, "seek");
  CallRecord record{CallKind::kSeek, self->name, static_cast<uint32_t>(mode), offset, 0, 0, call};
  if (self->isStorage || !self->open) {
    h.Breach(self->isStorage ? "seek called on the storage"
                             : "seek of " + Quoted(self->name) + " after its close");
    record.result = 1;
  } else if (mode == VW_SEEK_SET) {
    self->position = offset;
  } else if (mode == VW_SEEK_END && offset == 0) {
    self->position = self->node->bytes.size();
  } else {
    h.Breach("seek with mode " + std::to_string(mode) + ", offset " + std::to_string(offset));
    record.result = 1;
  }
  h.Record(record);
  return record.result;
}

int32_t Host::Tell(HostFile f, uint32_t *position) {
  File *self = Self(f);
  if (self == nullptr) return 1;
  Host &h = *self->owner;
  const uint32_t call = h.Enter(CallKind::kTell, "tell");
  // Answers 1 unless the last branch is reached, so both breaches and injected failures count as
  // failed calls.
  CallRecord record{CallKind::kTell, self->name, 0, 0, 1, 0, call};
  const Faults &faults = h.faults_;
  if (position == nullptr) {
    h.Breach("tell of " + Quoted(self->name) + " without a position");
  } else if (self->isStorage || !self->open) {
    h.Breach(self->isStorage ? "tell called on the storage"
                             : "tell of " + Quoted(self->name) + " after its close");
  } else if (faults.failEveryTell ||
             (!faults.failTellNames.empty() && faults.failTellNames.count(self->name)) ||
             (!faults.failTellCalls.empty() && faults.failTellCalls.count(call))) {
    if (faults.junkOnFail) *position = 0x5A5A5A5Au;
  } else {
    *position = static_cast<uint32_t>(self->position);
    record.result = 0;
  }
  h.Record(record);
  return record.result;
}

// Breaches are reported but do not affect the answer: only the fault settings turn it from 0 to 1.
int32_t Host::Query(HostFile f, int32_t code, int32_t arg) {
  File *self = Self(f);
  if (self == nullptr) return 1;
  Host &h = *self->owner;
  const uint32_t call = h.Enter(CallKind::kQuery, "query");
  if (!self->isStorage) h.Breach("query called on child " + Quoted(self->name));
  if (code != VW_QUERY_CODE_ACCEPT || arg != 0) {
    h.Breach("query (" + std::to_string(code) + ", " + std::to_string(arg) + ")");
  }
  const int32_t result = h.faults_.refuseQuery || (!h.faults_.failQueryCalls.empty() &&
                                                   h.faults_.failQueryCalls.count(call))
                             ? 1
                             : 0;
  h.Record({CallKind::kQuery,
            {},
            static_cast<uint32_t>(code),
            static_cast<uint32_t>(arg),
            result,
            0,
            call});
  return result;
}

int32_t Host::Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags) {
  if (request == nullptr || child == nullptr) {
    ReportForeign("open without a request or a result");
    return 1;
  }
  // The parent travels in the request; that is the only way to find us.
  File *parent = Self(request->parent);
  if (parent == nullptr) return 1;
  Host &h = *parent->owner;
  const uint32_t call = h.Enter(CallKind::kOpen, "open");
  // The search stops at the field's size, so a name without a zero byte is reported and then used
  // at full length instead of being read beyond the field.
  const size_t length = strnlen(request->name, VW_CHILD_NAME_SIZE);
  if (length == VW_CHILD_NAME_SIZE) h.Breach("open request name without its zero byte");
  const std::string_view name(request->name, length);
  CallRecord record{
      CallKind::kOpen, name, static_cast<uint32_t>(kind), static_cast<uint32_t>(flags), 1, 0, call};
  if (!parent->isStorage) h.Breach("open through child " + Quoted(parent->name));
  if (kind != VW_OPEN_KIND_CHILD || flags != VW_OPEN_FLAGS) {
    h.Breach("open of " + Quoted(name) + " with kind " + std::to_string(kind) + ", flags " +
             std::to_string(flags));
  }
  // One child at a time is the rule. Each child still open is reported, yet the new open goes
  // ahead.
  if (h.openCount_ != 0) {
    for (const auto &other : h.children_) {
      if (other->open)
        h.Breach("open of " + Quoted(name) + " while " + Quoted(other->name) + " is open");
    }
  }
  const Node *node = h.Find(name);
  const Faults &faults = h.faults_;
  // A storage cannot be opened as a stream. Apart from the junk setting, a failed open leaves
  // `*child` untouched.
  if (node == nullptr || node->isStorage || h.runaway_ ||
      (!faults.failOpenNames.empty() && faults.failOpenNames.count(name)) ||
      (!faults.failOpenCalls.empty() && faults.failOpenCalls.count(call))) {
    if (faults.junkOnFail) *child = reinterpret_cast<HostFile>(uintptr_t{0x8});
    h.Record(record);
    return 1;
  }
  // Each open gets a fresh record, so a reopened stream starts at position 0 and the earlier
  // handle stays closed.
  auto file = std::make_unique<File>();
  file->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  file->owner = &h;
  file->name = std::string(name);
  file->node = const_cast<Node *>(node);
  file->open = true;
  *child = &file->rec;
  ++file->node->opens;
  ++h.openCount_;
  // Moving the pointer into the list leaves the File where it is, so the handle just given out
  // remains valid.
  h.children_.push_back(std::move(file));
  record.result = 0;
  h.Record(record);
  return 0;
}

}  // namespace hostcore
