// A message's own streams, read with libgsf directly: what the renders of
// the corpus are checked against.
#ifndef MSGFILTER_TESTS_WIDE_GSF_STREAMS_H
#define MSGFILTER_TESTS_WIDE_GSF_STREAMS_H

#include <optional>
#include <string>

namespace widetest {

class GsfMessage {
 public:
  explicit GsfMessage(const std::string &path);
  ~GsfMessage();
  GsfMessage(const GsfMessage &) = delete;
  GsfMessage &operator=(const GsfMessage &) = delete;

  bool ok() const { return root_ != nullptr; }
  // The bytes of the top-level stream `name`, or nullopt when it is absent or
  // cannot be read whole.
  std::optional<std::string> Stream(const std::string &name) const;

 private:
  void *root_ = nullptr;  // GsfInfile
};

}  // namespace widetest

#endif
