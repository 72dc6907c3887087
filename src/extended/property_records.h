// The records of an open child, read through the instance's buffer: the
// 16-byte entries of a property stream after its header, or any fixed-size
// records from an offset on (the named map's GUIDs and entries).
#ifndef MSGFILTER_SRC_EXTENDED_PROPERTY_RECORDS_H
#define MSGFILTER_SRC_EXTENDED_PROPERTY_RECORDS_H

#include <msgfilter/instance.h>

#include <cstdint>

#include "../layout.h"
#include "child_block.h"
#include "path.h"

namespace msgfilter::extended {

// Opens the property stream under `base`; false when it does not open.
bool OpenProperties(FilterProc *proc, const Path &base);

// The bytes of a message's header that ForEachEntry copies out: as many as
// the shorter message header holds, the declared counts among them.
inline constexpr uint32_t kHeaderCopySize = layout::kEmbeddedHeaderSize;

// Calls `entry(tag, value)` for each 16-byte entry of the open property
// stream after its `headerSize` bytes, then closes the stream. `header`, when
// not null, receives the header's first kHeaderCopySize bytes (zero beyond
// the stream).
template <typename Entry>
void ForEachEntry(FilterProc *proc, uint32_t headerSize, uint8_t *header, Entry &&entry);

// The low-level reader behind ForEachEntry: positions the open child after
// its header, copying the header out.
void BeginEntries(FilterProc *proc, uint32_t headerSize, uint8_t *header);
// The next `size`-byte record of the open child from bufBase on, or null at
// the end of its data. Set bufBase to the first record's offset, and bufIndex
// and bufFill to 0, before the first call.
const uint8_t *NextRecord(FilterProc *proc, uint32_t size);
// The next entry; false at the end of the data.
bool NextEntry(FilterProc *proc, uint32_t *tag, uint64_t *value);

template <typename Entry>
void ForEachEntry(FilterProc *proc, uint32_t headerSize, uint8_t *header, Entry &&entry) {
  BeginEntries(proc, headerSize, header);
  uint32_t tag = 0;
  uint64_t value = 0;
  while (NextEntry(proc, &tag, &value)) entry(tag, value);
  EndChild(proc);
}

}  // namespace msgfilter::extended

#endif
