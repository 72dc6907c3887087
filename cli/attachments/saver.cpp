/*
 * Turns one message's attachment list into files, in list order, and sorts each entry into the
 * saved count, the failures or the notes. An entry is judged by its method and its data first;
 * only one that is about to be written claims a name. Its bytes then pass through a callback
 * handed to the output folder, which fills the sink from the data stream or through the embedded
 * writer. The callback's reason ends up in the failure line, and one failed attachment does not
 * stop the next.
 */
#include "saver.h"

#include <array>

#include "cli_error.h"
#include "printable.h"
#include "safe_name.h"
#include "type_names.h"

namespace msgview::cli {
namespace {

// The buffer of this size, 65536 bytes, is a local array in CopyData, so a larger value costs
// stack.
constexpr size_t kCopyChunk = 64 << 10;

// An attachment as its lines name it.
std::string Quoted(const std::string &shown) { return "\"" + shown + "\": "; }

Error Failure(const std::string &quoted, const std::string &what) {
  return CliError(CliErrorKind::kAttachment, quoted + what);
}

// Copies the stream at `dataPath` into `out`: true when it gave at least
// `dataSize` bytes, else false with *error saying what is missing.
bool CopyData(Storage &storage, const AttachmentInfo &attachment, OutputSink &out,
              std::string *error) {
  Error openError;
  std::unique_ptr<Stream> stream = storage.OpenStreamAtPath(attachment.dataPath, &openError);
  if (stream == nullptr) {
    *error = openError.failed() ? "its data stream does not open: " + Describe(openError)
                                : "its data stream does not open";
    return false;
  }
  std::array<char, kCopyChunk> buffer{};
  uint64_t total = 0;
  while (true) {
    size_t count = 0;
    // A failed read and the end of the stream both just end the loop; the byte total below decides
    // whether enough arrived.
    if (!stream->Read(buffer.data(), buffer.size(), &count)) break;
    if (count == 0) break;
    out.Write(std::string_view(buffer.data(), count));
    total += count;
  }
  // Only a shortfall fails. With a dataSize of 100, a stream of 120 bytes is written whole and
  // accepted, while one of 80 gives "80 of 100 bytes readable".
  if (total < attachment.dataSize) {
    *error =
        std::to_string(total) + " of " + std::to_string(attachment.dataSize) + " bytes readable";
    return false;
  }
  return true;
}

bool EndsWithMsg(const std::string &name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char &c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".msg";
}

// What an embedded message's file is named by: its subject, else the
// attachment's file name (or display name) without a .msg extension, the
// first of them that keeps a character once made safe; "" when neither does.
std::string EmbeddedStem(const AttachmentInfo &attachment) {
  // SafeFileName serves as a test here: with no extension and no fallback, a subject such as "..."
  // comes back empty. The subject itself is returned unchanged, so the caller still has to make it
  // safe.
  if (!SafeFileName(attachment.subject, "", "").empty()) return attachment.subject;
  std::string name = attachment.fileName;
  // "report.msg" becomes "report", so the file is "report.eml" and not "report.msg.eml".
  if (EndsWithMsg(name)) name.resize(name.size() - 4);
  return SafeFileName(name, "", "").empty() ? std::string() : name;
}

const char *NotWritten(const AttachmentInfo &attachment) {
  switch (attachment.method) {
    case AttachMethod::kOle:
      return "an OLE object";
    case AttachMethod::kByReference:
      return "a reference to a file outside the message";
    case AttachMethod::kNone:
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
    // Counts skipped and failed entries too, so "attachment 3" is the third in the list whatever
    // became of the first two.
    ++ordinal;
    const std::string fallback = NamelessFileName(attachment.mimeType, ordinal);
    const bool isMessage = attachment.method == AttachMethod::kEmbeddedMessage;
    const bool byValue = attachment.method == AttachMethod::kByValue;
    // The lines name an attachment by its stored name made printable, not by the file name claimed
    // later: two files "a.txt" are both reported as "a.txt".
    const std::string shown = Printable(isMessage ? EmbeddedStem(attachment) : attachment.fileName);
    const std::string quoted = Quoted(shown.empty() ? fallback : shown);
    if (!byValue && !isMessage) {
      result->notes.push_back("attachment " + quoted + "not written: " + NotWritten(attachment));
      continue;
    }
    // Comes after the method check, so an OLE object without data is a note and not a failure.
    if ((attachment.flags & kAttachHasData) == 0 || attachment.dataPath.empty()) {
      result->failures.push_back(Failure(quoted, "damaged: its data is missing"));
      continue;
    }
    if (isMessage && !embedded) {
      result->notes.push_back("attachment " + quoted +
                              "not written: embedded messages are not saved yet");
      continue;
    }
    // An embedded message without a name is "message.eml" (then "message (2).eml").
    const std::string name =
        names.Claim(isMessage ? SafeFileName(EmbeddedStem(attachment), ".eml", "message")
                              : SafeFileName(attachment.fileName, "", fallback));
    std::string relative = stem;
    relative += '/';
    relative += name;
    std::string reason;
    Error writeError;
    bool written = false;
    folder.WriteFile(
        relative, slot,
        [&](OutputSink &sink) {
          return isMessage ? embedded(*message.storage, attachment, sink, &reason)
                           : CopyData(*message.storage, attachment, sink, &reason);
        },
        &written, &writeError);
    // A write error goes first, because reason speaks only for the callback, which sets it when
    // the data could not be read or rendered.
    if (writeError.failed()) {
      result->failures.push_back(Failure(quoted, Describe(writeError)));
    } else if (!written) {
      result->failures.push_back(Failure(quoted, "damaged (" + reason + ")"));
    } else {
      ++result->saved;
      result->written.emplace_back(relative, ordinal - 1);
    }
  }
  // These join the failures after those of the loop, wherever the attachments stood in the
  // message.
  for (const uint32_t index : message.damaged) {
    result->failures.push_back(
        CliError(CliErrorKind::kAttachment,
                 "#" + std::to_string(index) + ": damaged (its storage does not open)"));
  }
}

}  // namespace msgview::cli
