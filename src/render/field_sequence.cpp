// VwStreamRead: passes over the field states. Each field that applies is a
// header, its value's characters and a line break; the body comes last. A
// pass ends with a closing break, and before the next field once the host has
// answered a line break with a nonzero value.
#include <msgfilter/entry.h>

#include "../extended/extended.h"
#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "field_table.h"
#include "render.h"

namespace msgfilter {

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7F;

// A child's name: a name slot's text and 8 hexadecimal digits.
constexpr uint32_t kNameRoom = VW_NAME_SLOT_SIZE + 8;

// Emits the open child's text from the block in the buffer to the end of the
// child. Breaks replace `stop` but do not end the loop: a child opened is
// emitted whole.
//
// Each call takes its routine and the user words from the instance. Taking
// them once per block would keep "the routine in the slot at the moment of
// each call" too: slots and user words change only through VwSetSoRtn,
// VwLocalUp and VwSetUser, calls on one instance must not overlap, and an
// output routine storing into this instance from inside the loop would be
// such an overlapping call. It saves three loads per character, but measured
// 2 to 3 % slower with GCC 12 -O2 (the locals take callee-saved registers
// and stack slots), in this loop and in the wide one.
void EmitChildText(FilterProc *proc, uint16_t &stop) {
  ReadPosition &pos = proc->position;
  const uint8_t *const buffer = proc->buffer;
  while (pos.bufFill != 0) {
    const uint32_t fill = pos.bufFill;
    uint32_t i = pos.bufIndex;
    while (i < fill) {
      const uint8_t b = buffer[i];
      if (b >= kFirstPrintable && b <= kLastPrintable) {
        SoChar(proc, b);
        ++i;
      } else if (b == kCR) {
        // The byte after a CR is consumed unseen when it is in this block;
        // past the block's end the next block starts at its first byte.
        stop = SoBreak(proc, VW_BREAK_LINE);
        i += 2;
      } else {
        if (b == kTab) SoTab(proc);
        ++i;
      }
    }
    pos.bufBase += fill;
    pos.bufIndex = 0;
    uint16_t count = 0;
    FileRead(pos.child, proc->buffer, VW_BUFFER_SIZE, &count);
    pos.bufFill = count;
  }
}

// The wide form of EmitChildText: the same rules over UTF-16LE code units,
// low byte first. A block of odd length keeps its last byte: it moves to the
// front of the buffer and the next read lands behind it, so a unit split
// between two reads is joined. bufBase stays the stream offset of buffer[0].
// An odd byte at the end of the child is dropped.
void EmitWideChildText(FilterProc *proc, uint16_t &stop) {
  ReadPosition &pos = proc->position;
  uint8_t *const buffer = proc->buffer;
  while (pos.bufFill != 0) {
    const uint32_t fill = pos.bufFill;
    // The whole units of the block, from bufIndex; a unit is read through a
    // pointer so that its two bytes load as one.
    const uint8_t *p = buffer + pos.bufIndex;
    const uint8_t *const end = buffer + (fill & ~1u);
    while (p < end) {
      const uint32_t unit = p[0] | (static_cast<uint32_t>(p[1]) << 8);
      if (unit >= kFirstPrintable && unit <= kLastPrintable) {
        SoChar(proc, unit);
        p += 2;
      } else if (unit == kCR) {
        // As for bytes: the unit after a CR is consumed unseen when it lies
        // whole in this block; otherwise it goes through the rules.
        stop = SoBreak(proc, VW_BREAK_LINE);
        p += 2;
        if (p < end) p += 2;
      } else {
        if (unit == kTab) SoTab(proc);
        p += 2;
      }
    }
    const uint32_t carry = fill & 1u;
    if (carry != 0) buffer[0] = buffer[fill - 1];
    pos.bufBase += fill - carry;
    pos.bufIndex = 0;
    uint16_t count = 0;
    FileRead(pos.child, buffer + carry, static_cast<uint16_t>(VW_BUFFER_SIZE - carry), &count);
    pos.bufFill = count == 0 ? 0 : carry + count;
  }
}

// Positions 16 to 19 of a child's name: the type of its property tag.
constexpr uint32_t kNameTypeAt = 16;
constexpr uint32_t kNameTypeEnd = kNameTypeAt + 4;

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
    EmitWideChildText(proc, stop);
  } else {
    EmitChildText(proc, stop);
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
  SoStyle(proc, VW_STYLE_USE, 0, 4, 0);
  SoStyle(proc, VW_STYLE_USE, 0, 2, 0);
  SoLabel(proc, label);
  SoTab(proc);
  SoStyle(proc, VW_STYLE_USE, 0, 3, 0);
}

uint16_t ReadPass(HostFile file, FilterProc *proc) {
  uint16_t stop = 0;
  // A state above the last, which only a damaged position can hold, counts
  // as finished rather than being stepped through.
  while (proc->position.fieldState < kFieldFinished && stop == 0) TakeUpState(file, proc, stop);
  return SoBreak(proc, VW_BREAK_PASS);
}

}  // namespace msgfilter

int16_t VwStreamRead(HostFile storage, FilterProc *proc) {
  if (msgfilter::extended::IsExtended(proc)) {
    while (msgfilter::extended::ReadExtendedPass(storage, proc) == 0) {
    }
    return VW_STATUS_OK;
  }
  while (msgfilter::ReadPass(storage, proc) == 0) {
  }
  return VW_STATUS_OK;
}
