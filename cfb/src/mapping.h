// The bytes of a file: mapped read-only where the system can (small files
// are read into memory instead), else read into memory; or bytes the caller
// owns.
#ifndef MSGFILTER_CFB_MAPPING_H
#define MSGFILTER_CFB_MAPPING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cfb::detail {

class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(const Mapping &) = delete;
  Mapping &operator=(const Mapping &) = delete;

  // Maps (or reads) the whole file. On failure returns false and sets *why.
  bool MapFile(const std::string &path, std::string *why);
  // Borrows bytes that the caller keeps alive.
  void Borrow(const void *data, std::size_t size);

  const std::uint8_t *data() const { return data_; }
  bool mapped() const { return mapped_ != nullptr; }
  // Lets the system drop the pages inside [offset, offset + length) of a
  // mapped file; they read the same when touched again.
  void Release(std::uint64_t offset, std::uint64_t length) const;
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
  void *mapped_ = nullptr;  // set when data_ is our own mapping
  std::vector<std::uint8_t> copy_;
};

}  // namespace cfb::detail

#endif  // MSGFILTER_CFB_MAPPING_H
