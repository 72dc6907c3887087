/*
 * Builds one entry per attachment record from a flat run of calls: record, span begins and ends,
 * code units, parts, labels and notices. While an entry is open its texts gather in members of
 * their own, and Close moves them into the last elements of `entries_` and `texts_`, which grow
 * together. The span calls keep the depth and the first two kinds, from which Aim decides where
 * the next units go.
 */
#include "attachment_entries.h"

#include <cstring>
#include <utility>

#include "../render/escape.h"

namespace msgview {

void AttachmentEntries::Record(const AttachmentRecord *record) {
  // A record that comes before the last entry's span ended closes that entry, so its texts cannot
  // run into the new one.
  if (open_) Close();
  if (record == nullptr) return;
  AttachmentEntry entry;
  entry.record = *record;
  // The paths end within their room, whatever the filter left there.
  entry.record.storage[VW_ATTACH_PATH_SIZE - 1] = '\0';
  entry.record.data[VW_ATTACH_PATH_SIZE - 1] = '\0';
  entries_.push_back(std::move(entry));
  texts_.emplace_back();
  open_ = true;
}

void AttachmentEntries::SpanBegin(uint32_t kind) {
  if (!open_) return;
  // Must come before Aim changes `field_`, or a waiting high surrogate would be written to the
  // wrong field.
  FlushField();
  if (depth_ == 0) outer_ = kind;
  if (depth_ == 1) inner_ = kind;
  ++depth_;
  Aim();
}

void AttachmentEntries::SpanEnd(uint32_t /*kind*/) {
  if (!open_ || depth_ == 0) return;
  FlushField();
  --depth_;
  // Example: ATTACHMENT takes the depth to 1, FILE_NAME to 2, their ends back to 1 and 0, and the
  // entry closes. A first-level span of another kind ending at 0 leaves it open.
  if (depth_ == 0 && outer_ == VW_SPAN_ATTACHMENT) return Close();
  Aim();
}

void AttachmentEntries::Part(const PartRecord &record) {
  if (!open_ || !inEntry_ || record.kind != VW_PART_CONTENT_LOCATION) return;
  LocationPart &location = openTexts_.location;
  location.path.assign(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
  location.codePage = record.codePage;
  location.wide = (record.flags & VW_PART_WIDE) != 0;
}

void AttachmentEntries::Label() {
  if (open_) Close();
}

void AttachmentEntries::Notice(uint32_t kind, uint32_t index) {
  if (kind == VW_NOTICE_ATTACHMENT) damaged_.push_back(index);
  if (kind == VW_NOTICE_ATTACHMENTS_CUT) cutAfter_ = index;
}

const std::string &AttachmentEntries::FileName(std::size_t i) const {
  return IsOpen(i) ? fileName_ : entries_.at(i).fileName;
}

const std::string &AttachmentEntries::Subject(std::size_t i) const {
  return IsOpen(i) ? openTexts_.subject : texts_.at(i).subject;
}

const std::string &AttachmentEntries::MimeType(std::size_t i) const {
  return IsOpen(i) ? openTexts_.mimeType : texts_.at(i).mimeType;
}

const std::string &AttachmentEntries::ContentId(std::size_t i) const {
  return IsOpen(i) ? openTexts_.contentId : texts_.at(i).contentId;
}

const AttachmentEntries::LocationPart &AttachmentEntries::ContentLocation(std::size_t i) const {
  return IsOpen(i) ? openTexts_.location : texts_.at(i).location;
}

void AttachmentEntries::Take(uint32_t unit) {
  // This joiner is not flushed at span bounds, so a pair that a bound splits is still joined in
  // the whole text.
  textJoiner_.Unit(unit, [this](uint32_t code) { AppendUtf8(&text_, code); });
  if (field_ != nullptr) {
    fieldJoiner_.Unit(unit, [this](uint32_t code) { AppendUtf8(field_, code); });
  }
}

void AttachmentEntries::FlushField() {
  // Only the field's units reach its joiner, so what waits there is the
  // field's.
  if (field_ != nullptr) fieldJoiner_.Flush([this](uint32_t code) { AppendUtf8(field_, code); });
}

void AttachmentEntries::Aim() {
  inEntry_ = depth_ != 0 && outer_ == VW_SPAN_ATTACHMENT;
  field_ = nullptr;
  // Units in a deeper span go to the entry's text only. `inner_` is kept meanwhile, so the field
  // goes on once that span ends.
  if (!inEntry_ || depth_ != 2) return;
  if (inner_ == VW_SPAN_FILE_NAME) field_ = &fileName_;
  if (inner_ == VW_SPAN_SUBJECT) field_ = &openTexts_.subject;
  if (inner_ == VW_SPAN_MIME_TYPE) field_ = &openTexts_.mimeType;
  if (inner_ == VW_SPAN_CONTENT_ID) field_ = &openTexts_.contentId;
}

void AttachmentEntries::Close() {
  FlushField();
  textJoiner_.Flush([this](uint32_t code) { AppendUtf8(&text_, code); });
  AttachmentEntry &entry = entries_.back();
  entry.text = std::move(text_);
  entry.fileName = std::move(fileName_);
  texts_.back() = std::move(openTexts_);
  // A moved-from string has no promised content, so both are cleared for the next entry.
  text_.clear();
  fileName_.clear();
  openTexts_ = Texts{};
  field_ = nullptr;
  depth_ = outer_ = inner_ = 0;
  open_ = inEntry_ = false;
}

}  // namespace msgview
