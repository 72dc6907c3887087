#!/usr/bin/env python3
"""Generates the filter's code-page decoding tables and their test golden.

    gen_codepages.py [--out-dir DIR]   write the two files under DIR (default:
                                       the repository root)
    gen_codepages.py --check           exit 1 when a checked-in file differs
                                       from what this script generates

Writes
    src/codepages/codepage_tables.cpp  the tables of every supported page
    tests/text/codepage_golden.inc     per page: a hash of the decoding of every
                                       single byte and every lead/trail pair
                                       (UTF-8: of every 1- and 2-byte sequence
                                       and a sample of the longer ones), and
                                       the set of lead bytes

The mappings come from Python's codecs, with these changes towards what
Windows' MultiByteToWideChar gives (see DEVIATIONS):
  - the Windows single-byte pages (874, 1250..1258): a byte of 0x80..0x9F
    that the codec leaves undefined decodes as the C1 control of the same
    value (U+0081 for 0x81 in 1252, ...); other undefined bytes stay U+FFFD;
  - 1255: 0xCA is U+05BA (HEBREW POINT HOLAM HASER FOR VAV);
  - 936: 0x80 alone is U+20AC; the user-defined pairs that GBK leaves
    undefined decode to the private-use code points GB18030 gives them.

The golden's expected decodings are computed from the codecs and the rules
below directly, not from the packed tables, so a packing or lookup fault in
the C++ shows as a hash mismatch.

Decoding rules (the C++ in src/codepages/codepage.h follows them):
  - every page decodes 0x00..0x7F as U+0000..U+007F;
  - single-byte page: a byte the page does not define is U+FFFD;
  - double-byte page: a lead byte and a trail byte that form a defined pair
    are its code unit. A lead byte whose next byte does not complete a
    defined pair is one U+FFFD; the next byte is then decoded afresh when it
    is a character on its own (ASCII, or a defined single byte), and is
    consumed with the lead byte (one U+FFFD for both) otherwise. A lead byte
    at the end of the stream is U+FFFD;
  - UTF-8: well-formed sequences as UTF-16 (a surrogate pair above U+FFFF);
    each maximal subpart of an ill-formed sequence is one U+FFFD.
"""

import codecs
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import generated_files  # noqa: E402

LEAD = 0  # marker in the table of bytes 0x80..0xFF: a lead byte
BAD = 0xFFFD

# (id, codec, kind, comment)
SINGLE_BYTE = [
    (874, "cp874", "Thai (Windows)"),
    (1250, "cp1250", "Central European (Windows)"),
    (1251, "cp1251", "Cyrillic (Windows)"),
    (1252, "cp1252", "Western European (Windows)"),
    (1253, "cp1253", "Greek (Windows)"),
    (1254, "cp1254", "Turkish (Windows)"),
    (1255, "cp1255", "Hebrew (Windows)"),
    (1256, "cp1256", "Arabic (Windows)"),
    (1257, "cp1257", "Baltic (Windows)"),
    (1258, "cp1258", "Vietnamese (Windows)"),
    (20127, "ascii", "US-ASCII"),
]
# ISO-8859-n is 28590 + n; there is no ISO-8859-12 (28602).
for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15):
    SINGLE_BYTE.append((28590 + n, "iso8859_%d" % n, "ISO-8859-%d" % n))

DOUBLE_BYTE = [
    (932, "cp932", "Japanese, Shift_JIS (Microsoft)"),
    (936, "gbk", "Simplified Chinese, GBK"),
    (949, "cp949", "Korean, Unified Hangul Code"),
    (950, "cp950", "Traditional Chinese, Big5 (Microsoft)"),
]
UTF8 = 65001
WINDOWS_SINGLE_BYTE = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}

DEVIATIONS = """\
Where these tables differ from Python's codecs, to decode as Windows does:
  874, 1250..1258  undefined bytes in 0x80..0x9F are the C1 controls
  1255             0xCA is U+05BA
  936              0x80 is U+20AC; user-defined pairs (AAA1..AFFE,
                   F8A1..FEFE, A140..A7A0) are private use, as in GB18030
Known differences kept (Windows differs; U+FFFD here unless noted):
  874, 1253, 1255, 1257 and ISO-8859-3/6/7/8/11: undefined bytes above 0x9F
  949              user-defined lead bytes C9 and FE
  950              the user-defined areas (leads 81..A0 and FA..FE, and
                   C8); C6A1..C7FC keep the kana and symbols of Python's
                   cp950, where Windows has user-defined characters
  932, 936, 949, 950  an undefined pair that Windows turns into its default
                   character (U+30FB for 932) is U+FFFD here
Best-fit mappings are an encoding matter and play no part in decoding."""


