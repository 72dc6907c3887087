// The renderer's units and what they share. The entry points VwStreamOpen,
// VwStreamSection and VwStreamRead are declared in <msgfilter/entry.h>.
//
//   stream_open.cpp      VwStreamOpen: binds the document, decides its kind
//                        and its string width (8-bit or UTF-16LE)
//   names.cpp            MakeSubstgName, AppendHex
//   property_reader.cpp  ReadU16, ReadU32 over the open child
//   property_scan.cpp    ScanProperties
//   section_start.cpp    VwStreamSection, CountListValues
//   field_table.h/.cpp   the FieldState table, as data
//   field_sequence.cpp   VwStreamRead, ReadPass, EmitFieldHeader
//   text/                a child's text: the character rules over a unit
//                        decoder (text/text_output.h)
#ifndef MSGFILTER_SRC_RENDER_RENDER_H
#define MSGFILTER_SRC_RENDER_RENDER_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter {

inline constexpr char kClassStreamName[] = "__substg1.0_001A001E";
inline constexpr char kWideClassStreamName[] = "__substg1.0_001A001F";
inline constexpr char kPropertyStreamName[] = "__properties_version1.0";

// Writes "__substg1.0_", the 8 uppercase hexadecimal digits of `tag` and a
// zero byte: 21 bytes at `destination`.
void MakeSubstgName(uint32_t tag, char *destination);

// Writes `count` uppercase hexadecimal digits of `value`, most significant
// first, and a zero byte after them.
void AppendHex(uint32_t value, char *destination, uint16_t count);

// Copies the zero-terminated name in a name slot of `slotSize` bytes to
// `destination` (room for `slotSize` bytes); returns its length. A slot
// without a zero byte is cut at its end.
uint32_t CopyNameSlot(char *destination, const char *slot, uint32_t slotSize);

// The next two bytes of the open child, the first as the low byte, or 0xFFFF
// at the end of the data.
uint16_t ReadU16(FilterProc *proc);

// Two ReadU16: the low half, then the high half. 0xFFFFFFFF at the end.
uint32_t ReadU32(FilterProc *proc);

// Reads the open property stream to its end, records importance,
// sensitivity and the list and detail stream names, and closes the stream.
void ScanProperties(FilterProc *proc);

// Measures the list stream to set valueCount; resets valueIndex.
void CountListValues(FilterProc *proc);

// One pass over the field states; returns the answer to its closing break.
uint16_t ReadPass(HostFile file, FilterProc *proc);

// The five calls that open a labelled field.
void EmitFieldHeader(FilterProc *proc, uint32_t label);

}  // namespace msgfilter

#endif
