// The corpus as the tests read it: its message files, and a message's own
// streams read with libgsf directly, which the renders are checked against.
#ifndef MSGFILTER_TESTS_SUPPORT_CORPUS_FILES_H
#define MSGFILTER_TESTS_SUPPORT_CORPUS_FILES_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corpus {

// Every *.msg file (any case) below `folder`, sorted; empty when it is absent.
std::vector<std::filesystem::path> Messages(const std::filesystem::path &folder);

class GsfMessage {
 public:
  explicit GsfMessage(const std::string &path);
  ~GsfMessage();
  GsfMessage(const GsfMessage &) = delete;
  GsfMessage &operator=(const GsfMessage &) = delete;

  bool ok() const { return root_ != nullptr; }
  // The bytes of the stream `name`, or nullopt when it is absent or cannot
  // be read whole. A name with '/' is a path from the root, one storage name
  // per component ("__attach_version1.0_#00000000/__substg1.0_3707001F"):
  // compound-file names never hold a '/'.
  std::optional<std::string> Stream(const std::string &name) const;
  // The names of the children of the storage at `path` ("" for the root),
  // in directory order; nullopt when it is absent or not a storage.
  std::optional<std::vector<std::string>> Children(const std::string &path) const;

 private:
  void *root_ = nullptr;  // GsfInfile
};

}  // namespace corpus

#endif