def decode_strict(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def single_unit(page_id, codec, byte):
    """The code unit of one byte (LEAD when it needs a trail byte, BAD when
    it is undefined)."""
    if byte < 0x80:
        return byte
    text = decode_strict(codec, bytes([byte]))
    if text is not None:
        assert ord(text) <= 0xFFFF and ord(text) not in (LEAD, BAD)
        return ord(text)
    if page_id in WINDOWS_SINGLE_BYTE and byte <= 0x9F:
        return byte
    if page_id == 1255 and byte == 0xCA:
        return 0x05BA
    if page_id == 936 and byte == 0x80:
        return 0x20AC
    return BAD


def pair_unit(page_id, codec, lead, trail):
    """The code unit of a lead/trail pair, or None."""
    text = decode_strict(codec, bytes([lead, trail]))
    if text is None and page_id == 936:
        text = decode_strict("gb18030", bytes([lead, trail]))
        if text is not None and not 0xE000 <= ord(text) <= 0xF8FF:
            text = None
    if text is None:
        return None
    assert ord(text) <= 0xFFFF and ord(text) not in (LEAD, BAD), (page_id, lead, trail)
    return ord(text)


class DoubleBytePage:
    def __init__(self, page_id, codec):
        self.id = page_id
        self.codec = codec
        self.pairs = {}
        self.high = []
        for byte in range(0x80, 0x100):
            unit = single_unit(page_id, codec, byte)
            mapped = {}
            if unit == BAD:
                for trail in range(0x100):
                    pair = pair_unit(page_id, codec, byte, trail)
                    if pair is not None:
                        mapped[trail] = pair
            if mapped:
                self.pairs[byte] = mapped
                unit = LEAD
            self.high.append(unit)

    def is_lead(self, byte):
        return byte >= 0x80 and self.high[byte - 0x80] == LEAD

    def single(self, byte):
        return byte if byte < 0x80 else self.high[byte - 0x80]


class SingleBytePage:
    def __init__(self, page_id, codec):
        self.id = page_id
        self.codec = codec
        self.high = [single_unit(page_id, codec, b) for b in range(0x80, 0x100)]
        assert LEAD not in self.high

    def is_lead(self, byte):
        return False

    def single(self, byte):
        return byte if byte < 0x80 else self.high[byte - 0x80]


# --- the reference decoding, for the golden ---

def reference_decode(page, data):
    """Decodes a whole stream by the rules above, from the codecs' mappings
    (not from the packed tables)."""
    units = []
    i = 0
    while i < len(data):
        byte = data[i]
        if not page.is_lead(byte):
            units.append(page.single(byte))
            i += 1
            continue
        if i + 1 == len(data):
            units.append(BAD)
            i += 1
            continue
        trail = data[i + 1]
        pair = page.pairs[byte].get(trail)
        if pair is not None:
            units.append(pair)
            i += 2
            continue
        units.append(BAD)
        alone = page.single(trail)
        i += 1 if (not page.is_lead(trail) and alone != BAD) else 2
    return units


def utf16_units(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    return [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]


FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
SEPARATOR = 0xFFFF  # after each case's units; no page decodes to it


def fnv(hash_value, units):
    for unit in units:
        hash_value = ((hash_value ^ unit) * FNV_PRIME) & 0xFFFFFFFFFFFFFFFF
    return hash_value


def table_cases(page):
    """Every single byte, then every pair of a byte >= 0x80 and any byte."""
    for byte in range(0x100):
        yield bytes([byte])
    if isinstance(page, DoubleBytePage):
        for lead in range(0x80, 0x100):
            for trail in range(0x100):
                yield bytes([lead, trail])


# The bytes the longer UTF-8 cases are built from: each boundary of the
# continuation ranges and of the lead bytes.
UTF8_SAMPLE = [0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
               0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF]


def utf8_cases():
    """Every 1- and 2-byte sequence; every lead >= 0xC0 with every second
    byte and a sampled third; sampled 4-byte sequences."""
    for byte in range(0x100):
        yield bytes([byte])
    for first in range(0x100):
        for second in range(0x100):
            yield bytes([first, second])
    for first in range(0xC0, 0x100):
        for second in range(0x100):
            for third in UTF8_SAMPLE:
                yield bytes([first, second, third])
    for first in range(0xF0, 0xF8):
        for second in UTF8_SAMPLE:
            for third in UTF8_SAMPLE:
                for fourth in UTF8_SAMPLE:
                    yield bytes([first, second, third, fourth])


def page_hash(cases, decode):
    hash_value = FNV_OFFSET
    count = 0
    for data in cases:
        hash_value = fnv(hash_value, decode(data) + [SEPARATOR])
        count += 1
    return hash_value, count


# --- output ---

HEADER = """\
// Generated by tools/codepages/gen_codepages.py from Python 3's codecs:
// do not edit. Regenerate with `python3 tools/codepages/gen_codepages.py`.
"""


def format_units(units, indent="    ", per_line=12):
    lines = []
    for i in range(0, len(units), per_line):
        lines.append(indent + ", ".join("0x%04X" % u for u in units[i:i + per_line]) + ",")
    return "\n".join(lines)


def tables_source(pages):
    out = [HEADER.format(version=python_version()).rstrip("\n")]
    out.append("//\n" + "\n".join(("// " + line).rstrip() for line in DEVIATIONS.splitlines()))
    out.append("""
#include <cstddef>
#include <cstdint>

#include "codepage.h"

namespace msgfilter::codepages {

// clang-format off
namespace {
""")
    entries = []
    for page in pages:
        name = str(page.id)
        out.append("// %d: %s" % (page.id, page.comment))
        out.append("constexpr std::uint16_t kHigh%s[128] = {\n%s\n};" % (
            name, format_units(page.high)))
        if isinstance(page, DoubleBytePage):
            packed = []
            ranges = []
            for lead in range(0x80, 0x100):
                mapped = page.pairs.get(lead)
                if not mapped:
                    ranges.append("{0, 0, 0}")
                    continue
                first, last = min(mapped), max(mapped)
                ranges.append("{%d, 0x%02X, %d}" % (len(packed), first, last - first + 1))
                packed.extend(mapped.get(t, BAD) for t in range(first, last + 1))
            assert len(packed) <= 0xFFFF
            out.append("constexpr LeadRange kLeads%s[128] = {\n%s\n};" % (name, "\n".join(
                "    " + ", ".join(ranges[i:i + 6]) + "," for i in range(0, 128, 6))))
            out.append("constexpr std::uint16_t kPairs%s[%d] = {\n%s\n};" % (
                name, len(packed), format_units(packed)))
            entries.append("    {%d, CodePageKind::kDoubleByte, kHigh%s, kLeads%s, kPairs%s}," % (
                page.id, name, name, name))
        else:
            entries.append("    {%d, CodePageKind::kSingleByte, kHigh%s, nullptr, nullptr}," % (
                page.id, name))
        out.append("")
    entries.append("    {%d, CodePageKind::kUtf8, nullptr, nullptr, nullptr}," % UTF8)
    entries.sort(key=lambda line: int(line.split("{")[1].split(",")[0]))
    out.append("}  // namespace\n")
    out.append("// Sorted by id, for FindCodePage's binary search.")
    out.append("extern const CodePage kCodePages[] = {\n%s\n};" % "\n".join(entries))
    out.append("extern const std::size_t kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];")
    out.append("// clang-format on")
    out.append("\n}  // namespace msgfilter::codepages\n")
    return "\n".join(out)


def golden_source(pages):
    out = [HEADER.format(version=python_version())]
    out.append("""\
// For each page: the FNV-1a hash (64 bits, over 16-bit units) of the units
// that decoding every case gives, each case's units followed by 0xFFFF; the
// number of cases; and the page's lead bytes as a 256-bit set.
// Single-byte pages: every byte alone. Double-byte pages: every byte alone,
// then every pair of a byte >= 0x80 and any byte. UTF-8: see
// gen_codepages.py's utf8_cases(), which the test repeats.
// {id, hash, cases, {lead bits 0..63, 64..127, 128..191, 192..255}}
""")
    for page in pages:
        hash_value, count = page_hash(table_cases(page), lambda d, p=page: reference_decode(p, d))
        words = [0, 0, 0, 0]
        for byte in range(0x100):
            if page.is_lead(byte):
                words[byte // 64] |= 1 << (byte % 64)
        out.append("{%d, 0x%016XULL, %d, {0x%016XULL, 0x%016XULL, 0x%016XULL, 0x%016XULL}}," % (
            page.id, hash_value, count, *words))
    hash_value, count = page_hash(
        utf8_cases(), lambda d: utf16_units(d.decode("utf-8", "replace")))
    out.append("{%d, 0x%016XULL, %d, {0, 0, 0, 0}}," % (UTF8, hash_value, count))
    return "\n".join(out) + "\n"


def python_version():
    return "%d.%d" % sys.version_info[:2]


def build_pages():
    pages = []
    for page_id, codec, comment in SINGLE_BYTE:
        codecs.lookup(codec)
        page = SingleBytePage(page_id, codec)
        page.comment = comment
        pages.append(page)
    for page_id, codec, comment in DOUBLE_BYTE:
        page = DoubleBytePage(page_id, codec)
        page.comment = comment
        pages.append(page)
    return pages


def main():
    args = generated_files.arguments(__doc__)
    pages = build_pages()
    files = {
        os.path.join("src", "codepages", "codepage_tables.cpp"): tables_source(pages),
        os.path.join("tests", "text", "codepage_golden.inc"): golden_source(pages),
    }
    return generated_files.write_or_check("gen_codepages", files, args.out_dir, args.check)


if __name__ == "__main__":
    sys.exit(main())
