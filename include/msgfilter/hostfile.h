/*
 * msgfilter: the host's file operations, as the filter calls them.
 *
 * The filter never parses the compound file that holds a message. The host
 * hands it the message's storage as a HostFile, and the filter asks the host to
 * open the storage's child streams by name, then reads them through the
 * child's own routines. The host owns every HostFile: the storage, and each
 * child that its `open` routine returns. The filter closes every child it
 * opened, keeps at most one open at a time, and never reads, seeks or closes
 * the storage itself.
 *
 * Every routine returns 0 for success. Of the results the filter examines only
 * those of `query` and `open`, and the count that `read` delivers.
 */
#ifndef MSGFILTER_HOSTFILE_H
#define MSGFILTER_HOSTFILE_H

#include "abi.h"

VW_BEGIN_DECLS

typedef struct HostFileRec HostFileRec;

/* A host I/O object: a pointer to a record that begins with seven routine
 * slots. The host may keep its own state after them. */
typedef HostFileRec *HostFile;

typedef struct ChildOpenRequest ChildOpenRequest;

/* `open` kind for a child stream of the storage, and its flags word. */
#define VW_OPEN_KIND_CHILD 11
#define VW_OPEN_FLAGS 1

/* `query` code with which `VwStreamOpen` asks whether the host accepts the
 * storage as a message; the second argument is always 0. */
#define VW_QUERY_CODE_ACCEPT 4

/* `seek` modes: from the start of the stream and from its end. */
#define VW_SEEK_SET 0
#define VW_SEEK_END 2

/* Releases a child. Called exactly once for every child `open` returned, never
 * on the storage. The result is ignored. */
typedef int32_t(VW_CDECL *HostCloseFn)(HostFile file);

/* Reads up to `size` bytes from the current position into `buffer` and stores
 * the number delivered in `*count`: 0 at the end of the data. A nonzero result
 * counts as a read of 0 bytes. The filter asks for at most 2048 bytes; a count
 * above `size` breaks the contract, and the filter takes it as `size`. */
typedef int32_t(VW_CDECL *HostReadFn)(HostFile file, void *buffer, uint32_t size, uint32_t *count);

/* Moves the position: `mode` VW_SEEK_SET counts `offset` from the start,
 * VW_SEEK_END from the end. The filter passes offset 0 with either mode, and
 * absolute offsets with VW_SEEK_SET. The result is ignored. */
typedef int32_t(VW_CDECL *HostSeekFn)(HostFile file, int32_t mode, uint32_t offset);

/* Stores the current position in `*position`; after a seek to the end, that is
 * the size of the stream. A nonzero result tells that it failed. */
typedef int32_t(VW_CDECL *HostTellFn)(HostFile file, uint32_t *position);

/* Called on the storage only, with VW_QUERY_CODE_ACCEPT and 0: 0 accepts the
 * document, anything else refuses it. */
typedef int32_t(VW_CDECL *HostQueryFn)(HostFile storage, int32_t code, int32_t arg);

/* Opens the child that `request` names, with kind VW_OPEN_KIND_CHILD and flags
 * VW_OPEN_FLAGS, and stores it in `*child`. Called through the storage's own
 * slot with `request->parent` set to the storage. 0 means `*child` is open,
 * positioned at its first byte; anything else means no child was opened. */
typedef int32_t(VW_CDECL *HostOpenFn)(HostFile *child, int32_t kind, ChildOpenRequest *request,
                                      int32_t flags);

struct HostFileRec {
  HostCloseFn close;
  HostReadFn read;
  /* A slot of the host's record that the filter never calls. */
  VwRoutine unused;
  HostSeekFn seek;
  HostTellFn tell;
  HostQueryFn query;
  HostOpenFn open;
};

#define VW_CHILD_NAME_SIZE 256

/* Names the child to open: the parent storage and the child's name, an 8-bit
 * zero-terminated text. The filter builds it for the call; it is valid only
 * while `open` runs. */
struct ChildOpenRequest {
  HostFile parent;
  char name[VW_CHILD_NAME_SIZE];
};

/* Offsets:                     32-bit  64-bit */
VW_ASSERT_OFFSET(HostFileRec, close, 0, 0);
VW_ASSERT_OFFSET(HostFileRec, read, 4, 8);
VW_ASSERT_OFFSET(HostFileRec, unused, 8, 16);
VW_ASSERT_OFFSET(HostFileRec, seek, 12, 24);
VW_ASSERT_OFFSET(HostFileRec, tell, 16, 32);
VW_ASSERT_OFFSET(HostFileRec, query, 20, 40);
VW_ASSERT_OFFSET(HostFileRec, open, 24, 48);
VW_ASSERT_SIZE(HostFileRec, 28, 56);
VW_ASSERT_OFFSET(ChildOpenRequest, parent, 0, 0);
VW_ASSERT_OFFSET(ChildOpenRequest, name, 4, 8);
VW_ASSERT_SIZE(ChildOpenRequest, 260, 264);

VW_END_DECLS

#endif /* MSGFILTER_HOSTFILE_H */
