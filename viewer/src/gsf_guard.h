// What a compound file must keep within before libgsf opens it. libgsf reads
// the whole directory when it opens a file, recursively and with a cost that
// grows with the square of a storage's children, so a hostile directory
// (storages nested thousands deep, a sibling chain of a million entries)
// overflows its stack or stalls it for minutes. Our own reader walks the
// directory first, iteratively and bounded, and refuses such a file as
// damaged.
#ifndef MSGVIEW_GSF_GUARD_H
#define MSGVIEW_GSF_GUARD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "msgview/error.h"

namespace msgview {

struct GsfLimits {
  // Storages nested below the root: a storage this deep is refused (our
  // reader cannot list its children either). libgsf survives 10,000 and
  // overflows its stack at 100,000; a real message nests an embedded message
  // in two storages (attachment, message).
  std::uint32_t depth = 64;
  // Children of one storage: libgsf takes 0.1 to 0.16 s for 4,096 (a chain
  // or a balanced tree), 0.6 s for 8,192 and 2.7 s for 16,384; a chain of
  // 100,000 overflows its stack.
  std::size_t children = 4096;
  // Entries in the whole directory: 65,536 spread over 1,000 storages take
  // libgsf 0.12 s.
  std::size_t entries = 65536;
};

// Walks the directory of the open regular file `fd` (`size` bytes; opened
// again through /proc/self/fd, so that it is the same file libgsf gets, or
// by `path` where there is no /proc).
// False, with *error set to kDamaged
// and the bound that was passed, when storages nest limits.depth deep, a
// storage has more than limits.children children, the
// directory holds more than limits.entries entries, or a stream declares
// more bytes than the file holds; and, with our reader's detail, when a
// storage shares its children with another or a stream shares sectors
// (cfb::IsSharing), and when the streams declare more bytes in all than the
// file holds. A file our reader cannot open or list is otherwise left to
// libgsf's own verdict (true).
bool CheckFileForGsf(int fd, const std::string &path, std::uint64_t size, Error *error,
                     const GsfLimits &limits = GsfLimits());
// The same for a file read into memory (a pipe).
bool CheckBytesForGsf(const void *bytes, std::size_t size, Error *error,
                      const GsfLimits &limits = GsfLimits());

}  // namespace msgview

#endif  // MSGVIEW_GSF_GUARD_H
