/*
 * msgfilter: the instance block, one per document, and the entry points that
 * work on it directly.
 *
 * The host obtains a FilterProc from VwAllocProc and passes it as the last
 * argument of every entry point that works on a document, until VwFreeProc.
 * The block holds all of the filter's state for the document; the library
 * keeps none outside it, so separate blocks are independent. Calls on one
 * block must not overlap.
 *
 * The layout is part of the interface: the host learns the size of the
 * ReadPosition and the offset of the SoRtnTable from VwGetInfo, and copies the
 * ReadPosition out and back in as raw bytes (VwGetData, VwSetData). Offsets are
 * listed for both layouts (see abi.h) and checked below.
 */
#ifndef MSGFILTER_INSTANCE_H
#define MSGFILTER_INSTANCE_H

#include "abi.h"
#include "hostfile.h"
#include "output.h"

VW_BEGIN_DECLS

#define VW_BUFFER_SIZE 2048
#define VW_NAME_SLOT_SIZE 35

/*
 * Where reading a document stands: everything VwStreamRead changes apart from
 * the contents of the buffer. The host treats it as opaque bytes.
 */
/* clang-format off */
typedef struct ReadPosition { /*  32-bit  64-bit */
  uint32_t bufBase;           /*       0       0  stream offset of buffer[0] */
  uint32_t bufIndex;          /*       4       4  next byte of buffer to take */
  uint32_t bufFill;           /*       8       8  valid bytes in buffer, 0 to 2048 */
  uint32_t fieldState;        /*      12      12  the field being rendered; 18 = finished */
  HostFile child;             /*      16      16  the open child stream, or null */
  uint32_t childOpen;         /*      20      24  1 while child is open, else 0 */
  uint32_t childSize;         /*      24      28  size of the child opened last */
  uint32_t flagged;           /*      28      32  1 once a note's flag stream had content */
  uint32_t valueIndex;        /*      32      36  list values opened so far */
} ReadPosition;               /* size   36      40 */
/* clang-format on */

/* The host's output routines, one slot per routine number (output.h). Numbers
 * and slots are not in step: VwSetSoRtn places each number in its slot. */
typedef struct SoRtnTable {
  VwRoutine slots[VW_SO_COUNT];
} SoRtnTable;

/* The two words passed last to every output routine, user1 then user2. */
typedef struct UserWords {
  VwWord user1;
  VwWord user2;
} UserWords;

/* Message kinds, held in FilterProc.messageKind. */
#define VW_KIND_OTHER 0u
#define VW_KIND_NOTE 1u
#define VW_KIND_APPOINTMENT 2u
#define VW_KIND_CONTACT 3u
#define VW_KIND_ACTIVITY 4u
#define VW_KIND_STICKY_NOTE 5u
#define VW_KIND_TASK 6u

/*
 * String widths of a document, held in FilterProc.stringWidth. VwStreamOpen
 * decides it once: a document whose class stream "__substg1.0_001A001E"
 * opens, or that has no class stream at all, is 8-bit; one whose class is
 * only found as "__substg1.0_001A001F" is wide. In a wide document the field
 * streams are opened with the type 001F, and every child whose name carries
 * the type 001F or 101F is read as UTF-16LE code units.
 */
#define VW_WIDTH_8BIT 0u
#define VW_WIDTH_WIDE 1u

/*
 * The instance block. Zero-filled when allocated. The filter never writes the
 * reserved areas for a host that renders classically; the first 32 bytes of
 * reserved0 carry a host's request for the extended rendering and the
 * filter's answer (extended.h), and only a host that asked lends the rest of
 * reserved0 to the filter for that document.
 */
/* clang-format off */
typedef struct FilterProc {                 /*  32-bit  64-bit */
  uint8_t reserved0[804];                   /*       0       0 */
  VW_PAD64(pad0, 4)
  ReadPosition position;                    /*     804     808 */
  HostFile storage;                         /*     840     848  the document's storage */
  VwWord reserved1;                         /*     844     856 */
  uint8_t buffer[VW_BUFFER_SIZE];           /*     848     864  read buffer for children */
  char listStreamName[VW_NAME_SLOT_SIZE];   /*    2896    2912  multi-valued list, or "" */
  char listValuePrefix[VW_NAME_SLOT_SIZE];  /*    2931    2947  the list's name and "-" */
  char detailStreamName[VW_NAME_SLOT_SIZE]; /*    2966    2982  an appointment's detail */
  uint8_t reserved2[3];                     /*    3001    3017 */
  uint32_t sensitivity;                     /*    3004    3020  255 when absent */
  uint32_t importance;                      /*    3008    3024  255 when absent */
  uint32_t valueCount;                      /*    3012    3028  number of list values */
  uint32_t messageKind;                     /*    3016    3032  VW_KIND_* */
  VW_PAD64(pad1, 4)
  SoRtnTable soRtns;                        /*    3020    3040 */
  UserWords user;                           /*    3476    3952 */
  uint32_t stringWidth;                     /*    3484    3968  VW_WIDTH_*, for the document */
  VW_PAD64(pad2, 4)
  VwHandle allocHandle;                     /*    3488    3976  releases the block */
} FilterProc;                               /* size 3492  3984 */
/* clang-format on */

/* The ReadPosition's size and the SoRtnTable's offset, as VwGetInfo tells. */
#define VW_READ_POSITION_SIZE VW_BY_LAYOUT(36, 40)
#define VW_SO_RTN_TABLE_OFFSET VW_BY_LAYOUT(3020, 3040)
#define VW_FILTER_PROC_SIZE VW_BY_LAYOUT(3492, 3984)

