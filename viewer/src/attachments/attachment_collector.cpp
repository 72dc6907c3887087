#include "attachment_collector.h"

#include <cstring>

namespace msgview {
namespace {

std::string PathOf(const char (&path)[VW_ATTACH_PATH_SIZE]) {
  return std::string(path, strnlen(path, VW_ATTACH_PATH_SIZE));
}

}  // namespace

std::string *AttachmentCollector::Target() {
  // Only a span directly inside the entry's own span: the file name, or an
  // embedded message's subject (not its sender's name).
  if (!inEntry_ || out_.attachments.empty() || spans_.size() != 2 ||
      spans_[0] != VW_SPAN_ATTACHMENT)
    return nullptr;
  AttachmentInfo &attachment = out_.attachments.back();
  if (spans_[1] == VW_SPAN_FILE_NAME) return &attachment.fileName;
  if (spans_[1] == VW_SPAN_SUBJECT) return &attachment.subject;
  return nullptr;
}

void AttachmentCollector::Emit(uint32_t code) {
  if (std::string *target = Target()) AppendUtf8(target, code);
}

void AttachmentCollector::Char(uint32_t unit) {
  joiner_.Unit(unit, [this](uint32_t code) { Emit(code); });
}

void AttachmentCollector::SpanBegin(uint32_t kind, uint32_t /*value*/) {
  joiner_.Flush([this](uint32_t code) { Emit(code); });
  spans_.push_back(kind);
}

void AttachmentCollector::SpanEnd(uint32_t /*kind*/, uint32_t /*zero*/) {
  joiner_.Flush([this](uint32_t code) { Emit(code); });
  if (!spans_.empty()) spans_.pop_back();
}

void AttachmentCollector::Attachment(const AttachmentRecord *record) {
  joiner_.Flush([this](uint32_t code) { Emit(code); });
  spans_.clear();
  inEntry_ = record != nullptr;
  if (record == nullptr) return;
  AttachmentInfo info;
  info.index = record->index;
  info.method = record->method;
  info.flags = record->flags;
  info.dataSize = record->dataSize;
  info.storagePath = PathOf(record->storage);
  info.dataPath = PathOf(record->data);
  out_.attachments.push_back(std::move(info));
}

void AttachmentCollector::Notice(uint32_t kind, uint32_t index) {
  if (kind == VW_NOTICE_ATTACHMENT) out_.damaged.push_back(index);
  if (kind == VW_NOTICE_ATTACHMENTS_CUT) out_.cutAfter = index;
}

void AttachmentCollector::Label(uint32_t /*label*/) {
  joiner_.Flush([this](uint32_t code) { Emit(code); });
  inEntry_ = false;
  spans_.clear();
}

}  // namespace msgview
