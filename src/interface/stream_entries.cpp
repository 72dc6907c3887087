// The three stream entry points. Each runs the steps the two renderings
// share (../render/) and chooses, for a document whose host asked for it, the
// extended rendering's own steps (../extended/): the request is latched at
// the open, before the host is asked anything, and holds for the document.
#include <msgfilter/entry.h>

#include "../extended/extended.h"
#include "../layout.h"
#include "../render/render.h"

int16_t VwStreamOpen(HostFile storage, uint32_t, uint32_t, uint32_t, FilterProc *proc) {
  using namespace msgfilter;
  BindDocument(proc, storage);
  extended::LatchRequest(proc);
  if (!ReadMessageKind(proc, storage)) return VW_STATUS_CANNOT_OPEN;
  if (extended::IsExtended(proc)) extended::ReadKind(proc);
  if (!OpenPropertyStream(proc, storage)) return VW_STATUS_CANNOT_OPEN;
  return VW_STATUS_OK;
}

int16_t VwStreamSection(HostFile, FilterProc *proc) {
  using namespace msgfilter;
  const bool isExtended = extended::IsExtended(proc);
  DefineSections(proc);
  // An embedded message, which only an extended host hands over as such, has
  // the shorter header.
  ScanProperties(proc, isExtended ? extended::PropertyHeaderSize(proc) : layout::kTopHeaderSize);
  CountListValues(proc);
  if (isExtended) extended::PrepareDocument(proc);
  return VW_STATUS_OK;
}

int16_t VwStreamRead(HostFile storage, FilterProc *proc) {
  using namespace msgfilter;
  if (extended::IsExtended(proc) && extended::IsPropertyDump(proc)) {
    while (extended::ReadPropertyPass(proc) == 0) {
    }
    return VW_STATUS_OK;
  }
  if (extended::IsExtended(proc)) {
    while (extended::ReadExtendedPass(proc) == 0) {
    }
    return VW_STATUS_OK;
  }
  while (ReadPass(storage, proc) == 0) {
  }
  return VW_STATUS_OK;
}
