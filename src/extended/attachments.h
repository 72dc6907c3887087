// One entry per attachment storage, in storage order: its record for the
// host, then its file name, size, MIME type and content id as text; an
// embedded message shows its subject and sender.
#ifndef MSGFILTER_SRC_EXTENDED_ATTACHMENTS_H
#define MSGFILTER_SRC_EXTENDED_ATTACHMENTS_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// Emits the entry of attachment `index`. False when there is none: the
// attachments have all been shown.
bool EmitAttachment(FilterProc *proc, uint32_t index, uint16_t &stop);

}  // namespace msgfilter::extended

#endif
