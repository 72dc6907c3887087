#include "call_decoder.h"

#include <string>

namespace msgview {

void CallDecoder::Tab() {
  // Only a tab right after the header is swallowed: label, tab, tab yields one tab of text.
  if (afterLabel_) {
    afterLabel_ = false;  // the tab of the field header
    return;
  }
  Char('\t');
}

void CallDecoder::Label(uint32_t label) {
  if (mode_ == Mode::kBody) {
    // Nothing follows the body in a single pass; after a restored position
    // the header shows as text so that nothing is lost.
    if (lastBody_ != '\n') Body('\n');
    for (char c : LabelText(label) + ":") Body(static_cast<unsigned char>(c));
    return;
  }
  CloseField();
  mode_ = Mode::kField;
  afterLabel_ = true;
  FieldBegin(label);
}

void CallDecoder::Break(uint32_t kind) {
  if (kind != VW_BREAK_LINE) return;
  afterLabel_ = false;
  if (mode_ == Mode::kBody) {
    Body('\n');
  } else {
    ++pending_;
  }
}

void CallDecoder::Style(uint32_t a, uint32_t c) {
  const bool opensBody = a == VW_STYLE_USE && c == VW_DEFINITION_BODY;
  if (!opensBody || mode_ == Mode::kBody) return;
  // With three breaks waiting, this drops one, CloseField reports one as text and drops the last
  // as the field's own end.
  if (pending_ > 0) --pending_;  // the break of the body opening
  CloseField();
  mode_ = Mode::kBody;
  events_.BodyBegin();
}

void CallDecoder::SpanBegin(uint32_t kind, uint32_t value) {
  if (mode_ != Mode::kField) return;
  afterLabel_ = false;
  for (; pending_ > 0; --pending_) FieldText('\n');
  if (value_.collecting()) value_.SpanBegin(kind, value);
  events_.SpanBegin(kind, value);
}

void CallDecoder::SpanEnd(uint32_t kind) {
  if (mode_ != Mode::kField) return;
  if (value_.collecting()) value_.SpanEnd(kind);
  events_.SpanEnd(kind);
}

void CallDecoder::Attachment(const AttachmentRecord *record) {
  if (mode_ != Mode::kField || record == nullptr) return;
  if (value_.collecting()) value_.Attachment();
  events_.Attachment(*record);
}

void CallDecoder::Finish() {
  if (finished_) return;
  finished_ = true;
  if (mode_ != Mode::kBody) CloseField();
  events_.DocumentEnd(mode_ == Mode::kBody);
}

void CallDecoder::CloseField() {
  if (mode_ != Mode::kField) {
    pending_ = 0;
    return;
  }
  // All but the last waiting break belong to the value.
  for (; pending_ > 1; --pending_) FieldText('\n');
  pending_ = 0;
  if (value_.collecting()) value_.FieldEnd();
  events_.FieldEnd();
}

std::vector<int16_t> DecodingRenderer::HandledRoutines() const {
  return {VW_SO_CHAR, VW_SO_TAB, VW_SO_LABEL, VW_SO_STYLE};
}

VwRoutine DecodingRenderer::RoutineFor(int16_t number) const {
  if (number == VW_SO_CHAR) return reinterpret_cast<VwRoutine>(static_cast<SoCharFn>(OnChar));
  return Renderer::RoutineFor(number);
}

namespace {

// The first surrogate in [from, end), or end.
const uint32_t *FindSurrogate(const uint32_t *from, const uint32_t *end) {
  while (from != end && !Utf16Joiner::IsSurrogate(*from)) ++from;
  return from;
}

}  // namespace

void DecodingRenderer::TakeRun(const uint32_t *units, std::size_t count) {
  // A high surrogate left from the previous run forces the slow path even when this run holds
  // none.
  if (!surrogates_ && !joiner_.Waits()) {
    if (count != 0) decoder_.Chars(units, count);
    return;
  }
  surrogates_ = false;
  const uint32_t *from = units;
  const uint32_t *const end = units + count;
  while (from != end) {
    if (!joiner_.Waits()) {
      // For 'A', 0xD83D, 0xDE00, 'B', the letters go out as runs of one and the pair goes through
      // the joiner.
      const uint32_t *const surrogate = FindSurrogate(from, end);
      if (surrogate != from) decoder_.Chars(from, static_cast<std::size_t>(surrogate - from));
      if (surrogate == end) return;
      from = surrogate;
    }
    JoinUnit(*from++);
  }
}

void DecodingRenderer::JoinUnit(uint32_t unit) {
  joiner_.Unit(unit, [this](uint32_t code) { decoder_.Char(code); });
}

}  // namespace msgview
