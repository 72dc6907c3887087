// A stream named by its path read whole, for the host's tools that copy the
// bytes of a stream the filter named (attachments, stored parts).
#ifndef MSGVIEW_SRC_READ_STREAM_H
#define MSGVIEW_SRC_READ_STREAM_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "msgview/storage.h"

namespace msgview {

// Fills *bytes (a std::string or a std::vector of bytes) with the stream at
// `path`. False when it does not open, is larger than `limit`, or reads short
// of its size, which is as damaged as unreadable. When `damage` is given, a
// stream that is there but cannot be read whole sets it to why (a stream that
// is missing or too large leaves it alone).
template <typename Bytes>
bool ReadWholeStream(Storage &storage, std::string_view path, std::size_t limit, Bytes *bytes,
                     std::string *damage = nullptr) {
  bytes->clear();
  Error error;
  std::unique_ptr<Stream> stream = storage.OpenStreamAtPath(path, &error);
  if (stream == nullptr) {
    if (damage != nullptr && error.kind == ErrorKind::kDamaged) *damage = error.detail;
    return false;
  }
  if (stream->Size() > limit) return false;
  bytes->resize(static_cast<std::size_t>(stream->Size()));
  std::size_t done = 0;
  while (done < bytes->size()) {
    std::size_t count = 0;
    const bool read = stream->Read(bytes->data() + done, bytes->size() - done, &count);
    if (!read || count == 0) {
      if (damage != nullptr) {
        *damage = read ? "stream " + std::string(path) + " ends before its size"
                       : "cannot read stream " + std::string(path);
      }
      return false;
    }
    done += count;
  }
  return true;
}

// The stream at `path` handed to `block` in blocks of at most 64 KiB, with
// the checks and the damage of ReadWholeStream; nothing is held.
inline bool ReadStreamInBlocks(Storage &storage, std::string_view path, std::size_t limit,
                               const std::function<void(std::string_view)> &block,
                               std::string *damage = nullptr) {
  Error error;
  std::unique_ptr<Stream> stream = storage.OpenStreamAtPath(path, &error);
  if (stream == nullptr) {
    if (damage != nullptr && error.kind == ErrorKind::kDamaged) *damage = error.detail;
    return false;
  }
  if (stream->Size() > limit) return false;
  std::string buffer(64 * 1024, '\0');
  std::uint64_t left = stream->Size();
  while (left > 0) {
    std::size_t count = 0;
    const std::size_t want = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const bool read = stream->Read(buffer.data(), want, &count);
    if (!read || count == 0) {
      if (damage != nullptr) {
        *damage = read ? "stream " + std::string(path) + " ends before its size"
                       : "cannot read stream " + std::string(path);
      }
      return false;
    }
    block(std::string_view(buffer.data(), count));
    left -= count;
  }
  return true;
}

}  // namespace msgview

#endif
