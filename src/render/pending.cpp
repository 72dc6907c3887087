// Placeholder stream entry points until the renderer lands; replaced by the
// units of this folder.
#include <msgfilter/entry.h>

int16_t VwStreamOpen(HostFile, uint32_t, uint32_t, uint32_t, FilterProc *) {
  return VW_STATUS_CANNOT_OPEN;
}
int16_t VwStreamSection(HostFile, FilterProc *) { return VW_STATUS_OK; }
int16_t VwStreamRead(HostFile, FilterProc *) { return VW_STATUS_OK; }
