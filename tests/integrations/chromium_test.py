#!/usr/bin/env python3
"""msgview's HTML page in a real browser: Chromium, headless, reads the sample
note's page as a DOM and as a screenshot, and a message whose fields hold
markup and script text."""

import html.parser
import os
import struct
import zlib
from pathlib import Path

import harness

WIDTH, HEIGHT = 800, 600


def chromium_command(tmp: Path, *args: str) -> list[str]:
    profile = Path(tmp) / f"profile-{len(list(Path(tmp).glob('profile-*')))}"
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-quic", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        # Chromium refuses to run as root inside its sandbox.
        command.append("--no-sandbox")
    return command + list(args)


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def text(self) -> str:
        return "".join(c if isinstance(c, str) else ("\n" if c.tag == "br" else c.text())
                       for c in self.children)

    def elements(self):
        for child in self.children:
            if isinstance(child, Node):
                yield child
                yield from child.elements()


class DomParser(html.parser.HTMLParser):
    """The serialized DOM back into a tree (Chromium writes every element
    closed, so no HTML repair is needed)."""
    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
            "source", "track", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", [], None)
        self.current = self.root

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.current)
        self.current.children.append(node)
        if tag not in self.VOID:
            self.current = node

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.children.append(data)


def parse_dom(text: str) -> Node:
    parser = DomParser()
    parser.feed(text)
    parser.close()
    return parser.root


