// The renderers' output buffer: bytes collect here and reach the sink in
// blocks of kSize, or when the session flushes.
#ifndef MSGVIEW_RENDER_OUTPUT_BUFFER_H
#define MSGVIEW_RENDER_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstring>
#include <string_view>

#include "msgview/viewer.h"

namespace msgview {

class OutputBuffer {
 public:
  explicit OutputBuffer(OutputSink &sink) : sink_(sink) {}
  OutputBuffer(const OutputBuffer &) = delete;
  OutputBuffer &operator=(const OutputBuffer &) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() > kSize - used_) {
      Flush();
      if (bytes.size() >= kSize) return sink_.Write(bytes);
    }
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void WriteByte(char byte) {
    if (used_ == kSize) Flush();
    buffer_[used_++] = byte;
  }
  // The per-character fast path: false, writing nothing, when the buffer is
  // full (the caller's slow path flushes it).
  bool TryWriteByte(char byte) {
    if (used_ == kSize) return false;
    buffer_[used_++] = byte;
    return true;
  }
  // A few bytes (at most kSize) at once, with one check of the room.
  void WriteShort(const char *bytes, std::size_t count) {
    if (count > kSize - used_) Flush();
    for (std::size_t i = 0; i < count; ++i) buffer_[used_ + i] = bytes[i];
    used_ += count;
  }
  // The free room for a writer that fills it itself and then commits what
  // it wrote; flushes first when the buffer is full, so it is never empty.
  char *Room(std::size_t *room) {
    if (used_ == kSize) Flush();
    *room = kSize - used_;
    return buffer_ + used_;
  }
  void Commit(std::size_t count) { used_ += count; }
  // Hands what is buffered to the sink.
  void Flush() {
    if (used_ != 0) WriteOutBuffer();
  }

 private:
  static constexpr std::size_t kSize = 8192;

  // Out of line, so that the per-character paths stay small.
  void WriteOutBuffer();

  OutputSink &sink_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_OUTPUT_BUFFER_H
