// The one collector of the extended rendering's attachment calls: each
// VW_SO_ATTACHMENT record, the text of its entry (VW_SPAN_ATTACHMENT) and of
// the file name (VW_SPAN_FILE_NAME), an embedded message's subject
// (VW_SPAN_SUBJECT), the MIME type (VW_SPAN_MIME_TYPE) and the content id
// (VW_SPAN_CONTENT_ID) directly in it, the stream of its content location
// (a VW_PART_CONTENT_LOCATION record within it), and the notices about
// attachments.
// Every renderer keeps one, fed by its trampolines whatever the format shows:
// the session offers the entries (Session::Attachments, the browser page's
// download list), ReadAttachments' collector hands them on as
// MessageAttachments, and the message value (render/message_value.h) gives
// them to the json and eml formats.
//
// An entry begins with its record and ends with its span, with the next
// record, or with a new field (a label), whichever comes first. Its texts are
// UTF-8: surrogate pairs joined, a lone surrogate U+FFFD.
#ifndef MSGVIEW_ATTACHMENTS_ATTACHMENT_ENTRIES_H
#define MSGVIEW_ATTACHMENTS_ATTACHMENT_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../render/utf16.h"
#include "msgfilter/extended.h"
#include "msgview/viewer.h"

namespace msgview {

class AttachmentEntries {
 public:
  // Routine 102: a new entry begins; a null record only ends the last one.
  void Record(const AttachmentRecord *record);
  void SpanBegin(uint32_t kind);
  void SpanEnd(uint32_t kind);
  // Routine 104: a content location within the open entry is the entry's.
  void Part(const PartRecord &record);
  // A new field ends what the last attachment's entry held.
  void Label();
  // Routine 103: the notices about attachments are kept, the others not.
  void Notice(uint32_t kind, uint32_t index);
  // A code unit of the text (routine 1); inline, as the per-character path.
  // Whether the characters now are an entry's (and Unit would keep them).
  bool TakesUnits() const { return inEntry_; }
  void Unit(uint32_t unit) {
    if (inEntry_) Take(unit);
  }
  void Units(const uint32_t *units, std::size_t count) {
    if (!inEntry_) return;
    for (std::size_t i = 0; i < count; ++i) Take(units[i]);
  }

  // The entries so far; one still open has its texts empty until it ends.
  const std::vector<AttachmentEntry> &entries() const { return entries_; }
  // The file name, subject, MIME type and content id of entry `i`, the open
  // one's as far as they came.
  const std::string &FileName(std::size_t i) const;
  const std::string &Subject(std::size_t i) const;
  const std::string &MimeType(std::size_t i) const;
  const std::string &ContentId(std::size_t i) const;
  // The stream of entry `i`'s content location, as its record names it;
  // its path is empty when the entry has none. Its text is read from the
  // storage (body/references.h: ReadContentLocation).
  struct LocationPart {
    std::string path;
    uint32_t codePage = 0;
    bool wide = false;
  };
  const LocationPart &ContentLocation(std::size_t i) const;
  // The attachment storages the filter left out as damaged
  // (VW_NOTICE_ATTACHMENT), and after how many it stopped listing
  // (VW_NOTICE_ATTACHMENTS_CUT), or 0.
  const std::vector<uint32_t> &damaged() const { return damaged_; }
  uint32_t cutAfter() const { return cutAfter_; }

 private:
  void Take(uint32_t unit);
  // A call other than a character: a high surrogate waiting in the field is
  // lone.
  void FlushField();
  // Where the characters go now: inside the entry's span, and into the
  // field's text when directly in a file-name, subject, MIME-type or
  // content-id span.
  void Aim();
  // Hands the open entry its texts.
  void Close();
  bool IsOpen(std::size_t i) const { return open_ && i + 1 == entries_.size(); }

  // The texts an entry keeps beside its AttachmentEntry.
  struct Texts {
    std::string subject, mimeType, contentId;
    LocationPart location;
  };

  std::vector<AttachmentEntry> entries_;
  std::vector<Texts> texts_;  // beside entries_
  std::vector<uint32_t> damaged_;
  uint32_t cutAfter_ = 0;

  // The open entry.
  std::string text_;
  std::string fileName_;
  Texts openTexts_;
  Utf16Joiner textJoiner_;   // over the whole entry
  Utf16Joiner fieldJoiner_;  // over the field's span only
  std::string *field_ = nullptr;
  uint32_t depth_ = 0;  // the spans open since the record
  uint32_t outer_ = 0;  // the kinds of the first two of them
  uint32_t inner_ = 0;
  bool open_ = false;  // a record came and its entry has not ended
  bool inEntry_ = false;
};

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENTS_ATTACHMENT_ENTRIES_H
