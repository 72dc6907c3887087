// The classic rendering and the steps the extended rendering shares with it.
// The entry points VwStreamOpen, VwStreamSection and VwStreamRead
// (../interface/stream_entries.cpp) call these steps in order and choose
// between ReadPass and the extended pass; nothing here knows the extended
// rendering, and what a step needs of it comes as a parameter.
//
//   stream_open.cpp      BindDocument, ReadMessageKind (the kind and the
//                        string width, 8-bit or UTF-16LE), OpenPropertyStream
//   names.cpp            MakeSubstgName, AppendHex, CopyNameSlot
//   property_reader.cpp  ReadU16, ReadU32 over the open child
//   property_scan.cpp    ScanProperties
//   section_start.cpp    DefineSections, CountListValues
//   field_table.h/.cpp   the FieldState table, as data
//   field_sequence.cpp   ReadPass, EmitFieldHeader
//   text/                a child's text: the character rules over a unit
//                        decoder (text/text_output.h)
#ifndef MSGFILTER_SRC_RENDER_RENDER_H
#define MSGFILTER_SRC_RENDER_RENDER_H

#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter {

// Binds the instance to the document's storage and resets the read
// position and the string width: before the host is asked anything, so that
// it holds after every return of the open.
void BindDocument(FilterProc *proc, HostFile storage);

// Lets the host's query refuse the storage (false), then decides the message
// kind and the string width from the class stream.
bool ReadMessageKind(FilterProc *proc, HostFile storage);

// Opens the property stream, which stays open for the section start.
bool OpenPropertyStream(FilterProc *proc, HostFile storage);

// The five section definitions.
void DefineSections(const FilterProc *proc);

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

// Reads the open property stream's entries after its `headerSize` bytes to
// its end, records importance, sensitivity and the list and detail stream
// names, and closes the stream.
void ScanProperties(FilterProc *proc, uint32_t headerSize);

// Measures the list stream to set valueCount; resets valueIndex.
void CountListValues(FilterProc *proc);

// One pass over the field states; returns the answer to its closing break.
uint16_t ReadPass(HostFile file, FilterProc *proc);

// The five calls that open a labelled field.
void EmitFieldHeader(FilterProc *proc, uint32_t label);

}  // namespace msgfilter

#endif
