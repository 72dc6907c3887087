// The do-nothing routine and the seek/tell routine, under their internal
// names. Both are defined in C (noop.c); see there for why.
#ifndef MSGFILTER_SRC_INTERFACE_NOOP_H
#define MSGFILTER_SRC_INTERFACE_NOOP_H

#include <msgfilter/abi.h>

VW_BEGIN_DECLS

// Reads no argument, changes nothing, answers 1.
int32_t NoOpRoutine(void);

// Reads no argument, changes nothing, answers 0.
int16_t SeekTellRoutine(void);

VW_END_DECLS

#ifdef __cplusplus
// NoOpRoutine as it is stored in a routine slot.
inline VwRoutine NoOpSlotValue() { return reinterpret_cast<VwRoutine>(&NoOpRoutine); }
#endif

#endif
