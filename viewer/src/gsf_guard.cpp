// The walk of a directory before libgsf reads it (gsf_guard.h).
#include "gsf_guard.h"

#include <cfb/reader.h>

#include <utility>
#include <vector>

namespace msgview {
namespace {

Error Damaged(std::string detail) { return Error{ErrorKind::kDamaged, std::move(detail)}; }

bool Walk(const cfb::Result<cfb::Reader> &reader, std::uint64_t fileSize, Error *error,
          const GsfLimits &limits) {
  if (!reader.ok()) return true;

  // Depth first with an explicit stack: the storages still to list.
  std::vector<cfb::Child> pending{reader->Root()};
  std::size_t entries = 0;
  std::uint64_t streamBytes = 0;
  while (!pending.empty()) {
    const cfb::Child storage = std::move(pending.back());
    pending.pop_back();
    cfb::Result<std::vector<cfb::Child>> children = reader->ListChildren(storage);
    if (!children.ok()) {
      // A storage that shares its children with another is refused: libgsf
      // would give them once for each. Other damage is libgsf's verdict.
      if (cfb::IsSharing(children.error())) {
        *error = Damaged(children.error().detail);
        return false;
      }
      continue;
    }
    if (children->size() > limits.children) {
      *error = Damaged("a storage holds " + std::to_string(children->size()) +
                       " entries, more than " + std::to_string(limits.children));
      return false;
    }
    entries += children->size();
    if (entries > limits.entries) {
      *error = Damaged("more than " + std::to_string(limits.entries) + " directory entries");
      return false;
    }
    for (cfb::Child &child : *children) {
      if (child.type == cfb::EntryType::kStorage) {
        if (child.depth >= limits.depth) {
          *error = Damaged("storages nest " + std::to_string(limits.depth) + " deep");
          return false;
        }
        pending.push_back(std::move(child));
      } else if (child.size > fileSize) {
        *error = Damaged("stream " + child.name + " declares " + std::to_string(child.size) +
                         " bytes, more than the file holds");
        return false;
      } else {
        // Streams that share sectors, refused as our reader refuses them;
        // and in all, no more bytes than the file holds, which a sound file
        // keeps whatever libgsf makes of a chain that ends early.
        cfb::Result<cfb::Stream> stream = reader->OpenStream(child);
        if (!stream.ok() && cfb::IsSharing(stream.error())) {
          *error = Damaged(stream.error().detail);
          return false;
        }
        streamBytes += child.size;
        if (streamBytes > fileSize) {
          *error = Damaged("the streams declare " + std::to_string(streamBytes) +
                           " bytes or more, more than the file holds");
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool CheckFileForGsf(int fd, const std::string &path, std::uint64_t size, Error *error,
                     const GsfLimits &limits) {
  // Opening the descriptor's /proc entry gives the reader a file offset of its own, so its reads
  // do not move the caller's.
  cfb::Result<cfb::Reader> reader = cfb::Reader::Open("/proc/self/fd/" + std::to_string(fd));
  // Without /proc, by its name.
  if (reader.status() == cfb::Status::kIoError) reader = cfb::Reader::Open(path);
  return Walk(reader, size, error, limits);
}

bool CheckBytesForGsf(const void *bytes, std::size_t size, Error *error, const GsfLimits &limits) {
  return Walk(cfb::Reader::OpenMemory(bytes, size), size, error, limits);
}

}  // namespace msgview
