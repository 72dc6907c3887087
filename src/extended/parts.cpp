#include "parts.h"

#include <cstring>

#include "../host/file_ops.h"
#include "../layout.h"
#include "extended.h"
#include "extended_calls.h"
#include "html_charset.h"
#include "path.h"
#include "string_open.h"

namespace msgfilter::extended {

namespace {

// PidTagNativeBody's values: the form the message's body was written in.
constexpr uint64_t kNativePlain = 1;
constexpr uint64_t kNativeRtf = 2;
constexpr uint64_t kNativeHtml = 3;

bool OpenTyped(FilterProc *proc, uint16_t id, uint16_t type, char *name) {
  Path().WithTag(layout::TagOf(id, type), name);
  return OpenChild(proc, proc->storage, name);
}

// Fills `record` for the part `source` when the message stores it with
// bytes in it: its path, size, width and code page.
bool ReadPart(FilterProc *proc, const PartSource &source, PartRecord *record) {
  *record = PartRecord{};
  record->size = sizeof *record;
  record->kind = source.kind;
  char name[kPathRoom];
  uint16_t type = 0;
  if (PresentType(proc, source.id) == kTypeAbsent) return false;
  if (source.binary && OpenTyped(proc, source.id, layout::kTypeBinary, name)) {
    type = layout::kTypeBinary;
  } else {
    type = OpenString(proc, Path(), source.id);
    if (type != 0) Path().WithTag(layout::TagOf(source.id, type), name);
  }
  if (type == 0) return false;
  record->dataSize = proc->position.childSize;
  if (source.kind == VW_PART_HTML_BODY && record->dataSize != 0) {
    const uint32_t held = type == layout::kTypeUnicode ? 0 : ReadHtmlPrefix(proc);
    const HtmlEncoding encoding = HtmlEncodingOf(proc, type, held);
    record->flags = encoding.wide ? VW_PART_WIDE : 0;
    record->codePage = encoding.wide ? 0 : encoding.codePage;
  } else if (type == layout::kTypeUnicode) {
    record->flags = VW_PART_WIDE;
  } else if (type == layout::kTypeString8 || source.kind == VW_PART_RTF_BODY) {
    record->codePage = AreaOf(proc)->codePage;
  }
  CloseChild(proc);
  if (record->dataSize == 0) return false;
  const std::size_t n = std::strlen(name);
  std::memcpy(record->path, name, n < sizeof record->path ? n + 1 : sizeof record->path);
  record->path[sizeof record->path - 1] = '\0';
  return true;
}

// The kind of the body the message names as native, when it is stored
// (0 otherwise).
uint32_t NativeKind(const FilterProc *proc) {
  if (!HasFixed(proc, kFixedNativeBody)) return 0;
  switch (StateOf(proc)->fixed[kFixedNativeBody] & 0xFFFFFFFFu) {
    case kNativePlain:
      return VW_PART_PLAIN_BODY;
    case kNativeRtf:
      return VW_PART_RTF_BODY;
    case kNativeHtml:
      return VW_PART_HTML_BODY;
    default:
      return 0;
  }
}

// The RTF is marked as out of step with the plain text.
bool RtfOutOfSync(const FilterProc *proc) {
  return HasFixed(proc, kFixedRtfInSync) && (StateOf(proc)->fixed[kFixedRtfInSync] & 0xFFu) == 0;
}

// Emits the stored bodies in the order they are shown.
void EmitBodies(FilterProc *proc) {
  PartRecord bodies[kBodyParts];
  bool stored[kBodyParts] = {};
  for (uint32_t i = 0; i < kBodyParts; ++i) stored[i] = ReadPart(proc, kParts[i], &bodies[i]);
  // The order without a native body: HTML, RTF, plain; the plain body
  // before an RTF out of step with it.
  uint32_t order[kBodyParts] = {0, 1, 2};
  const uint32_t native = NativeKind(proc);
  if (native == 0 && RtfOutOfSync(proc) && stored[2]) {
    order[1] = 2;
    order[2] = 1;
  }
  for (uint32_t i = 0; i < kBodyParts; ++i) {
    if (kParts[order[i]].kind != native || !stored[order[i]]) continue;
    // The native form first, the others after it in their order.
    const uint32_t first = order[i];
    for (uint32_t k = i; k > 0; --k) order[k] = order[k - 1];
    order[0] = first;
    break;
  }
  bool shown = false;
  for (const uint32_t i : order) {
    if (!stored[i]) continue;
    if (!shown) bodies[i].flags |= VW_PART_SHOWN;
    shown = true;
    SoPart(proc, &bodies[i]);
  }
}

}  // namespace

void EmitParts(FilterProc *proc) {
  EmitBodies(proc);
  for (uint32_t i = kBodyParts; i < sizeof kParts / sizeof kParts[0]; ++i) {
    PartRecord record;
    if (ReadPart(proc, kParts[i], &record)) SoPart(proc, &record);
  }
}

}  // namespace msgfilter::extended
