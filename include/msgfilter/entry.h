/*
 * msgfilter: the exported entry points and the entry table.
 *
 * The library exports twenty names over fifteen routines. A host needs only
 * two of them: VwGetRtns, which fills the host's FilterRtns table with the
 * entry points, and VwGetInfo, which answers numbered requests about the
 * filter. Both need no instance and may be called from any thread.
 *
 * The life of one document, every call through the table:
 *   allocProc -> localUp -> setSoRtn (per routine) -> setUser
 *   -> streamOpen -> streamSection -> streamRead (until it returns; again to
 *   render once more) -> freeProc
 * Between streamRead calls the host may save the position with getData and
 * restore it with setData.
 */
#ifndef MSGFILTER_ENTRY_H
#define MSGFILTER_ENTRY_H

#include "abi.h"
#include "hostfile.h"
#include "instance.h"
#include "output.h"

VW_BEGIN_DECLS

/* File type identifier of an Outlook message file, listed by request 7. */
#define VW_FILE_TYPE_MSG 1143

/* Information requests of VwGetInfo, and the size of what each writes. */
#define VW_INFO_POSITION_SIZE 1   /* uint16_t: size of ReadPosition */
#define VW_INFO_SORTN_OFFSET 2    /* uint16_t: offset of FilterProc.soRtns */
#define VW_INFO_FIXED_3 3         /* uint16_t: 803 */
#define VW_INFO_FIXED_4 4         /* uint16_t: 400 */
#define VW_INFO_FIXED_5 5         /* uint16_t: 440 */
#define VW_INFO_FILE_TYPE_COUNT 6 /* uint16_t: number of file types, 1 */
#define VW_INFO_FILE_TYPES 7      /* uint16_t per file type: 1143 */
#define VW_INFO_BUILD_DATE 8      /* 12 bytes: "Mmm dd yyyy" and a zero */
#define VW_INFO_BUILD_TIME 9      /* 9 bytes: "hh:mm:ss" and a zero */
#define VW_INFO_FIXED_10 10       /* uint16_t: 0 */
#define VW_INFO_FIXED_11 11       /* uint16_t: 0 */
#define VW_INFO_BYTE_ORDER 12     /* uint32_t: 0x12345678 */
#define VW_INFO_FIXED_13 13       /* uint32_t: 0 */
#define VW_INFO_FIRST 1
#define VW_INFO_LAST 13
#define VW_BUILD_DATE_SIZE 12
#define VW_BUILD_TIME_SIZE 9

/* Interface versions that change how much of the table VwGetRtns fills. */
#define VW_RTNS_VERSION_19 19
#define VW_RTNS_VERSION_22 22
#define VW_RTNS_SLOTS_BELOW_19 18
#define VW_RTNS_SLOTS_BELOW_22 19
#define VW_RTNS_SLOTS 22

/* Stream statuses. */
#define VW_STATUS_OK 0
#define VW_STATUS_CANNOT_OPEN (-2)

/* Entry point types, for typed lookups and table calls. */
typedef int16_t(VW_CDECL *VwStreamOpenFn)(HostFile storage, uint32_t unused1, uint32_t unused2,
                                          uint32_t unused3, FilterProc *proc);
typedef int16_t(VW_CDECL *VwStreamSectionFn)(HostFile unused, FilterProc *proc);
typedef int16_t(VW_CDECL *VwStreamReadFn)(HostFile storage, FilterProc *proc);
typedef int16_t(VW_CDECL *VwStreamSeekTellFn)(void);
typedef int32_t(VW_CDECL *VwGetInfoFn)(void *destination, uint16_t request);
typedef void(VW_CDECL *VwGetDataFn)(void *destination, FilterProc *proc);
typedef void(VW_CDECL *VwSetDataFn)(const void *source, FilterProc *proc);
typedef void(VW_CDECL *VwLocalUpFn)(VwWord value, VwWord *location, FilterProc *proc);
typedef void(VW_CDECL *VwLocalDownFn)(VwWord value, VwWord *location);
typedef FilterProc *(VW_CDECL *VwAllocProcFn)(void);
typedef void(VW_CDECL *VwFreeProcFn)(FilterProc *proc);
typedef void(VW_CDECL *VwSetUserFn)(VwWord user1, VwWord user2, FilterProc *proc);
typedef VwRoutine(VW_CDECL *VwSetSoRtnFn)(int16_t number, VwRoutine routine, FilterProc *proc);
typedef int32_t(VW_CDECL *VwNoOpFn)(void);

/*
 * The entry table, filled by VwGetRtns in the host's memory. Slots are
 * append-only: which are written depends on the host's interface version, and
 * a slot no step writes keeps what the host had in it. The host provides room
 * for 18 slots below version 19, 19 slots from 19 to 21, and 22 from 22 on.
 */
