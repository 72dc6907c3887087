/*
 * Decides which fields of a message are shown and supplies the fixed wording of some of them. A
 * row's position in the table is its state number, so rows 6, 9 and 17 must stay where kFieldFlag,
 * kFieldList and kFieldBody point. FieldApplies tests a row's condition against what VwStreamOpen
 * and ScanProperties left in the FilterProc, so both have to run first. FieldLiteral words the
 * importance, sensitivity and flag rows and relies on FieldApplies having accepted the row.
 */
#include "field_table.h"

#include <msgfilter/output.h>

namespace msgfilter {

// clang-format off
const FieldRow kFieldTable[kFieldFinished] = {
  /*  0 */ {Applies::kAlways,           Source::kNamedChild,       "__substg1.0_0E04001E", 0, VW_LABEL_TO,             0,                  true},
  /*  1 */ {Applies::kAlways,           Source::kNamedChild,       "__substg1.0_0E03001E", 0, VW_LABEL_CC,             0,                  true},
  /*  2 */ {Applies::kNever,            Source::kNothing,          nullptr, 0,                0,                       0,                  false},
  /*  3 */ {Applies::kNotStickyNote,    Source::kNamedChild,       "__substg1.0_0037001E", 0, VW_LABEL_SUBJECT,        VW_LABEL_FULL_NAME, true},
  /*  4 */ {Applies::kImportanceShown,  Source::kImportanceText,   nullptr, 0,                VW_LABEL_IMPORTANCE,     0,                  true},
  /*  5 */ {Applies::kSensitivityShown, Source::kSensitivityText,  nullptr, 0,                VW_LABEL_SENSITIVITY,    0,                  true},
  /*  6 */ {Applies::kNote,             Source::kNamedChild,       "__substg1.0_800A001E", 0, VW_LABEL_FOLLOW_UP,      0,                  true},
  /*  7 */ {Applies::kFlagged,          Source::kFlagText,         nullptr, 0,                VW_LABEL_FLAG_STATUS,    0,                  true},
  /*  8 */ {Applies::kNever,            Source::kNothing,          nullptr, 0,                0,                       0,                  false},
  /*  9 */ {Applies::kNotTask,          Source::kListValue,        nullptr, 0,                VW_LABEL_CATEGORIES,     0,                  true},
  /* 10 */ {Applies::kAppointment,      Source::kDetailChild,      nullptr, 0,                VW_LABEL_LOCATION,       0,                  true},
  /* 11 */ {Applies::kAlways,           Source::kTagChild,         nullptr, 0x3A17001Eu,      VW_LABEL_JOB_TITLE,      0,                  true},
  /* 12 */ {Applies::kContact,          Source::kTagChild,         nullptr, 0x3A08001Eu,      VW_LABEL_BUSINESS_PHONE, 0,                  true},
  /* 13 */ {Applies::kContact,          Source::kTagChild,         nullptr, 0x3A09001Eu,      VW_LABEL_HOME_PHONE,     0,                  true},
  /* 14 */ {Applies::kAlways,           Source::kTagChild,         nullptr, 0x3A16001Eu,      VW_LABEL_COMPANY,        0,                  true},
  /* 15 */ {Applies::kAlways,           Source::kTagChild,         nullptr, 0x8015001Eu,      VW_LABEL_FILE_AS,        0,                  true},
  /* 16 */ {Applies::kAlways,           Source::kTagChild,         nullptr, 0x3A51001Eu,      VW_LABEL_WEB_PAGE,       0,                  true},
  /* 17 */ {Applies::kAlways,           Source::kNamedChild,       "__substg1.0_1000001E", 0, 0,                       0,                  false},
};
// clang-format on

bool FieldApplies(const FieldRow &row, const FilterProc *proc) {
  // With no default case, a compiler that checks enum switches can report an Applies value added
  // without a test here.
  switch (row.applies) {
    case Applies::kAlways:
      return true;
    case Applies::kNever:
      return false;
    case Applies::kNotStickyNote:
      // A document without a class stream can still carry the kind of the one before it, since
      // VwStreamOpen then leaves messageKind alone.
      return proc->messageKind != VW_KIND_STICKY_NOTE;
    case Applies::kImportanceShown:
      // ScanProperties presets importance to 255, so a message without the property fails this
      // test, as does one with the middle value 1.
      return proc->importance == 0 || proc->importance == 2;
    case Applies::kSensitivityShown:
      // Both 0 and the preset 255 for an absent property fall outside the range and give no line.
      return proc->sensitivity >= 1 && proc->sensitivity <= 3;
    case Applies::kNote:
      return proc->messageKind == VW_KIND_NOTE;
    case Applies::kFlagged:
      // VwStreamOpen clears this, so each document starts out unflagged.
      return proc->position.flagged != 0;
    case Applies::kNotTask:
      return proc->messageKind != VW_KIND_TASK;
    case Applies::kAppointment:
      return proc->messageKind == VW_KIND_APPOINTMENT;
    case Applies::kContact:
      return proc->messageKind == VW_KIND_CONTACT;
  }
  return false;
}

const char *FieldLiteral(Source source, const FilterProc *proc) {
  switch (source) {
    case Source::kImportanceText:
      // Any value but 0 reads as "High", even the 255 of an absent property; only the 0-or-2 test
      // in FieldApplies makes the two-way choice right.
      return proc->importance == 0 ? "Low" : "High";
    case Source::kSensitivityText:
      switch (proc->sensitivity) {
        case 1:
          return "Personal";
        case 2:
          return "Private";
        // Stands for 3, the one value left once FieldApplies has limited the range to 1 to 3.
        default:
          return "Confidential";
      }
    case Source::kFlagText:
      return "Flagged";
    default:
      return "";
  }
}

}  // namespace msgfilter
