/*
 * Gathers attachments while the document is rendered: a record opens an entry, spans switch
 * collecting on and off, and closing converts the gathered UTF-16 to UTF-8. Until then the entry's
 * text and file name in the list stay empty.
 */
#include "attachment_entries.h"

#include "render/escape.h"
#include "render/utf16.h"

namespace msgview {
namespace {

// The joiner lives across the whole string, so a surrogate pair becomes one code point; the flush
// emits what is still held after the last unit.
std::string Utf8(const std::u16string &units) {
  std::string text;
  Utf16Joiner joiner;
  const auto emit = [&text](uint32_t code) { AppendUtf8(&text, code); };
  for (char16_t unit : units) joiner.Unit(unit, emit);
  joiner.Flush(emit);
  return text;
}

}  // namespace

void AttachmentEntries::Record(const AttachmentRecord *record) {
  if (record == nullptr) return;
  // An entry whose span never ended is finished with the text it has so far.
  if (open_) Close();
  AttachmentEntry entry;
  entry.record = *record;
  // The paths end within their room, whatever the filter left there.
  entry.record.storage[VW_ATTACH_PATH_SIZE - 1] = '\0';
  entry.record.data[VW_ATTACH_PATH_SIZE - 1] = '\0';
  entries_.push_back(std::move(entry));
  open_ = true;
}

void AttachmentEntries::SpanBegin(uint32_t kind) {
  if (!open_) return;
  if (kind == VW_SPAN_ATTACHMENT) inEntry_ = true;
  // A file-name span counts only inside the attachment span.
  if (kind == VW_SPAN_FILE_NAME && inEntry_) inFileName_ = true;
}

void AttachmentEntries::SpanEnd(uint32_t kind) {
  if (kind == VW_SPAN_FILE_NAME) inFileName_ = false;
  if (kind == VW_SPAN_ATTACHMENT && inEntry_) Close();
}

void AttachmentEntries::Take(uint32_t unit) {
  text_ += static_cast<char16_t>(unit);
  // File-name units are kept twice, since they are part of the entry's text too.
  if (inFileName_) fileName_ += static_cast<char16_t>(unit);
}

void AttachmentEntries::Close() {
  if (!entries_.empty()) {
    entries_.back().text = Utf8(text_);
    entries_.back().fileName = Utf8(fileName_);
  }
  text_.clear();
  fileName_.clear();
  open_ = inEntry_ = inFileName_ = false;
}

}  // namespace msgview
