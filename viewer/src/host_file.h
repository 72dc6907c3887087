// The HostFile records that the host hands the filter: the storage of one
// message and the child streams that the filter opens through it.
#ifndef MSGVIEW_HOST_FILE_H
#define MSGVIEW_HOST_FILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgfilter/hostfile.h"
#include "msgview/storage.h"

namespace msgview {

class HostStorage;

// One record as the filter sees it: the seven routine slots first, then our
// own state. Standard layout, so a HostFile converts back to it.
struct HostFileObject {
  HostFileRec rec;
  std::uint32_t magic;
  bool isStorage;
  HostStorage *owner;
  Stream *stream;  // a child's stream (owned), null for the storage
  std::string name;
};

// The storage record of one message, and the bookkeeping of its children.
// Children still open when it is destroyed are closed then.
//
// The record routines accept only the handles of the storage that is active
// on the calling thread: its own record and its children that are still open.
// Any other pointer (a child closed before, a record of another message, a
// stray value) is refused without being followed. A closed child's record is
// given to the next child opened, so from then on its old handle names that
// open child: a live record of ours, never freed memory. The check needs no lock:
// a render's handles belong to its session, and the session makes its
// storage active around every call into the filter.
class HostStorage {
 public:
  // Makes `host` the active storage of this thread while it lives.
  class Active {
   public:
    explicit Active(HostStorage &host);
    ~Active();
    Active(const Active &) = delete;
    Active &operator=(const Active &) = delete;

   private:
    HostStorage *previous_;
  };

  explicit HostStorage(Storage &storage);
  ~HostStorage();
  HostStorage(const HostStorage &) = delete;
  HostStorage &operator=(const HostStorage &) = delete;

  HostFile file() { return &root_.rec; }
  Storage &storage() { return storage_; }

  std::size_t openChildren() const { return children_.size(); }
  std::size_t childrenOpened() const { return opened_; }
  // What went wrong first with a stream that exists ("cannot open stream X",
  // "cannot read stream X"), or "".
  const std::string &damage() const { return damage_; }

  // For the record routines.
  // The live record that `file` names, or null when it names none of ours.
  HostFileObject *Find(HostFile file);
  HostFileObject *OpenChild(const char *name);
  bool CloseChild(HostFileObject *child);
  void NoteDamage(std::string what);

 private:
  Storage &storage_;
  HostFileObject root_;
  // The open children, in the order opened: a filter keeps few open at once
  // (one, as a rule), so a search of this list is the cheapest lookup.
  std::vector<HostFileObject *> children_;
  // Records of closed children, kept for the next open: a note opens and
  // closes a dozen children, and every record would be an allocation.
  std::vector<std::unique_ptr<HostFileObject>> spare_;
  std::size_t opened_ = 0;
  std::string damage_;
};

}  // namespace msgview

#endif  // MSGVIEW_HOST_FILE_H
