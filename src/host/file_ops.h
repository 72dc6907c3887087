// The filter's own operations over the host's file routines. Every read,
// seek, tell and child open of the filter goes through these four.
#ifndef MSGFILTER_SRC_HOST_FILE_OPS_H
#define MSGFILTER_SRC_HOST_FILE_OPS_H

#include <msgfilter/hostfile.h>
#include <msgfilter/instance.h>

namespace msgfilter {

// Reads up to `size` bytes of `file` into `buffer`. `*count` receives the
// bytes delivered: the low 16 bits of the host's count, never more than
// `size`, and 0 when the host's read fails. Returns 0, or -1 on failure;
// callers look only at the count.
int FileRead(HostFile file, void *buffer, uint16_t size, uint16_t *count);

// Moves the position of `file`; the result is never examined.
int FileSeek(HostFile file, uint32_t offset, int32_t mode);

// The position of `file`, or 0xFFFFFFFF when the host's tell fails.
uint32_t FileTell(HostFile file);

// Asks `storage` to open the child stream `name` (at most 255 characters). On
// success sets the instance's child, childOpen and childSize (measured by a
// seek to the end and a tell) and rewinds the child; returns true. On failure
// changes nothing and returns false.
bool OpenChild(FilterProc *proc, HostFile storage, const char *name);

// Closes the open child and forgets it: child null, childOpen 0, bufBase 0.
void CloseChild(FilterProc *proc);

}  // namespace msgfilter

#endif
