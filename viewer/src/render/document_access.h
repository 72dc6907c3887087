// What a format may read of its document beside the filter's calls: the
// streams the filter named by path (AttachmentRecord.data, PartRecord.path),
// and the embedded messages, rendered in the same format. The session gives
// it to the renderer; the filter stays the one place that knows where a
// message keeps what, the host copies only what it was told.
#ifndef MSGVIEW_RENDER_DOCUMENT_ACCESS_H
#define MSGVIEW_RENDER_DOCUMENT_ACCESS_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace msgview {

class DocumentAccess {
 public:
  virtual ~DocumentAccess() = default;
  // The bytes of the stream at `path` ('/'-separated, from the document
  // storage); nullopt when it does not open, cannot be read whole or holds
  // more than `limit` bytes. A stream that is there but cannot be read whole
  // is damage (Damaged).
  virtual std::optional<std::string> ReadStream(std::string_view path, std::size_t limit) = 0;
  // The same bytes handed to `chunk` a block at a time, none of them held;
  // false when ReadStream would give nullopt (after some blocks, when the
  // stream reads short). Read again, a stream gives the same blocks.
  virtual bool ReadStreamChunks(std::string_view path, std::size_t limit,
                                const std::function<void(std::string_view)> &chunk) {
    std::optional<std::string> bytes = ReadStream(path, limit);
    if (bytes) chunk(*bytes);
    return bytes.has_value();
  }
  // The same for a format that shows what it cannot read as such (the
  // property dump's null): a stream that cannot be read whole is a warning,
  // not damage.
  virtual std::optional<std::string> ReadValue(std::string_view path, std::size_t limit) = 0;
  // The embedded message whose storage is at `path`, rendered by the same
  // filter in the document's format, at most `limit` bytes; nullopt when it
  // cannot be (it does not open, it nests too deep, it is larger), with a
  // warning given, or when it is damaged (Damaged).
  virtual std::optional<std::string> RenderEmbedded(std::string_view path, std::size_t limit) = 0;
  // The same for a format whose embedded messages say their damage
  // themselves, as json's objects do: it is no damage of this document.
  virtual std::optional<std::string> RenderEmbeddedApart(std::string_view path,
                                                         std::size_t limit) = 0;
  // Whether a stream or an embedded message read so far was damaged: the
  // document cannot be written whole, and its render fails.
  virtual bool Damaged() const = 0;
  // A line for standard error about this document ("left out ...").
  virtual void Warn(std::string text) = 0;
  // The bytes the document may gather from its streams and embedded
  // messages in all.
  virtual std::size_t SizeLimit() const = 0;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_DOCUMENT_ACCESS_H
