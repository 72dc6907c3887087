#include "saver.h"

#include <array>

#include "msgfilter/extended.h"
#include "printable.h"
#include "safe_name.h"

namespace msgview::cli {
namespace {

constexpr size_t kCopyChunk = 64 << 10;

// The beginning of a line about one attachment.
std::string Named(const std::string &shown) { return "attachment \"" + shown + "\": "; }

// Copies the stream at `dataPath` into `out`: true when it gave at least
// `dataSize` bytes, else false with *error saying what is missing.
bool CopyData(Storage &storage, const AttachmentInfo &attachment, OutputSink &out,
              std::string *error) {
  StorageError storageError;
  std::unique_ptr<Stream> stream = storage.OpenStreamAtPath(attachment.dataPath, &storageError);
  if (stream == nullptr) {
    *error = storageError.message.empty()
                 ? "its data stream does not open"
                 : "its data stream does not open: " + storageError.message;
    return false;
  }
  std::array<char, kCopyChunk> buffer{};
  uint64_t total = 0;
  while (true) {
    size_t count = 0;
    if (!stream->Read(buffer.data(), buffer.size(), &count)) break;
    if (count == 0) break;
    out.Write(std::string_view(buffer.data(), count));
    total += count;
  }
  if (total < attachment.dataSize) {
    *error =
        std::to_string(total) + " of " + std::to_string(attachment.dataSize) + " bytes readable";
    return false;
  }
  return true;
}

const char *NotWritten(const AttachmentInfo &attachment) {
  switch (attachment.method) {
    case VW_ATTACH_OLE:
      return "an OLE object";
    case VW_ATTACH_BY_REFERENCE:
    case VW_ATTACH_BY_REF_RESOLVE:
    case VW_ATTACH_BY_REF_ONLY:
      return "a reference to a file outside the message";
    case VW_ATTACH_NONE:
      return "no data is stored";
    default:
      return "its method is unknown";
  }
}

}  // namespace

void SaveAttachments(MessageAttachments &message, const std::string &stem, OutputFolder &folder,
                     size_t slot, const EmbeddedWriter &embedded, SaveResult *result) {
  NameSet names;
  size_t ordinal = 0;
  for (const AttachmentInfo &attachment : message.attachments) {
    ++ordinal;
    const std::string fallback = "attachment " + std::to_string(ordinal);
    const bool isMessage = attachment.method == VW_ATTACH_EMBEDDED_MESSAGE;
    const bool byValue = attachment.method == VW_ATTACH_BY_VALUE;
    const std::string shown = Printable(isMessage ? attachment.subject : attachment.fileName);
    const std::string prefix = Named(shown.empty() ? fallback : shown);
    if (!byValue && !isMessage) {
      result->notes.push_back(prefix + "not written: " + NotWritten(attachment));
      continue;
    }
    if ((attachment.flags & VW_ATTACH_HAS_DATA) == 0 || attachment.dataPath.empty()) {
      result->failures.push_back(prefix + "damaged: its data is missing");
      continue;
    }
    if (isMessage && !embedded) {
      result->notes.push_back(prefix + "not written: embedded messages are not saved yet");
      continue;
    }
    const std::string name =
        names.Claim(isMessage ? SafeFileName(attachment.subject, ".eml", fallback)
                              : SafeFileName(attachment.fileName, "", fallback));
    const std::string relative = stem + "/" + name;
    std::string reason;
    std::string writeError;
    bool written = false;
    folder.WriteFile(
        relative, slot,
        [&](OutputSink &sink) {
          return isMessage ? embedded(*message.storage, attachment, sink, &reason)
                           : CopyData(*message.storage, attachment, sink, &reason);
        },
        &written, &writeError);
    if (!writeError.empty()) {
      result->failures.push_back(prefix + "cannot write " + folder.path() + "/" + relative + ": " +
                                 writeError);
    } else if (!written) {
      result->failures.push_back(prefix + "damaged (" + reason + ")");
    } else {
      ++result->saved;
      result->written.emplace_back(relative, ordinal - 1);
    }
  }
  for (const uint32_t index : message.damaged) {
    result->failures.push_back("attachment #" + std::to_string(index) +
                               ": damaged (its storage does not open)");
  }
}

}  // namespace msgview::cli
