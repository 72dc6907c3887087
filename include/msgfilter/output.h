/*
 * msgfilter: the host's output routines, as the filter calls them.
 *
 * Everything the filter shows reaches the host as calls of routines that the
 * host registered by number with VwSetSoRtn (instance.h). Each call passes the
 * routine's own arguments, then the instance's two user words, user1 then
 * user2, so user2 is always the very last argument. The filter calls only the
 * ten numbers below, and only from inside VwStreamSection and VwStreamRead.
 *
 * Of all the answers the filter uses only that of VW_SO_BREAK, and only its low
 * 16 bits: for a line break a nonzero answer asks the filter to stop before the
 * next field; for the closing break of a pass a nonzero answer makes
 * VwStreamRead return. A host must answer some closing break with a nonzero
 * value for VwStreamRead to return.
 *
 * A number the host did not register holds NoOpRoutine after VwLocalUp, which
 * answers 1, so a host that registers no break routine still sees VwStreamRead
 * return after its first pass.
 */
#ifndef MSGFILTER_OUTPUT_H
#define MSGFILTER_OUTPUT_H

#include "abi.h"

VW_BEGIN_DECLS

/* Output routine numbers run from 1 to 114. */
#define VW_SO_FIRST 1
#define VW_SO_LAST 114
#define VW_SO_COUNT 114

/* The routines the filter calls. */
#define VW_SO_CHAR 1            /* (character): one character, 0x20 to 0x7F */
#define VW_SO_TAB 2             /* (1): a tab, in text and after a label */
#define VW_SO_LAYOUT 4          /* (const LayoutRecord *) */
#define VW_SO_BREAK 5           /* (kind, 0): VW_BREAK_LINE or VW_BREAK_PASS */
#define VW_SO_SECTION_START 18  /* (0, 0, 0) */
#define VW_SO_DEFINE_BEGIN 49   /* (VW_DEFINITION_TAG, index, const DefinitionRecord *) */
#define VW_SO_DEFINE_END 50     /* (VW_DEFINITION_TAG, index) */
#define VW_SO_SECTION_FORMAT 90 /* (0x30100) */
#define VW_SO_LABEL 97          /* (label): a LabelId, see below */
#define VW_SO_STYLE 99          /* (a, b, c, d) */

/* Break kinds passed to VW_SO_BREAK. */
#define VW_BREAK_LINE 1 /* a line end in a text, a field end, the body opening */
#define VW_BREAK_PASS 2 /* the closing break that ends every pass */

/* The tag that opens and closes each of the five section definitions. */
#define VW_DEFINITION_TAG 0xA008001Cu
#define VW_DEFINITION_COUNT 5

/* The five section definitions by index, as VW_STYLE_USE applies them: a
 * field header applies 4, 2, then (after its label and tab) 3; the body
 * opening applies 5. */
#define VW_DEFINITION_BASE 1   /* the section's base */
#define VW_DEFINITION_LABEL 2  /* a field's label */
#define VW_DEFINITION_VALUE 3  /* a field's value */
#define VW_DEFINITION_HEADER 4 /* a field's paragraph, with its layout */
#define VW_DEFINITION_BODY 5   /* the body's paragraph */

/* The argument of VW_SO_SECTION_FORMAT. */
#define VW_SECTION_FORMAT 0x30100u

/* First arguments of VW_SO_STYLE. */
#define VW_STYLE_DEFINE 8 /* within a definition at section start */
#define VW_STYLE_PARA 13  /* within definitions 4 and 5 */
#define VW_STYLE_BEGIN 21 /* opens definition 4's layout */
#define VW_STYLE_END 23   /* closes definition 4's layout */
#define VW_STYLE_USE 28   /* (28, 0, n, 0): apply definition n */

/* Label identifiers passed to VW_SO_LABEL. Their texts belong to the host.
 * 79468 and 79472 are never passed. */
#define VW_LABEL_TO 79466u
#define VW_LABEL_CC 79467u
#define VW_LABEL_SUBJECT 79469u
#define VW_LABEL_FOLLOW_UP 79470u
#define VW_LABEL_FLAG_STATUS 79471u
#define VW_LABEL_CATEGORIES 79473u
#define VW_LABEL_IMPORTANCE 79474u
#define VW_LABEL_SENSITIVITY 79475u
#define VW_LABEL_LOCATION 79476u
#define VW_LABEL_FULL_NAME 79477u
#define VW_LABEL_JOB_TITLE 79478u
#define VW_LABEL_COMPANY 79479u
#define VW_LABEL_FILE_AS 79480u
#define VW_LABEL_WEB_PAGE 79481u
#define VW_LABEL_BUSINESS_PHONE 79482u
#define VW_LABEL_HOME_PHONE 79483u
#define VW_LABEL_FIRST VW_LABEL_TO
#define VW_LABEL_LAST VW_LABEL_HOME_PHONE

/* Passed by address to VW_SO_DEFINE_BEGIN; valid only during the call. */
typedef struct DefinitionRecord {
  uint32_t size;  /* 28, the size of this record */
  uint32_t index; /* 1 to 5, as passed beside the record */
  uint32_t word3; /* 0 for definitions 1 to 3, 1 for 4 and 5 */
  uint32_t word4; /* 0 */
  uint32_t word5; /* 0 */
  uint32_t word6; /* 0xFFFFFFFF for definition 1, 1 for the others */
  uint32_t word7; /* 0 */
} DefinitionRecord;

/* Passed by address to VW_SO_LAYOUT; valid only during the call. */
typedef struct LayoutRecord {
  uint32_t word1; /* 1 */
  uint32_t word2; /* 0 */
  uint32_t word3; /* 0 */
  uint32_t width; /* 2160 */
} LayoutRecord;

VW_ASSERT_SIZE(DefinitionRecord, 28, 28);
VW_ASSERT_SIZE(LayoutRecord, 16, 16);

/*
 * The types of the routines the filter calls, by number. Register them with
 * VwSetSoRtn, cast to VwRoutine. The own arguments are 32-bit words.
 */
typedef int32_t(VW_CDECL *SoCharFn)(uint32_t ch, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoTabFn)(uint32_t count, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoLayoutFn)(const LayoutRecord *layout, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoBreakFn)(uint32_t kind, uint32_t zero, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoSectionStartFn)(uint32_t a, uint32_t b, uint32_t c, VwWord user1,
                                            VwWord user2);
typedef int32_t(VW_CDECL *SoDefineBeginFn)(uint32_t tag, uint32_t index,
                                           const DefinitionRecord *definition, VwWord user1,
                                           VwWord user2);
typedef int32_t(VW_CDECL *SoDefineEndFn)(uint32_t tag, uint32_t index, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoSectionFormatFn)(uint32_t format, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoLabelFn)(uint32_t label, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoStyleFn)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, VwWord user1,
                                     VwWord user2);

VW_END_DECLS

#endif /* MSGFILTER_OUTPUT_H */