typedef struct FilterRtns {
  VwStreamOpenFn streamOpen;       /* 0 */
  VwStreamSectionFn streamSection; /* 1 */
  VwStreamReadFn streamRead;       /* 2 */
  VwStreamSeekTellFn streamSeek;   /* 3: the seek/tell routine, answers 0 */
  VwStreamSeekTellFn streamTell;   /* 4: the same routine as slot 3 */
  VwGetInfoFn getInfo;             /* 5 */
  VwGetDataFn getData;             /* 6 */
  VwSetDataFn setData;             /* 7 */
  VwLocalUpFn localUp;             /* 8 */
  VwLocalDownFn localDown;         /* 9 */
  VwAllocProcFn allocProc;         /* 10 */
  VwFreeProcFn freeProc;           /* 11 */
  VwSetUserFn setUser;             /* 12 */
  VwSetSoRtnFn setSoRtn;           /* 13 */
  VwNoOpFn noOp14;                 /* 14: NoOpRoutine */
  VwRoutine null15;                /* 15: null, no routine provided */
  VwRoutine null16;                /* 16: null, no routine provided */
  VwNoOpFn noOp17;                 /* 17: NoOpRoutine */
  /* Version 19 and later */
  VwNoOpFn noOp18; /* 18: NoOpRoutine */
  /* Version 22 and later */
  VwRoutine null19; /* 19: null, no routine provided */
  VwRoutine null20; /* 20: null, no routine provided */
  VwRoutine null21; /* 21: null, no routine provided */
} FilterRtns;

VW_ASSERT_OFFSET(FilterRtns, streamOpen, 0, 0);
VW_ASSERT_OFFSET(FilterRtns, streamSeek, 12, 24);
VW_ASSERT_OFFSET(FilterRtns, getInfo, 20, 40);
VW_ASSERT_OFFSET(FilterRtns, setSoRtn, 52, 104);
VW_ASSERT_OFFSET(FilterRtns, noOp17, 68, 136);
VW_ASSERT_OFFSET(FilterRtns, noOp18, 72, 144);
VW_ASSERT_OFFSET(FilterRtns, null19, 76, 152);
VW_ASSERT_OFFSET(FilterRtns, null21, 84, 168);
VW_ASSERT_SIZE(FilterRtns, 88, 176);

/* Fills `table` as far as `version` asks (an unsigned 16-bit comparison) and
 * returns `table`. */
VW_API FilterRtns *VW_CDECL VwGetRtns(FilterRtns *table, uint16_t version);

/* For requests 1 to 13, writes the answer at `destination` and returns 1; for
 * any other request writes nothing and returns 0. */
VW_API int32_t VW_CDECL VwGetInfo(void *destination, uint16_t request);

/* Begins a document: binds the instance to `storage`, lets the host's query
 * refuse it, decides the message kind and opens the property stream.
 * Returns VW_STATUS_OK, or VW_STATUS_CANNOT_OPEN. The three words are not
 * read. */
VW_API int16_t VW_CDECL VwStreamOpen(HostFile storage, uint32_t unused1, uint32_t unused2,
                                     uint32_t unused3, FilterProc *proc);

/* Starts the document's single section: five definitions, then the property
 * scan. Call once, after VwStreamOpen returned VW_STATUS_OK. The first
 * argument is not read. Returns VW_STATUS_OK. */
VW_API int16_t VW_CDECL VwStreamSection(HostFile unused, FilterProc *proc);

/* Renders the document in passes until the host answers a closing break with a
 * nonzero value. `storage` is the one given to VwStreamOpen. Returns
 * VW_STATUS_OK. */
VW_API int16_t VW_CDECL VwStreamRead(HostFile storage, FilterProc *proc);

/* The seek/tell routine: reads no argument, changes nothing, answers 0. */
VW_API int16_t VW_CDECL VwStreamSeek(void);
VW_API int16_t VW_CDECL VwStreamTell(void);

/*
 * NoOpRoutine, under five names: reads no argument, changes nothing and
 * answers 1. It stands in for every output routine the host did not register
 * and for the host's calls of the five names, so it accepts any argument list
 * (the caller cleans the stack). It answers 1 so that a host leaving the break
 * routine unregistered sees VwStreamRead return.
 */
VW_API int32_t VW_CDECL VwDoSpecial(void);
VW_API int32_t VW_CDECL VwGetSectionData(void);
VW_API int32_t VW_CDECL VwSetSectionData(void);
VW_API int32_t VW_CDECL VwStreamClose(void);
VW_API int32_t VW_CDECL VwStreamReadRecord(void);

/* Function pointer types of the two lookups a host makes. */
typedef FilterRtns *(VW_CDECL *VwGetRtnsFn)(FilterRtns *table, uint16_t version);

VW_END_DECLS

#endif /* MSGFILTER_ENTRY_H */
