#include "mem_storage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace testhost {

bool NameLess::operator()(const std::string &a, const std::string &b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) <
           std::toupper(static_cast<unsigned char>(y));
  });
}

namespace {

bool SameName(const std::string &a, const std::string &b) {
  return !NameLess{}(a, b) && !NameLess{}(b, a);
}

const char *KindName(HostEvent::Kind kind) {
  switch (kind) {
    case HostEvent::Kind::kQuery:
      return "query";
    case HostEvent::Kind::kOpen:
      return "open";
    case HostEvent::Kind::kRead:
      return "read";
    case HostEvent::Kind::kSeek:
      return "seek";
    case HostEvent::Kind::kTell:
      return "tell";
    case HostEvent::Kind::kClose:
      return "close";
  }
  return "?";
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const HostEvent &e) {
  os << KindName(e.kind) << "(";
  switch (e.kind) {
    case HostEvent::Kind::kQuery:
      os << e.a << ", " << e.b;
      break;
    case HostEvent::Kind::kOpen:
      os << '"' << e.name << "\", kind " << e.a << ", flags " << e.b;
      break;
    case HostEvent::Kind::kRead:
      os << e.name << ", size " << e.a << ", delivered " << e.delivered;
      if (e.b != e.delivered) os << ", reported " << e.b;
      break;
    case HostEvent::Kind::kSeek:
      os << e.name << ", mode " << e.a << ", offset " << e.b;
      break;
    case HostEvent::Kind::kTell:
    case HostEvent::Kind::kClose:
      os << e.name;
      break;
  }
  os << ")";
  if (e.result != 0) os << " -> " << e.result;
  return os;
}

void PrintTo(const HostEvent &event, std::ostream *os) { *os << event; }

HostEvent QueryEvent(int32_t result) {
  return {HostEvent::Kind::kQuery, "", VW_QUERY_CODE_ACCEPT, 0, result, 0};
}
HostEvent OpenEvent(const std::string &name, int32_t result) {
  return {HostEvent::Kind::kOpen, name, VW_OPEN_KIND_CHILD, VW_OPEN_FLAGS, result, 0};
}
HostEvent ReadEvent(const std::string &name, uint32_t size, uint32_t delivered) {
  return {HostEvent::Kind::kRead, name, size, delivered, 0, delivered};
}
HostEvent SeekEvent(const std::string &name, uint32_t mode, uint32_t offset) {
  return {HostEvent::Kind::kSeek, name, mode, offset, 0, 0};
}
HostEvent TellEvent(const std::string &name, int32_t result) {
  return {HostEvent::Kind::kTell, name, 0, 0, result, 0};
}
HostEvent CloseEvent(const std::string &name) {
  return {HostEvent::Kind::kClose, name, 0, 0, 0, 0};
}

// The host record the filter sees, followed by our own state. The record must
// come first: the filter's HostFile points at it.
struct MemStorage::File {
  HostFileRec rec;
  MemStorage *owner;
  bool isStorage;
  std::string name;  // the child's name as the filter asked for it
  const std::string *bytes = nullptr;
  uint64_t position = 0;
  bool open = false;
};

MemStorage::MemStorage() : storage_(std::make_unique<File>()) {
  storage_->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  storage_->owner = this;
  storage_->isStorage = true;
}

MemStorage::~MemStorage() = default;

void MemStorage::Put(const std::string &name, std::string bytes) {
  streams_[name] = std::move(bytes);
}
void MemStorage::Remove(const std::string &name) { streams_.erase(name); }
bool MemStorage::Has(const std::string &name) const { return streams_.count(name) != 0; }

HostFile MemStorage::file() { return &storage_->rec; }

int MemStorage::opens(const std::string &name) const {
  auto it = opens_.find(name);
  return it == opens_.end() ? 0 : it->second;
}
int MemStorage::closes(const std::string &name) const {
  auto it = closes_.find(name);
  return it == closes_.end() ? 0 : it->second;
}

std::vector<std::string> MemStorage::openChildren() const {
  std::vector<std::string> names;
  for (const auto &child : children_) {
    if (child->open) names.push_back(child->name);
  }
  return names;
}

std::vector<std::string> MemStorage::unclosedChildren() const { return openChildren(); }

MemStorage::File *MemStorage::Self(HostFile f) { return reinterpret_cast<File *>(f); }

void MemStorage::Violation(const std::string &what) { violations_.push_back(what); }

uint32_t MemStorage::ReadLimit(const std::string &name, uint32_t size) {
  if (faults_.shortReadName && !SameName(*faults_.shortReadName, name)) return size;
  uint32_t limit = size;
  const size_t index = scriptedReads_++;
  if (index < faults_.readScript.size()) {
    limit = faults_.readScript[index];
  } else if (faults_.shortReadMax != 0) {
    limit = faults_.shortReadMax;
  }
  return std::min(limit, size);
}

int32_t MemStorage::Close(HostFile f) {
  File *self = Self(f);
  MemStorage &owner = *self->owner;
  owner.events_.push_back(CloseEvent(self->name));
  if (self->isStorage) {
    owner.Violation("close called on the storage");
    return 0;
  }
  if (!self->open) {
    owner.Violation("close of \"" + self->name + "\" after it was closed");
    return 0;
  }
  self->open = false;
  ++owner.closes_[self->name];
  return 0;
}

int32_t MemStorage::Read(HostFile f, void *buffer, uint32_t size, uint32_t *count) {
  File *self = Self(f);
  MemStorage &owner = *self->owner;
  const uint32_t call = ++owner.readCalls_;
  HostEvent event{HostEvent::Kind::kRead, self->name, size, 0, 0, 0};
  if (self->isStorage || !self->open) {
    owner.Violation(self->isStorage ? "read called on the storage"
                                    : "read of \"" + self->name + "\" after its close");
    *count = 0;
    event.result = 1;
    owner.events_.push_back(event);
    return 1;
  }
  const Faults &faults = owner.faults_;
  if (faults.failReadNames.count(self->name) || faults.failReadCalls.count(call)) {
    event.result = 1;
    owner.events_.push_back(event);
    return 1;  // *count deliberately left as the filter initialised it
  }
  const uint64_t length = self->bytes->size();
  const uint64_t available = self->position < length ? length - self->position : 0;
  uint32_t n = owner.ReadLimit(self->name, size);
  if (n > available) n = static_cast<uint32_t>(available);
  if (n != 0) std::memcpy(buffer, self->bytes->data() + self->position, n);
  self->position += n;
  uint32_t reported = n;
  if (n != 0 && faults.overReportCount &&
      (!faults.overReportName || SameName(*faults.overReportName, self->name))) {
    reported = *faults.overReportCount;
  }
  *count = reported;
  event.b = reported;
  event.delivered = n;
  owner.events_.push_back(event);
  return 0;
}

int32_t MemStorage::Seek(HostFile f, int32_t mode, uint32_t offset) {
  File *self = Self(f);
  MemStorage &owner = *self->owner;
  owner.events_.push_back(SeekEvent(self->name, static_cast<uint32_t>(mode), offset));
  if (self->isStorage || !self->open) {
    owner.Violation(self->isStorage ? "seek called on the storage"
                                    : "seek of \"" + self->name + "\" after its close");
    return 1;
  }
  if (mode == VW_SEEK_SET) {
    self->position = offset;
  } else if (mode == VW_SEEK_END) {
    self->position = self->bytes->size() + offset;
  } else {
    owner.Violation("seek with mode " + std::to_string(mode));
    return 1;
  }
  return 0;
}

int32_t MemStorage::Tell(HostFile f, uint32_t *position) {
  File *self = Self(f);
  MemStorage &owner = *self->owner;
  HostEvent event = TellEvent(self->name);
  if (self->isStorage || !self->open) {
    owner.Violation(self->isStorage ? "tell called on the storage"
                                    : "tell of \"" + self->name + "\" after its close");
    event.result = 1;
  } else if (owner.faults_.failEveryTell || owner.faults_.failTellNames.count(self->name)) {
    event.result = 1;
  } else {
    *position = static_cast<uint32_t>(self->position);
  }
  owner.events_.push_back(event);
  return event.result;
}

int32_t MemStorage::Query(HostFile f, int32_t code, int32_t arg) {
  File *self = Self(f);
  MemStorage &owner = *self->owner;
  HostEvent event{HostEvent::Kind::kQuery,    "", static_cast<uint32_t>(code),
                  static_cast<uint32_t>(arg), 0,  0};
  if (!self->isStorage) owner.Violation("query called on child \"" + self->name + "\"");
  if (owner.faults_.refuseQuery) event.result = 1;
  owner.events_.push_back(event);
  return event.result;
}

int32_t MemStorage::Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags) {
  // The parent travels in the request; that is the only way to find us.
  File *parent = Self(request->parent);
  MemStorage &owner = *parent->owner;
  const uint32_t call = ++owner.openCalls_;
  const size_t length = strnlen(request->name, VW_CHILD_NAME_SIZE);
  if (length == VW_CHILD_NAME_SIZE) owner.Violation("open request name without its zero byte");
  const std::string name(request->name, length);
  HostEvent event{HostEvent::Kind::kOpen,       name, static_cast<uint32_t>(kind),
                  static_cast<uint32_t>(flags), 0,    0};
  if (!parent->isStorage) owner.Violation("open through child \"" + parent->name + "\"");
  if (kind != VW_OPEN_KIND_CHILD || flags != VW_OPEN_FLAGS) {
    owner.Violation("open of \"" + name + "\" with kind " + std::to_string(kind) + ", flags " +
                    std::to_string(flags));
  }
  auto stream = owner.streams_.find(name);
  const Faults &faults = owner.faults_;
  if (stream == owner.streams_.end() || faults.failOpenNames.count(name) ||
      faults.failOpenCalls.count(call)) {
    event.result = 1;
    owner.events_.push_back(event);
    return 1;
  }
  for (const auto &other : owner.children_) {
    if (other->open) {
      owner.Violation("open of \"" + name + "\" while \"" + other->name + "\" is open");
    }
  }
  auto file = std::make_unique<File>();
  file->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  file->owner = &owner;
  file->isStorage = false;
  file->name = name;
  file->bytes = &stream->second;
  file->open = true;
  *child = &file->rec;
  owner.children_.push_back(std::move(file));
  ++owner.opens_[name];
  owner.events_.push_back(event);
  return 0;
}

}  // namespace testhost
