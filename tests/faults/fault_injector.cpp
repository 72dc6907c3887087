#include "fault_injector.h"

#include <algorithm>
#include <cstring>

namespace faults {

namespace {

// A render of the fixtures makes a few hundred host calls.
constexpr size_t kRunawayCalls = 100'000;

}  // namespace

CallKind StruckCall(FaultKind kind) {
  switch (kind) {
    case FaultKind::kFailOpen:
      return CallKind::kOpen;
    case FaultKind::kFailTell:
      return CallKind::kTell;
    case FaultKind::kFailQuery:
      return CallKind::kQuery;
    default:
      return CallKind::kRead;
  }
}

const char *FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return "none";
    case FaultKind::kFailOpen:
      return "failing open";
    case FaultKind::kFailRead:
      return "failing read";
    case FaultKind::kShortReadOne:
      return "read of one byte";
    case FaultKind::kShortReadHalf:
      return "read of half";
    case FaultKind::kFailTell:
      return "failing tell";
    case FaultKind::kFailQuery:
      return "failing query";
  }
  return "?";
}

// Our record first: the filter's HostFile points at it.
struct FaultInjector::Wrapped {
  HostFileRec rec;
  FaultInjector *owner;
  HostFile inner;
  std::string name;
};

FaultInjector::FaultInjector(HostFile inner, Fault fault)
    : fault_(fault), storage_(std::make_unique<Wrapped>()) {
  storage_->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  storage_->owner = this;
  storage_->inner = inner;
}

FaultInjector::~FaultInjector() = default;

HostFile FaultInjector::file() { return &storage_->rec; }

uint32_t FaultInjector::count(CallKind kind) const { return counts_[static_cast<int>(kind)]; }

FaultInjector::Wrapped *FaultInjector::Self(HostFile f) { return reinterpret_cast<Wrapped *>(f); }

bool FaultInjector::Strike(CallKind kind, const std::string &name) {
  const uint32_t n = ++counts_[static_cast<int>(kind)];
  const bool strike =
      fault_.kind != FaultKind::kNone && StruckCall(fault_.kind) == kind && n == fault_.k;
  log_.push_back({kind, name, strike, 0});
  if (strike) struck_ = true;
  if (log_.size() > kRunawayCalls) runaway_ = true;
  return strike;
}

int32_t FaultInjector::Close(HostFile f) {
  Wrapped *self = Self(f);
  return self->inner->close(self->inner);
}

int32_t FaultInjector::Read(HostFile f, void *buffer, uint32_t size, uint32_t *count) {
  Wrapped *self = Self(f);
  FaultInjector &owner = *self->owner;
  const bool strike = owner.Strike(CallKind::kRead, self->name);
  if (owner.runaway_) {
    *count = 0;
    return 0;
  }
  uint32_t ask = size;
  if (strike) {
    switch (owner.fault_.kind) {
      case FaultKind::kFailRead:
        *count = 0xDEADBEEFu;  // a failing host need not leave a sensible count
        return 1;
      case FaultKind::kShortReadOne:
        ask = std::min(size, 1u);
        break;
      case FaultKind::kShortReadHalf:
        ask = std::max(size / 2, std::min(size, 1u));
        break;
      default:
        break;
    }
  }
  const int32_t result = self->inner->read(self->inner, buffer, ask, count);
  if (result == 0) owner.log_.back().delivered = *count;
  return result;
}

int32_t FaultInjector::Seek(HostFile f, int32_t mode, uint32_t offset) {
  Wrapped *self = Self(f);
  return self->inner->seek(self->inner, mode, offset);
}

int32_t FaultInjector::Tell(HostFile f, uint32_t *position) {
  Wrapped *self = Self(f);
  if (self->owner->Strike(CallKind::kTell, self->name)) {
    *position = 0x5A5A5A5Au;  // nor a sensible position
    return 1;
  }
  return self->inner->tell(self->inner, position);
}

int32_t FaultInjector::Query(HostFile f, int32_t code, int32_t arg) {
  Wrapped *self = Self(f);
  if (self->owner->Strike(CallKind::kQuery, self->name)) return 1;
  return self->inner->query(self->inner, code, arg);
}

int32_t FaultInjector::Open(HostFile *child, int32_t kind, ChildOpenRequest *request,
                            int32_t flags) {
  Wrapped *parent = Self(request->parent);
  FaultInjector &owner = *parent->owner;
  const std::string name(request->name, strnlen(request->name, VW_CHILD_NAME_SIZE));
  if (owner.Strike(CallKind::kOpen, name) || owner.runaway_) {
    *child = reinterpret_cast<HostFile>(uintptr_t{0x8});  // junk that must not be used
    return 1;
  }
  // The storage below finds itself through the request's parent.
  request->parent = parent->inner;
  HostFile inner = nullptr;
  const int32_t result = parent->inner->open(&inner, kind, request, flags);
  request->parent = &parent->rec;
  if (result != 0) return result;
  auto wrapped = std::make_unique<Wrapped>();
  wrapped->rec = {&Close, &Read, nullptr, &Seek, &Tell, &Query, &Open};
  wrapped->owner = &owner;
  wrapped->inner = inner;
  wrapped->name = name;
  *child = &wrapped->rec;
  owner.children_.push_back(std::move(wrapped));
  return 0;
}

}  // namespace faults
