// The attachments of an extended document as the filter announces them: each
// VW_SO_ATTACHMENT record, with the text of its entry (VW_SPAN_ATTACHMENT)
// and of the file name in it (VW_SPAN_FILE_NAME), whatever the format shows
// of them. A host offers the attachments from here (the browser page's
// download list) without looking at the message itself.
#ifndef MSGVIEW_ATTACHMENT_ENTRIES_H
#define MSGVIEW_ATTACHMENT_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msgfilter/extended.h"
#include "msgview/viewer.h"

namespace msgview {

class AttachmentEntries {
 public:
  // Routine 102: a new entry begins.
  void Record(const AttachmentRecord *record);
  void SpanBegin(uint32_t kind);
  void SpanEnd(uint32_t kind);
  // A code unit of the text (routine 1); inline, as the per-character path.
  void Unit(uint32_t unit) {
    if (inEntry_) Take(unit);
  }
  void Units(const uint32_t *units, std::size_t count) {
    if (!inEntry_) return;
    for (std::size_t i = 0; i < count; ++i) Take(units[i]);
  }

  const std::vector<AttachmentEntry> &entries() const { return entries_; }

 private:
  void Take(uint32_t unit);
  // Turns the current entry's UTF-16 units into its UTF-8 texts.
  void Close();

  std::vector<AttachmentEntry> entries_;
  std::u16string text_;
  std::u16string fileName_;
  bool open_ = false;  // a record came and its entry has not closed
  bool inEntry_ = false;
  bool inFileName_ = false;
};

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENT_ENTRIES_H
