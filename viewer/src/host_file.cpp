#include "host_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace msgview {
namespace {

static_assert(std::is_standard_layout_v<HostFileObject>);
static_assert(offsetof(HostFileObject, rec) == 0);

constexpr std::uint32_t kMagic = 0x4D534756;  // "MSGV"
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;

// The storage whose handles the record routines accept on this thread.
thread_local HostStorage *tActive = nullptr;

HostFileObject *FromHandle(HostFile file) {
  if (file == nullptr || tActive == nullptr) return nullptr;
  HostFileObject *object = tActive->Find(file);
  return object != nullptr && object->magic == kMagic ? object : nullptr;
}

HostFileObject *ChildFromHandle(HostFile file) {
  HostFileObject *object = FromHandle(file);
  return object != nullptr && !object->isStorage && object->stream != nullptr ? object : nullptr;
}

int32_t Close(HostFile file) {
  HostFileObject *child = ChildFromHandle(file);
  if (child == nullptr) return kFailed;
  return child->owner->CloseChild(child) ? kOk : kFailed;
}

int32_t Read(HostFile file, void *buffer, uint32_t size, uint32_t *count) {
  if (count != nullptr) *count = 0;
  HostFileObject *child = ChildFromHandle(file);
  if (child == nullptr || count == nullptr || (buffer == nullptr && size != 0)) return kFailed;
  // The request is filled as far as the stream goes: a storage may deliver
  // less at a time, and a short block can end what the filter reads of a
  // stream (its class). A stream that stops before its size is as damaged as
  // one that cannot be read: the text after that point is lost.
  Stream &stream = *child->stream;
  std::size_t got = 0;
  while (got < size) {
    std::size_t more = 0;
    if (!stream.Read(static_cast<unsigned char *>(buffer) + got, size - got, &more)) {
      child->owner->NoteDamage("cannot read stream " + child->name);
      return kFailed;
    }
    if (more == 0) break;
    got += more;
  }
  if (got < size && stream.Tell() < stream.Size()) {
    child->owner->NoteDamage("stream " + child->name + " ends before its size");
  }
  *count = static_cast<uint32_t>(got);
  return kOk;
}

void Unused() {}

int32_t Seek(HostFile file, int32_t mode, uint32_t offset) {
  HostFileObject *child = ChildFromHandle(file);
  if (child == nullptr) return kFailed;
  Stream &stream = *child->stream;
  // The offset is a signed distance for the relative modes, as lseek takes it.
  const auto distance = static_cast<std::int64_t>(static_cast<std::int32_t>(offset));
  std::int64_t target = 0;
  switch (mode) {
    case VW_SEEK_SET:
      target = offset;
      break;
    case 1:
      target = static_cast<std::int64_t>(stream.Tell()) + distance;
      break;
    case VW_SEEK_END:
      target = static_cast<std::int64_t>(stream.Size()) + distance;
      break;
    default:
      return kFailed;
  }
  if (target < 0) return kFailed;
  return stream.Seek(static_cast<std::uint64_t>(target)) ? kOk : kFailed;
}

int32_t Tell(HostFile file, uint32_t *position) {
  HostFileObject *child = ChildFromHandle(file);
  if (child == nullptr || position == nullptr) return kFailed;
  const std::uint64_t at = child->stream->Tell();
  // The interface has 32 bits; a position beyond them cannot be told.
  if (at > UINT32_MAX) return kFailed;
  *position = static_cast<uint32_t>(at);
  return kOk;
}

int32_t Query(HostFile file, int32_t code, int32_t /*arg*/) {
  HostFileObject *storage = FromHandle(file);
  if (storage == nullptr || !storage->isStorage) return kFailed;
  // The storage was opened as a readable compound file, or it would not exist.
  return code == VW_QUERY_CODE_ACCEPT ? kOk : kFailed;
}

int32_t Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t /*flags*/) {
  if (child == nullptr) return kFailed;
  *child = nullptr;
  if (request == nullptr || kind != VW_OPEN_KIND_CHILD) return kFailed;
  HostFileObject *parent = FromHandle(request->parent);
  if (parent == nullptr || !parent->isStorage) return kFailed;
  // The name must end within its 256 bytes.
  if (std::memchr(request->name, '\0', sizeof request->name) == nullptr) return kFailed;
  HostFileObject *opened = parent->owner->OpenChild(request->name);
  if (opened == nullptr) return kFailed;
  *child = &opened->rec;
  return kOk;
}

HostFileRec Routines() {
  HostFileRec rec{};
  rec.close = Close;
  rec.read = Read;
  rec.unused = Unused;
  rec.seek = Seek;
  rec.tell = Tell;
  rec.query = Query;
  rec.open = Open;
  return rec;
}

}  // namespace

HostStorage::HostStorage(Storage &storage) : storage_(storage) {
  root_.rec = Routines();
  root_.magic = kMagic;
  root_.isStorage = true;
  root_.owner = this;
  root_.stream = nullptr;
}

HostStorage::~HostStorage() {
  if (tActive == this) tActive = nullptr;
  for (HostFileObject *child : children_) {
    child->magic = 0;
    delete child->stream;
    delete child;
  }
  root_.magic = 0;
  for (const std::unique_ptr<HostFileObject> &spare : spare_) spare->magic = 0;
}

HostStorage::Active::Active(HostStorage &host) : previous_(tActive) { tActive = &host; }

HostStorage::Active::~Active() { tActive = previous_; }

HostFileObject *HostStorage::Find(HostFile file) {
  if (file == &root_.rec) return &root_;
  // Looked up by address only: nothing is read through a pointer that is not
  // one of our open children.
  auto *object = reinterpret_cast<HostFileObject *>(file);
  return std::find(children_.begin(), children_.end(), object) != children_.end() ? object
                                                                                  : nullptr;
}

HostFileObject *HostStorage::OpenChild(const char *name) {
  Error error;
  // A name with '/' is a path to a stream below the top level (a classic
  // filter names top-level streams only: compound-file names hold no '/').
  std::unique_ptr<Stream> stream = std::strchr(name, '/') != nullptr
                                       ? storage_.OpenStreamAtPath(name, &error)
                                       : storage_.OpenStream(name, &error);
  if (stream == nullptr) {
    if (error.kind == ErrorKind::kDamaged) NoteDamage(error.detail);
    return nullptr;
  }
  children_.reserve(children_.size() + 1);
  if (spare_.empty()) {
    spare_.push_back(
        std::make_unique<HostFileObject>(HostFileObject{Routines(), 0, false, this, nullptr, {}}));
  }
  spare_.back()->name.assign(name);
  HostFileObject *child = spare_.back().release();
  spare_.pop_back();
  child->magic = kMagic;
  child->stream = stream.release();
  children_.push_back(child);
  ++opened_;
  return child;
}

bool HostStorage::CloseChild(HostFileObject *child) {
  const auto found = std::find(children_.begin(), children_.end(), child);
  if (found == children_.end()) return false;
  spare_.reserve(spare_.size() + 1);
  children_.erase(found);
  child->magic = 0;
  delete child->stream;
  child->stream = nullptr;
  spare_.emplace_back(child);
  return true;
}

void HostStorage::NoteDamage(std::string what) {
  if (damage_.empty()) damage_ = std::move(what);
}

}  // namespace msgview