def read_png(data: bytes) -> tuple[int, int, list[bytes], int]:
    """Width, height, the unfiltered rows and the bytes per pixel of an 8-bit
    RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    assert depth == 8 and color in (2, 6) and interlace == 0, header
    bpp = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = previous[i], (previous[i - bpp] if i >= bpp else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        else:
            assert kind == 0, f"filter type {kind}"
        rows.append(bytes(line))
        previous = line
    return width, height, rows, bpp


def ink_bands(rows: list[bytes], bpp: int) -> list[tuple[int, int]]:
    """Runs of rows holding dark (text) pixels: the lines of text on the
    page, top to bottom."""
    bands, start = [], None
    for y, row in enumerate(rows):
        dark = any(row[i] + row[i + 1] + row[i + 2] < 3 * 128 for i in range(0, len(row), bpp))
        if dark and start is None:
            start = y
        elif not dark and start is not None:
            bands.append((start, y))
            start = None
    if start is not None:
        bands.append((start, len(rows)))
    return bands


# Field values and a body made of markup, script and character references:
# each field by its label, with the string property that holds it.
def column_starts(rows: list[bytes], bpp: int, gap: int = 12) -> list[int]:
    """The x where each run of dark pixels begins in a band of rows, runs
    closer than gap pixels counting as one (the words of a cell)."""
    width = len(rows[0]) // bpp
    dark = [any(sum(row[x * bpp:x * bpp + 3]) < 3 * 128 for row in rows) for x in range(width)]
    starts, last = [], None
    for x, ink in enumerate(dark):
        if ink:
            if last is None or x - last > gap:
                starts.append(x)
            last = x
    return starts


HOSTILE_FIELDS = [
    ("To", "0E04001E", '<b>Ann</b> & "Bob" <img src=x onerror="alert(1)">'),
    ("Cc", "0E03001E", "<iframe src=\"javascript:alert(2)\"></iframe> &amp; &lt;"),
    ("Subject", "0037001E", "</title><script>alert('subject')</script>"),
    ("Company", "3A16001E", "<svg onload=alert(4)><style>*{display:none}</style>"),
]
HOSTILE_BODY = ("</div><script>document.write('body')</script>\n"
                "<a href=\"javascript:alert(3)\">click</a> <!-- comment --> ]]> &#60; &\n"
                "</body></html><p>after")


class ChromiumPage(harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.env = harness.tool_environment(self.tmp)

    def page(self, message: Path) -> Path:
        out = self.tmp / (message.stem + ".html")
        result = harness.run([str(harness.setup().msgview), "-q", "-f", "html", str(message)],
                             env=self.env)
        out.write_text(result.stdout)
        return out

    def dump_dom(self, page: Path) -> Node:
        result = harness.run(chromium_command(self.tmp, "--dump-dom", page.as_uri()),
                             env=self.env, timeout=120)
        self.assertIn("<html", result.stdout)
        return parse_dom(result.stdout)

    def fields_of(self, dom: Node) -> list[tuple[str, str]]:
        cells = []
        for row in (e for e in dom.elements() if e.tag == "tr"):
            kids = [c for c in row.children if isinstance(c, Node)]
            self.assertEqual([k.tag for k in kids], ["th", "td"], "a row of label and value")
            cells.append((kids[0].text(), kids[1].text()))
        return cells

    def body_of(self, dom: Node) -> str:
        """The text of the one element that follows the field table."""
        body = next(e for e in dom.elements() if e.tag == "body")
        after = [c for c in body.children if isinstance(c, Node) and c.tag != "table"]
        self.assertEqual(len(after), 1, "one element holds the message body")
        return after[0].text()

    def assert_inert(self, dom: Node):
        tags = [e.tag for e in dom.elements()]
        allowed = {"html", "head", "meta", "title", "style", "body", "table", "tbody", "tr",
                   "th", "td", "div"}
        self.assertEqual(sorted(set(tags) - allowed), [], "elements beyond the page's own")
        self.assertEqual(tags.count("script"), 0)
        self.assertEqual(tags.count("style"), 1)
        for element in dom.elements():
            for name in element.attrs:
                self.assertFalse(name.startswith("on"), f"{element.tag} has {name}")
                self.assertNotIn(name, ("src", "href"), f"{element.tag} loads {name}")

    def test_sample_note_as_a_dom(self):
        note = harness.setup().source_dir / "examples" / "note.msg"
        expected = harness.json_lines(harness.run(
            [str(harness.setup().msgview), "-q", "-f", "json", str(note)]).stdout)[0]
        dom = self.dump_dom(self.page(note))
        self.assert_inert(dom)
        self.assertEqual(self.fields_of(dom),
                         [(f["label"], f["value"]) for f in expected["fields"]])
        self.assertEqual([e.text() for e in dom.elements() if e.tag == "title"],
                         ["Quarterly report"])
        body = self.body_of(dom)
        self.assertEqual(body.split("\n"), ["Hello Ann,", "", "the quarterly report is attached.",
                                            "Figures are final.", "", "Regards,", "Bob"])

    def test_sample_note_as_a_screenshot(self):
        note = harness.setup().source_dir / "examples" / "note.msg"
        shot = self.tmp / "note.png"
        harness.run(chromium_command(self.tmp, "--hide-scrollbars",
                                     f"--window-size={WIDTH},{HEIGHT}",
                                     f"--screenshot={shot}", self.page(note).as_uri()),
                    env=self.env, timeout=120)
        width, height, rows, bpp = read_png(shot.read_bytes())
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        background = rows[0][:3]
        self.assertEqual(background, b"\xff\xff\xff", "the page's white background")
        bands = ink_bands(rows, bpp)
        # Five field rows (To, Cc, Subject, Importance, Categories: the
        # sample's follow-up and flag are classic fields without the named
        # properties the extended rendering reads them from), then the
        # body's five lines of text, each on its own line: a body run
        # together, or a blank page, has fewer.
        self.assertEqual(len(bands), 5 + 5, bands)
        # The field rows form two columns: every label starts at the same x
        # (give or take a glyph's side bearing), and so does every value,
        # well to the right of it.
        starts = [column_starts(rows[top:bottom], bpp) for top, bottom in bands[:5]]
        self.assertTrue(all(len(s) >= 2 for s in starts), starts)
        for column in (0, 1):
            xs = [s[column] for s in starts]
            self.assertLessEqual(max(xs) - min(xs), 3, starts)
        self.assertGreater(starts[0][1] - starts[0][0], 40, starts)

    def test_markup_and_script_in_fields_stay_text(self):
        lines = ["class IPM.Note"] + [f"string {tag} {value}" for _, tag, value in HOSTILE_FIELDS]
        lines += ["string 1000001E <<END"] + HOSTILE_BODY.split("\n") + ["END", ""]
        message = harness.write_message(self.tmp / "hostile.msg", "\n".join(lines))
        dom = self.dump_dom(self.page(message))
        self.assert_inert(dom)
        self.assertEqual([e.text() for e in dom.elements() if e.tag == "title"],
                         [HOSTILE_FIELDS[2][2]])
        self.assertEqual(self.fields_of(dom), [(label, value) for label, _, value in HOSTILE_FIELDS])
        self.assertEqual(self.body_of(dom), HOSTILE_BODY)

if __name__ == "__main__":
    harness.main(["chromium"])
