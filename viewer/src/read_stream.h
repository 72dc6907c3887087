// A stream named by its path read whole, for the host's tools that copy the
// bytes of a stream the filter named (attachments, stored parts).
#ifndef MSGVIEW_SRC_READ_STREAM_H
#define MSGVIEW_SRC_READ_STREAM_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "msgview/storage.h"

namespace msgview {

// Fills *bytes (a std::string or a std::vector of bytes) with the stream at
// `path`. False when it does not open, is larger than `limit`, or reads short
// of its size, which is as damaged as unreadable.
template <typename Bytes>
bool ReadWholeStream(Storage &storage, std::string_view path, std::size_t limit, Bytes *bytes) {
  bytes->clear();
  std::unique_ptr<Stream> stream = storage.OpenStreamAtPath(path, nullptr);
  if (stream == nullptr || stream->Size() > limit) return false;
  bytes->resize(static_cast<std::size_t>(stream->Size()));
  std::size_t done = 0;
  while (done < bytes->size()) {
    std::size_t count = 0;
    if (!stream->Read(bytes->data() + done, bytes->size() - done, &count) || count == 0) {
      return false;
    }
    done += count;
  }
  return true;
}

}  // namespace msgview

#endif
