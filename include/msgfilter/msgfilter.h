/*
 * msgfilter: a document filter for Outlook message files (.msg).
 *
 * Include this header for the whole interface, or the single header of the
 * surface you need:
 *   abi.h       layouts, calling convention, export macro
 *   entry.h     exported entry points, the FilterRtns table, VwGetInfo
 *   instance.h  the FilterProc instance block and its entry points
 *   hostfile.h  the host's file operations (HostFile, ChildOpenRequest)
 *   output.h    the host's output routines, labels and records
 */
#ifndef MSGFILTER_MSGFILTER_H
#define MSGFILTER_MSGFILTER_H

#include "abi.h"
#include "entry.h"
#include "extended.h"
#include "hostfile.h"
#include "instance.h"
#include "output.h"

#endif /* MSGFILTER_MSGFILTER_H */
