/*
 * When the document ends, turns the entries gathered during rendering into the caller's
 * MessageAttachments, replacing the attachments, damaged list and cut mark there.
 */
#include "attachment_collector.h"

#include <cstring>
#include <string>

namespace msgview {
namespace {

// The bounded length keeps the read inside the array even without a terminator.
std::string PathOf(const char (&path)[VW_ATTACH_PATH_SIZE]) {
  return std::string(path, strnlen(path, VW_ATTACH_PATH_SIZE));
}

}  // namespace

void AttachmentCollector::WriteEnd() {
  const AttachmentEntries &entries = attachments();
  out_.attachments.clear();
  out_.attachments.reserve(entries.entries().size());
  for (std::size_t i = 0; i < entries.entries().size(); ++i) {
    const AttachmentRecord &record = entries.entries()[i].record;
    AttachmentInfo info;
    info.index = record.index;
    info.method = record.method;
    info.flags = record.flags;
    info.dataSize = record.dataSize;
    info.storagePath = PathOf(record.storage);
    info.dataPath = PathOf(record.data);
    // Asked through the accessor because an entry still open has its name outside its stored
    // record.
    info.fileName = entries.FileName(i);
    info.subject = entries.Subject(i);
    out_.attachments.push_back(std::move(info));
  }
  out_.damaged = entries.damaged();
  out_.cutAfter = entries.cutAfter();
}

}  // namespace msgview
