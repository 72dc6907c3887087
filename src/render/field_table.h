// The FieldState table: for each state, when it applies, where its value
// comes from, its label and whether a line break follows it.
#ifndef MSGFILTER_SRC_RENDER_FIELD_TABLE_H
#define MSGFILTER_SRC_RENDER_FIELD_TABLE_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter {

// States 0 to 17 are fields; 18, and anything above it, is finished.
inline constexpr uint32_t kFieldFinished = 18;
inline constexpr uint32_t kFieldFlag = 6;
inline constexpr uint32_t kFieldList = 9;
inline constexpr uint32_t kFieldBody = 17;

enum class Applies : uint8_t {
  kAlways,
  kNever,
  kNotStickyNote,
  kImportanceShown,   // importance 0 or 2
  kSensitivityShown,  // sensitivity 1, 2 or 3
  kNote,
  kFlagged,
  kNotTask,
  kAppointment,
  kContact,
};

enum class Source : uint8_t {
  kNothing,
  kNamedChild,   // `name`
  kTagChild,     // MakeSubstgName(`tag`)
  kListValue,    // listValuePrefix and valueIndex in 8 digits
  kDetailChild,  // detailStreamName
  kImportanceText,
  kSensitivityText,
  kFlagText,
};

struct FieldRow {
  Applies applies;
  Source source;
  const char *name;       // kNamedChild
  uint32_t tag;           // kTagChild
  uint32_t label;         // 0: no label
  uint32_t contactLabel;  // the label in a Contact, when it differs (0: same)
  bool breakAfter;
};

extern const FieldRow kFieldTable[kFieldFinished];

// Whether `row` applies to the document of `proc` as it stands.
bool FieldApplies(const FieldRow &row, const FilterProc *proc);

// The literal text of a literal source; only called when the row applies.
const char *FieldLiteral(Source source, const FilterProc *proc);

}  // namespace msgfilter

#endif