VW_ASSERT_OFFSET(ReadPosition, bufBase, 0, 0);
VW_ASSERT_OFFSET(ReadPosition, bufIndex, 4, 4);
VW_ASSERT_OFFSET(ReadPosition, bufFill, 8, 8);
VW_ASSERT_OFFSET(ReadPosition, fieldState, 12, 12);
VW_ASSERT_OFFSET(ReadPosition, child, 16, 16);
VW_ASSERT_OFFSET(ReadPosition, childOpen, 20, 24);
VW_ASSERT_OFFSET(ReadPosition, childSize, 24, 28);
VW_ASSERT_OFFSET(ReadPosition, flagged, 28, 32);
VW_ASSERT_OFFSET(ReadPosition, valueIndex, 32, 36);
VW_ASSERT_SIZE(ReadPosition, 36, 40);
VW_ASSERT_SIZE(SoRtnTable, 456, 912);
VW_ASSERT_SIZE(UserWords, 8, 16);

VW_ASSERT_OFFSET(FilterProc, position, 804, 808);
VW_ASSERT_OFFSET(FilterProc, position.bufBase, 804, 808);
VW_ASSERT_OFFSET(FilterProc, position.bufIndex, 808, 812);
VW_ASSERT_OFFSET(FilterProc, position.bufFill, 812, 816);
VW_ASSERT_OFFSET(FilterProc, position.fieldState, 816, 820);
VW_ASSERT_OFFSET(FilterProc, position.child, 820, 824);
VW_ASSERT_OFFSET(FilterProc, position.childOpen, 824, 832);
VW_ASSERT_OFFSET(FilterProc, position.childSize, 828, 836);
VW_ASSERT_OFFSET(FilterProc, position.flagged, 832, 840);
VW_ASSERT_OFFSET(FilterProc, position.valueIndex, 836, 844);
VW_ASSERT_OFFSET(FilterProc, storage, 840, 848);
VW_ASSERT_OFFSET(FilterProc, reserved1, 844, 856);
VW_ASSERT_OFFSET(FilterProc, buffer, 848, 864);
VW_ASSERT_OFFSET(FilterProc, listStreamName, 2896, 2912);
VW_ASSERT_OFFSET(FilterProc, listValuePrefix, 2931, 2947);
VW_ASSERT_OFFSET(FilterProc, detailStreamName, 2966, 2982);
VW_ASSERT_OFFSET(FilterProc, reserved2, 3001, 3017);
VW_ASSERT_OFFSET(FilterProc, sensitivity, 3004, 3020);
VW_ASSERT_OFFSET(FilterProc, importance, 3008, 3024);
VW_ASSERT_OFFSET(FilterProc, valueCount, 3012, 3028);
VW_ASSERT_OFFSET(FilterProc, messageKind, 3016, 3032);
VW_ASSERT_OFFSET(FilterProc, soRtns, 3020, 3040);
VW_ASSERT_OFFSET(FilterProc, user.user1, 3476, 3952);
VW_ASSERT_OFFSET(FilterProc, user.user2, 3480, 3960);
VW_ASSERT_OFFSET(FilterProc, stringWidth, 3484, 3968);
VW_ASSERT_OFFSET(FilterProc, allocHandle, 3488, 3976);
VW_ASSERT_SIZE(FilterProc, 3492, 3984);
VW_STATIC_ASSERT(VW_READ_POSITION_SIZE == sizeof(ReadPosition), "position");
VW_STATIC_ASSERT(VW_SO_RTN_TABLE_OFFSET == offsetof(FilterProc, soRtns), "table offset");

/* Returns a new zero-filled block, or null when no memory could be had. */
VW_API FilterProc *VW_CDECL VwAllocProc(void);

/* Releases a block from VwAllocProc. A block whose allocHandle is zero is
 * left alone. The block must not be used afterwards. */
VW_API void VW_CDECL VwFreeProc(FilterProc *proc);

/*
 * Stores `routine` in the slot of output routine `number` (1 to 114) and
 * returns what was stored. A null routine stores NoOpRoutine, so no slot is
 * ever made null here. A number outside 1 to 114 stores nothing and returns
 * the same value, without any report.
 */
VW_API VwRoutine VW_CDECL VwSetSoRtn(int16_t number, VwRoutine routine, FilterProc *proc);

/*
 * Stores `value` at `location`, then sets every output-routine slot to
 * NoOpRoutine except those of numbers 110, 111 and 112, which keep what they
 * held. Call it before registering routines: a routine registered earlier is
 * lost unless its number is 110 to 112.
 */
VW_API void VW_CDECL VwLocalUp(VwWord value, VwWord *location, FilterProc *proc);

/* Stores `value` at `location` and does nothing else. */
VW_API void VW_CDECL VwLocalDown(VwWord value, VwWord *location);

/* Sets the two words passed last to every output routine. */
VW_API void VW_CDECL VwSetUser(VwWord user1, VwWord user2, FilterProc *proc);

/* Copies the ReadPosition (VW_READ_POSITION_SIZE bytes) to `destination`. */
VW_API void VW_CDECL VwGetData(void *destination, FilterProc *proc);

/* Copies VW_READ_POSITION_SIZE bytes from `source` over the ReadPosition.
 * Restore only positions taken between two calls of VwStreamRead. */
VW_API void VW_CDECL VwSetData(const void *source, FilterProc *proc);

VW_END_DECLS

#endif /* MSGFILTER_INSTANCE_H */
