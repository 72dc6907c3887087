/*
 * The two trivial routines behind seven exported names.
 *
 * They are written in C, with no parameters, on purpose: hosts and the filter
 * call them with argument lists of many lengths (three to six arguments as an
 * output routine, whatever a host passes to the exported names). With the C
 * calling convention the caller owns the arguments and cleans them up, so a
 * routine that reads none of them serves every such call.
 */
#include <msgfilter/entry.h>

#include "noop.h"

int32_t NoOpRoutine(void) { return 1; }

int16_t SeekTellRoutine(void) { return 0; }

/* Names that lead to one routine are one routine. */
#define VW_ALIAS_OF(target) __attribute__((alias(#target)))

int32_t VwDoSpecial(void) VW_ALIAS_OF(NoOpRoutine);
int32_t VwGetSectionData(void) VW_ALIAS_OF(NoOpRoutine);
int32_t VwSetSectionData(void) VW_ALIAS_OF(NoOpRoutine);
int32_t VwStreamClose(void) VW_ALIAS_OF(NoOpRoutine);
int32_t VwStreamReadRecord(void) VW_ALIAS_OF(NoOpRoutine);
int16_t VwStreamSeek(void) VW_ALIAS_OF(SeekTellRoutine);
int16_t VwStreamTell(void) VW_ALIAS_OF(SeekTellRoutine);
