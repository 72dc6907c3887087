/*
 * Turns the host core's callbacks into data a test can check: a call record becomes a HostEvent in
 * events_, and a breach is kept in violations_ and also fails the test unless breaches are
 * expected. The builders fill the same fields as OnCall, so a test can compare a whole log with
 * ==, and the stream operator prints events in gtest's failure messages.
 */
#include "mem_storage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testhost {

namespace {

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
      // The reported count is shown only when it is not the true one: 10 bytes delivered but 16
      // reported prints "delivered 10, reported 16".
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
  // The reported count is set to `delivered` too, so this event equals only a successful read that
  // reported its count truthfully.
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

// The callbacks get `this` as their context, so the object must stay at one address; the header
// deletes copying.
MemStorage::MemStorage() : core_(hostcore::Hooks{this, &OnBreach, &OnCall, nullptr}) {}

MemStorage::~MemStorage() = default;

void MemStorage::OnBreach(void *context, const std::string &what) {
  auto &self = *static_cast<MemStorage *>(context);
  self.violations_.push_back(what);
  if (!self.expectBreaches_) ADD_FAILURE() << "host contract broken: " << what;
}

void MemStorage::OnCall(void *context, const hostcore::CallRecord &r) {
  // The name is copied into its own string, so the log does not depend on the record after the
  // callback returns.
  static_cast<MemStorage *>(context)->events_.push_back(
      {r.kind, std::string(r.name), r.a, r.b, r.result, r.delivered});
}

}  // namespace testhost
