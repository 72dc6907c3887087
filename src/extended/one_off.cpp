#include "one_off.h"

#include <cstring>

#include "../codepages/codepage.h"
#include "../host/output_calls.h"
#include "../layout.h"
#include "extended.h"
#include "text_decoders.h"

namespace msgfilter::extended {

namespace {

// Flags (4), the provider's UID (16), version (2), flags (2).
constexpr uint32_t kUidAt = 4;
constexpr uint32_t kFlagsAt = 22;
constexpr uint32_t kStringsAt = 24;
constexpr uint16_t kUnicode = 0x8000;
constexpr uint8_t kOneOffUid[] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                  0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
constexpr uint32_t kFallbackCodePage = 1252;

// The zero-terminated string at `*at`; moves `*at` past its terminator.
bool TakeString(const uint8_t *data, uint32_t size, bool wide, uint32_t *at, InlineText *out) {
  const uint32_t step = wide ? 2 : 1;
  for (uint32_t i = *at; size - i >= step; i += step) {
    if (data[i] == 0 && (!wide || data[i + 1] == 0)) {
      out->at = *at;
      out->bytes = i - *at;
      *at = i + step;
      return true;
    }
  }
  return false;
}

uint32_t UnitAt(const uint8_t *data, const InlineText &text, bool wide, uint32_t k) {
  return wide ? layout::Le16(data + text.at + 2 * k) : data[text.at + k];
}

}  // namespace

uint32_t InlineLe32(const uint8_t *p) { return layout::Le32(p); }

bool ParseOneOff(const uint8_t *data, uint32_t size, OneOff *out) {
  if (size < kStringsAt || std::memcmp(data + kUidAt, kOneOffUid, sizeof kOneOffUid) != 0) {
    return false;
  }
  out->wide = (layout::Le16(data + kFlagsAt) & kUnicode) != 0;
  uint32_t at = kStringsAt;
  return TakeString(data, size, out->wide, &at, &out->name) &&
         TakeString(data, size, out->wide, &at, &out->type) &&
         TakeString(data, size, out->wide, &at, &out->address);
}

bool InlineTextIs(const uint8_t *data, const InlineText &text, bool wide, const char *ascii) {
  const uint32_t units = wide ? text.bytes / 2 : text.bytes;
  if (units != std::strlen(ascii)) return false;
  for (uint32_t k = 0; k < units; ++k) {
    uint32_t unit = UnitAt(data, text, wide, k);
    uint32_t want = static_cast<uint8_t>(ascii[k]);
    if (unit >= 'a' && unit <= 'z') unit -= 'a' - 'A';
    if (want >= 'a' && want <= 'z') want -= 'a' - 'A';
    if (unit != want) return false;
  }
  return true;
}

bool InlineHasText(const uint8_t *data, const InlineText &text, bool wide) {
  const uint32_t units = wide ? text.bytes / 2 : text.bytes;
  for (uint32_t k = 0; k < units; ++k) {
    const uint32_t unit = UnitAt(data, text, wide, k);
    if (unit > 0x20 && (unit < 0x7F || unit > 0x9F)) return true;
  }
  return false;
}

void EmitInlineText(FilterProc *proc, const uint8_t *data, const InlineText &text, bool wide) {
  const uint8_t *p = data + text.at;
  const uint8_t *const end = p + text.bytes;
  if (wide) {
    const CheckedUtf16LeDecoder decoder;
    while (end - p >= 2) {
      const text::Decoded d = decoder.Decode(p, static_cast<uint32_t>(end - p));
      if (d.bytes == 0) {
        SoChar(proc, kReplacement);  // a high surrogate cut by the end
        break;
      }
      for (uint32_t k = 0; k < d.count; ++k) {
        if (ExtendedUnits::Emits(d.units[k])) SoChar(proc, d.units[k]);
      }
      p += d.bytes;
    }
    return;
  }
  const codepages::CodePage *page = codepages::FindCodePage(AreaOf(proc)->codePage);
  if (page == nullptr) page = codepages::FindCodePage(kFallbackCodePage);
  const CodePageDecoder decoder{page};
  while (p < end) {
    const text::Decoded d = decoder.Decode(p, static_cast<uint32_t>(end - p));
    if (d.bytes == 0) {
      SoChar(proc, kReplacement);  // a sequence cut by the end
      break;
    }
    for (uint32_t k = 0; k < d.count; ++k) {
      if (ExtendedUnits::Emits(d.units[k])) SoChar(proc, d.units[k]);
    }
    p += d.bytes;
  }
}

}  // namespace msgfilter::extended
