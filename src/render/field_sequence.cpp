// The classic read: passes over the field states. Each field that applies is
// a header, its value's characters and a line break; the body comes last. A
// pass ends with a closing break, and before the next field once the host has
// answered a line break with a nonzero value.
#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "../layout.h"
#include "field_table.h"
#include "render.h"
#include "text/text_output.h"

namespace msgfilter {

namespace {

// A child's name: a name slot's text and 8 hexadecimal digits.
constexpr uint32_t kNameRoom = VW_NAME_SLOT_SIZE + 8;

// The type of a child's property tag ends its name.
constexpr uint32_t kNameTypeAt = layout::kSubstgTypeAt;
constexpr uint32_t kNameTypeEnd = layout::kSubstgNameLength;

bool NameHasType(const char *name, const char (&type)[5]) {
  for (uint32_t k = 0; k < kNameTypeEnd; ++k) {
    if (name[k] == '\0') return false;
  }
  const char *t = name + kNameTypeAt;
  return t[0] == type[0] && t[1] == type[1] && t[2] == type[2] && t[3] == type[3];
}

// Whether the child named `name` holds UTF-16LE text: only in a wide
// document, and only for the wide string types.
bool IsWideChild(const FilterProc *proc, const char *name) {
  return proc->stringWidth == VW_WIDTH_WIDE &&
         (NameHasType(name, "001F") || NameHasType(name, "101F"));
}

void EmitLiteral(FilterProc *proc, const FieldRow &row, uint16_t &stop) {
  if (row.label != 0) EmitFieldHeader(proc, row.label);
  for (const char *c = FieldLiteral(row.source, proc); *c != '\0'; ++c) {
    SoChar(proc, static_cast<uint8_t>(*c));
  }
  if (row.breakAfter) stop = SoBreak(proc, VW_BREAK_LINE);
  ++proc->position.fieldState;
}

// A wide document holds the fields' 8-bit strings as wide ones: the type
// 001E of a fixed name or tag becomes 001F.
void WidenName(const FilterProc *proc, char *name) {
  if (proc->stringWidth == VW_WIDTH_WIDE && NameHasType(name, "001E")) name[kNameTypeEnd - 1] = 'F';
}

// Names the state's child in `name`; returns its label (0 for none).
uint32_t NameChild(FilterProc *proc, const FieldRow &row, char *name) {
  ReadPosition &pos = proc->position;
  uint32_t label = row.label;
  if (row.contactLabel != 0 && proc->messageKind == VW_KIND_CONTACT) label = row.contactLabel;
  switch (row.source) {
    case Source::kNamedChild:
      CopyNameSlot(name, row.name, kNameRoom);
      WidenName(proc, name);
      break;
    case Source::kTagChild:
      MakeSubstgName(row.tag, name);
      WidenName(proc, name);
      break;
    case Source::kDetailChild:
      CopyNameSlot(name, proc->detailStreamName, VW_NAME_SLOT_SIZE);
      break;
    case Source::kListValue: {
      const uint32_t length = CopyNameSlot(name, proc->listValuePrefix, VW_NAME_SLOT_SIZE);
      AppendHex(pos.valueIndex, name + length, 8);
      if (pos.valueIndex > 0) label = 0;  // only the first value has a header
      ++pos.valueIndex;                   // counted whether or not it opens
      break;
    }
    default:
      name[0] = '\0';
      break;
  }
  return label;
}

void EmitChildField(HostFile file, FilterProc *proc, const FieldRow &row, uint16_t &stop) {
  ReadPosition &pos = proc->position;
  const uint32_t state = pos.fieldState;
  char name[kNameRoom];
  const uint32_t label = NameChild(proc, row, name);

  if (!OpenChild(proc, file, name)) {
    pos.childOpen = 0;
    pos.child = nullptr;
    pos.childSize = 0;
    pos.bufBase = 0;
    pos.bufIndex = 0;
    pos.bufFill = 0;
    ++pos.fieldState;
    return;
  }

  // Sizes count characters: a wide child needs more than one code unit.
  const bool wide = IsWideChild(proc, name);
  const uint32_t oneChar = wide ? 2 : 1;

  uint16_t count = 0;
  FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
  pos.bufFill = count;
  pos.bufBase = 0;
  pos.bufIndex = 0;
  if (state == kFieldFlag && pos.childSize > oneChar) pos.flagged = 1;

  // A child of no character or one gets neither a header nor the body opening.
  if (pos.childSize > oneChar) {
    if (label != 0) {
      EmitFieldHeader(proc, label);
    } else if (state == kFieldBody) {
      stop = SoBreak(proc, VW_BREAK_LINE);
      SoStyle(proc, VW_STYLE_USE, 0, VW_DEFINITION_BODY, 0);
    }
  }

  if (wide) {
    text::EmitUtf16LeText(proc, stop);
  } else {
    text::EmitByteText(proc, stop);
  }

  CloseChild(proc);
  if (state == kFieldList && pos.valueIndex != proc->valueCount) {
    SoChar(proc, ',');
    SoChar(proc, ' ');
    return;  // the next value is opened when the state is taken up again
  }
  ++pos.fieldState;
  if (row.breakAfter && pos.childSize > oneChar) stop = SoBreak(proc, VW_BREAK_LINE);
}

void TakeUpState(HostFile file, FilterProc *proc, uint16_t &stop) {
  const FieldRow &row = kFieldTable[proc->position.fieldState];
  if (!FieldApplies(row, proc) || row.source == Source::kNothing) {
    ++proc->position.fieldState;
    return;
  }
  switch (row.source) {
    case Source::kImportanceText:
    case Source::kSensitivityText:
    case Source::kFlagText:
      EmitLiteral(proc, row, stop);
      return;
    default:
      EmitChildField(file, proc, row, stop);
      return;
  }
}

}  // namespace

void EmitFieldHeader(FilterProc *proc, uint32_t label) {
  SoStyle(proc, VW_STYLE_USE, 0, VW_DEFINITION_HEADER, 0);
  SoStyle(proc, VW_STYLE_USE, 0, VW_DEFINITION_LABEL, 0);
  SoLabel(proc, label);
  SoTab(proc);
  SoStyle(proc, VW_STYLE_USE, 0, VW_DEFINITION_VALUE, 0);
}

uint16_t ReadPass(HostFile file, FilterProc *proc) {
  uint16_t stop = 0;
  // A state above the last, which only a damaged position can hold, counts
  // as finished rather than being stepped through.
  while (proc->position.fieldState < kFieldFinished && stop == 0) TakeUpState(file, proc, stop);
  return SoBreak(proc, VW_BREAK_PASS);
}

}  // namespace msgfilter
