// Paths of children in the document, built without allocation: up to two
// storage components (a recipient's or an attachment's storage, an embedded
// message's below it) and a stream name, joined by '/'.
#ifndef MSGFILTER_SRC_EXTENDED_PATH_H
#define MSGFILTER_SRC_EXTENDED_PATH_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// Room for a child's path: a storage path and a stream name.
inline constexpr uint32_t kPathRoom = VW_CHILD_NAME_SIZE;

// A path in the document; the empty path is the message's own storage.
// `Under` appends "component/".
class Path {
 public:
  Path() { text_[0] = '\0'; }
  // "<this>__attach_version1.0_#XXXXXXXX/", "<this>__recip_version1.0_#XXXXXXXX/"
  Path &Under(const char *prefix, uint32_t index);
  // "<this>__substg1.0_3701000D/"
  Path &UnderTag(uint32_t tag);
  // The text of "<this><name>" in `out` (kPathRoom bytes).
  void With(const char *name, char *out) const;
  // The text of "<this>__substg1.0_TTTTTTTT" in `out`.
  void WithTag(uint32_t tag, char *out) const;
  const char *text() const { return text_; }
  uint32_t length() const { return length_; }

 private:
  void Append(const char *text);
  char text_[kPathRoom];
  uint32_t length_ = 0;
};

}  // namespace msgfilter::extended

#endif
