// The section start's steps: the five section definitions and the count of
// list values.
#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "render.h"

namespace msgfilter {

namespace {

constexpr uint32_t kDefinitionSize = sizeof(DefinitionRecord);
constexpr uint32_t kLayoutWidth = 2160;

// The record's first word is its own size. Words 4, 5 and 7 are zero in all five definitions, and
// `index` repeats the number given to SoDefineBegin and SoDefineEnd.
DefinitionRecord Definition(uint32_t index, uint32_t word3, uint32_t word6) {
  return DefinitionRecord{kDefinitionSize, index, word3, 0, 0, word6, 0};
}

}  // namespace

void DefineSections(const FilterProc *proc) {
  SoSectionStart(proc);
  SoSectionFormat(proc);

  const DefinitionRecord first = Definition(1, 0, 0xFFFFFFFFu);
  SoDefineBegin(proc, 1, &first);
  SoStyle(proc, VW_STYLE_DEFINE, 2, 0, 0);
  SoStyle(proc, VW_STYLE_DEFINE, 4, 0, 0);
  SoStyle(proc, VW_STYLE_DEFINE, 3, 0, 0);
  SoDefineEnd(proc, 1);

  const DefinitionRecord second = Definition(2, 0, 1);
  SoDefineBegin(proc, 2, &second);
  SoStyle(proc, VW_STYLE_DEFINE, 2, 1, 0);
  SoDefineEnd(proc, 2);

  const DefinitionRecord third = Definition(3, 0, 1);
  SoDefineBegin(proc, 3, &third);
  SoDefineEnd(proc, 3);

  const DefinitionRecord fourth = Definition(4, 1, 1);
  SoDefineBegin(proc, 4, &fourth);
  SoStyle(proc, VW_STYLE_BEGIN, 0, 0, 0);
  // The layout record goes out between the begin and end styles, and its width is repeated in the
  // paragraph style below, so both use the one constant.
  const LayoutRecord layout{1, 0, 0, kLayoutWidth};
  SoLayout(proc, &layout);
  SoStyle(proc, VW_STYLE_END, 0, 0, 0);
  SoStyle(proc, VW_STYLE_PARA, kLayoutWidth, 0, 0);
  SoDefineEnd(proc, 4);

  const DefinitionRecord fifth = Definition(5, 1, 1);
  SoDefineBegin(proc, 5, &fifth);
  SoStyle(proc, VW_STYLE_PARA, 0, 0, 0);
  SoDefineEnd(proc, 5);
}

// Runs after ScanProperties, which sets or empties `listStreamName`. Zeroing both fields before
// the open means a list stream that cannot be opened leaves a count of 0, not an earlier
// document's.
void CountListValues(FilterProc *proc) {
  proc->valueCount = 0;
  proc->position.valueIndex = 0;
  // Asked even when the name is empty.
  char name[VW_NAME_SLOT_SIZE];
  CopyNameSlot(name, proc->listStreamName, VW_NAME_SLOT_SIZE);
  if (!OpenChild(proc, proc->storage, name)) return;
  // The shift drops a trailing partial entry: a size of 12 gives 3 values, and so does 14.
  proc->valueCount = proc->position.childSize >> 2;  // one 4-byte length per value
  CloseChild(proc);
}

}  // namespace msgfilter
