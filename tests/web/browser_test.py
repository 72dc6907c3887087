#!/usr/bin/env python3
"""The browser page (web/) in headless Chromium, driven over its DevTools
protocol: messages go in through the file picker, and what the page shows
must be what msgview -f html prints for the same file, byte for byte; bad
files show msgview's error line while the others render; the page loads
nothing but its own files; a rendered message is a real picture; and the
page works opened from disk as well as from a static server.

  python3 browser_test.py --page WASM_BUILD/web --msgview BUILD/cli/msgview \\
      --msgfixture BUILD/tools/msgfixture/msgfixture \\
      --source-dir REPO --corpus REPO/../shared/corpus [--report times.json] \\
      [--badfiles-writer BUILD/tests/badfiles/badfiles_write]
"""

import argparse
import base64
import functools
import html
import http.server
import json
import re
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "integrations"))
from chromium_test import chromium_command, ink_bands, read_png  # noqa: E402

import cdp  # noqa: E402

ARGS: argparse.Namespace | None = None
# Rounds of the timing against the peer: each side renders every file once a
# round, the two taking turns.
TIMED_ROUNDS = 3
# Seconds between a page being ready and its files coming, as a person picks
# them.
PICKING_S = 0.5
PAGE_FILES = {"index.html", "page.js", "msgview-module.js", "msgview-wasm.js"}

# What the page reports of each message it was given.
SECTIONS = """JSON.stringify(Array.from(document.querySelectorAll('section.message'), s => ({
  name: s.querySelector('h2').textContent,
  state: s.dataset.state,
  ms: s.dataset.ms ? Number(s.dataset.ms) : null,
  renderMs: s.dataset.renderMs ? Number(s.dataset.renderMs) : null,
  html: s.querySelector('iframe') ? s.querySelector('iframe').srcdoc : null,
  sandbox: s.querySelector('iframe') ? s.querySelector('iframe').getAttribute('sandbox') : null,
  fields: s.querySelector('iframe') && s.querySelector('iframe').contentDocument
      ? s.querySelector('iframe').contentDocument.querySelectorAll('table.fields tr').length : -1,
  error: s.querySelector('.error') ? s.querySelector('.error').textContent : null,
  attachments: Array.from(s.querySelectorAll('ul.attachments > li'), li => ({
    text: li.firstChild.textContent,
    download: li.querySelector('a') ? li.querySelector('a').download : null,
    open: li.querySelector('button') !== null}))})))"""
# The texts of a frame's field rows, and of its body.
FRAME_TEXT = """JSON.stringify(((doc) => ({
  rows: Array.from(doc.querySelectorAll('table.fields tr'),
                   tr => [tr.querySelector('th').textContent, tr.querySelector('td').textContent]),
  body: doc.querySelector('div.body') ? doc.querySelector('div.body').textContent : null,
  formatted: doc.querySelector('div.body.formatted') !== null,
  shown: doc.querySelector('div.body') ? doc.querySelector('div.body').innerText : null}))(
  document.querySelectorAll('section.message')[%d].querySelector('iframe').contentDocument))"""
FRAME_SANDBOX = "allow-same-origin allow-popups allow-popups-to-escape-sandbox"
SETTLED = ("document.querySelectorAll('section.message').length === %d && "
           "Array.from(document.querySelectorAll('section.message')).every("
           "s => ['error', 'damaged', 'done'].includes(s.dataset.state))")
WATCH = """window.__violations = [];
document.addEventListener('securitypolicyviolation',
    e => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
// The longest time the page's main thread kept a 20 ms timer waiting.
window.__gap = 0;
let __last = performance.now();
setInterval(() => {
  const now = performance.now();
  window.__gap = Math.max(window.__gap, now - __last);
  __last = now;
}, 20);"""
# A message of 20 MB: a body of lines that the html view escapes.
LARGE_SIZE = 20_000_000
WORDS = "alpha beta gamma delta epsilon zeta eta theta <tag> & 'quote'".split()


def png_bytes(width: int, height: int, rgb: tuple[int, int, int]) -> bytes:
    """An 8-bit RGB PNG of one colour."""
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return (len(data).to_bytes(4, "big") + kind + data +
                (zlib.crc32(kind + data) & 0xFFFFFFFF).to_bytes(4, "big"))

    header = (width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0]))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def corpus_file(name: str) -> Path | None:
    found = sorted(ARGS.corpus.rglob(name)) if ARGS.corpus.is_dir() else []
    return found[0] if found else None


def saved_attachments(path: Path, folder: Path) -> dict[str, bytes]:
    """What msgview --attachments saves of the message: file name -> bytes."""
    subprocess.run([str(ARGS.msgview), "--attachments", str(folder), str(path)],
                   capture_output=True, check=True, timeout=60)
    return {f.name: f.read_bytes() for f in (folder / path.stem).iterdir()}


def people_time(value: str) -> str:
    """A field's value as the page shows it: an RFC 3339 UTC time as people
    read it, in UTC and named so; a day with its weekday; the rest as it is."""
    import datetime
    for pattern, shown in (("%Y-%m-%dT%H:%M:%SZ", "%a, {day} %b %Y %H:%M (UTC)"),
                           ("%Y-%m-%d", "%a, {day} %b %Y")):
        try:
            when = datetime.datetime.strptime(value, pattern)
        except ValueError:
            continue
        return when.strftime(shown.replace("{day}", str(when.day)))
    return value


def native_json(path: Path) -> dict:
    done = subprocess.run([str(ARGS.msgview), "-f", "json", str(path)], capture_output=True,
                          check=True, timeout=120)
    return json.loads(done.stdout)


def native(path: Path) -> tuple[int, bytes, str]:
    """msgview -f html on the file, run beside it, so that its error line
    names the file as the page does (by its name)."""
    done = subprocess.run([str(ARGS.msgview), "-f", "html", path.name], cwd=path.parent,
                          capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace").strip()


class Server:
    """python's static file server over the page's folder, on a free port;
    `isolated` serves it cross-origin isolated (COOP and COEP headers), where
    the browser's performance.now() is fine-grained rather than rounded to
    0.1 ms."""

    def __init__(self, folder: Path, isolated: bool = False):
        handler = functools.partial(IsolatedHandler if isolated else QuietHandler,
                                    directory=str(folder))
        self.httpd = socketserver.TCPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/index.html"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class IsolatedHandler(QuietHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="msgview-web-"))
        cls.server = Server(ARGS.page, isolated=True)
        cls.plain_server = Server(ARGS.page)
        cls.browser = cdp.Browser(chromium_command(cls.tmp, "--window-size=1000,800"))
        cls.bad = cls.make_bad_files(cls.tmp / "bad")
        cls.matrix_good, cls.matrix_bad = cls.write_matrix(cls.tmp / "matrix")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        cls.plain_server.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @staticmethod
    def make_bad_files(folder: Path) -> list[Path]:
        folder.mkdir()
        note = (ARGS.source_dir / "examples" / "note.msg").read_bytes()
        files = {
            "empty.msg": b"",
            "not-compound.msg": b"From: someone\r\nSubject: plain text, not a message\r\n",
            "truncated.msg": note[:1536],
            "header-only.msg": note[:512],
        }
        for name, data in files.items():
            (folder / name).write_bytes(data)
        return sorted(folder / name for name in files)

    @staticmethod
    def write_matrix(folder: Path) -> tuple[list[Path], list[Path]]:
        """The bad-file matrix's files (tests/badfiles), good and bad, as
        badfiles_write leaves them; none without --badfiles-writer."""
        if ARGS.badfiles_writer is None:
            return [], []
        subprocess.run([str(ARGS.badfiles_writer), str(folder)], check=True, timeout=60)
        return (sorted((folder / "good").iterdir()), sorted((folder / "bad").iterdir()))

    def open_page(self, url: str, before: str = "") -> cdp.Page:
        page = cdp.Page(self.browser)
        page.send("Page.enable")
        page.send("Network.enable")
        page.send("Runtime.enable")
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH + before})
        page.send("Page.navigate", {"url": url})
        page.wait_for_event("Page.loadEventFired")
        return page

    def feed(self, page: cdp.Page, files: list[Path], expect: int | None = None) -> list[dict]:
        document = page.send("DOM.getDocument")["root"]["nodeId"]
        picker = page.send("DOM.querySelector", {"nodeId": document, "selector": "#picker"})
        page.send("DOM.setFileInputFiles",
                  {"nodeId": picker["nodeId"], "files": [str(f.resolve()) for f in files]})
        page.wait_until(SETTLED % (expect or len(files)), timeout=300)
        return json.loads(page.evaluate(SECTIONS))

    def requests(self, page: cdp.Page) -> list[str]:
        page.drain()
        return [e["params"]["request"]["url"] for e in page.seen
                if e["method"] == "Network.requestWillBeSent"]

    def assert_like_msgview(self, files: list[Path], sections: list[dict]):
        self.assertEqual([s["name"] for s in sections], [f.name for f in files])
        for path, section in zip(files, sections):
            with self.subTest(file=path.name):
                status, out, err = native(path)
                if status == 0:
                    self.assertEqual(section["state"], "done", section["error"])
                    self.assertEqual(section["html"].encode("utf-8"), out)
                    self.assertEqual(section["sandbox"], FRAME_SANDBOX)
                    self.assertGreater(section["fields"], 0, "the frame shows the field table")
                    # The page's attachment list has an entry per Attachment
                    # row of the host's page, with the row's text.
                    rows = [html.unescape(r) for r in re.findall(
                        r"<tr><th>Attachment</th><td>(.*?)</td></tr>", out.decode("utf-8"), re.S)]
                    self.assertEqual([a["text"] for a in section["attachments"]], rows)
                elif out:
                    # Damaged part-way: what msgview rendered up to the
                    # damage, closed with its line, and its error line.
                    self.assertEqual(section["state"], "damaged", section["error"])
                    self.assertEqual(section["html"].encode("utf-8"), out)
                    self.assertIn(b'<p class="error">', out)
                    self.assertEqual(section["error"], err)
                else:
                    self.assertEqual(section["state"], "error")
                    self.assertIsNone(section["html"])
                    self.assertEqual(section["error"], err)

    def assert_only_own_files(self, page: cdp.Page, base: str):
        urls = self.requests(page)
        self.assertTrue(urls)
        for url in urls:
            # A message's own pictures, shown from data: URLs.
            if url.startswith("data:image/"):
                continue
            self.assertTrue(url.startswith(base), url)
            self.assertIn(url[len(base):], PAGE_FILES, url)
        self.assertEqual(page.evaluate("window.__violations"), [])

    def test_corpus_and_samples_from_a_server(self):
        corpus = sorted(ARGS.corpus.rglob("*.msg")) if ARGS.corpus.is_dir() else []
        examples = sorted((ARGS.source_dir / "examples").glob("*.msg"))
        files = examples + corpus
        page = self.open_page(self.server.url)
        self.assertIs(page.evaluate("crossOriginIsolated"), True)
        sections = self.feed(page, files)
        self.assert_like_msgview(files, sections)
        self.assert_only_own_files(page, self.server.url.rsplit("/", 1)[0] + "/")

    def test_timed_against_the_peer(self):
        """The page's module and @kenjiuno/msgreader (tests/web/peer) in the
        same browser run on the same files, each from the bytes in hand to
        its output (the page) or its parsed message (the peer). Each side
        loads afresh and renders every file once per round, the rounds
        alternating between the two, so that a slow spell of the machine
        falls on both; a file's time is its median over the rounds."""
        corpus = sorted(ARGS.corpus.rglob("*.msg")) if ARGS.corpus.is_dir() else []
        files = sorted((ARGS.source_dir / "examples").glob("*.msg")) + corpus
        peer_server = None
        if ARGS.peer is not None:
            folder = self.tmp / "peer"
            folder.mkdir()
            peer_dir = Path(__file__).resolve().parent / "peer"
            subprocess.run(["node", str(peer_dir / "bundle.js"),
                            str(folder / "msgreader-peer.js")], check=True)
            for name in ("index.html", "peer.js"):
                shutil.copy(peer_dir / name, folder / name)
            peer_server = Server(folder, isolated=True)
        ours: list[list[dict]] = []
        theirs: list[list[dict]] = []
        try:
            for _ in range(TIMED_ROUNDS):
                page = self.open_page(self.server.url)
                self.assertIs(page.evaluate("crossOriginIsolated"), True)
                # As a person picks files: some time after the page has
                # loaded and warmed up, the same time on both sides.
                page.wait_until("window.msgviewWarmedUp", timeout=60)
                time.sleep(PICKING_S)
                sections = self.feed(page, files)
                self.assertEqual([s["state"] for s in sections], ["done"] * len(files))
                ours.append(sections)
                page.close()
                if peer_server is None:
                    continue
                page = self.open_page(peer_server.url)
                time.sleep(PICKING_S)
                document = page.send("DOM.getDocument")["root"]["nodeId"]
                picker = page.send("DOM.querySelector",
                                   {"nodeId": document, "selector": "#picker"})
                page.send("DOM.setFileInputFiles",
                          {"nodeId": picker["nodeId"], "files": [str(f.resolve()) for f in files]})
                times = page.wait_until("window.peerTimes", timeout=300)
                self.assertEqual([t["name"] for t in times], [f.name for f in files])
                theirs.append(times)
                page.close()
        finally:
            if peer_server is not None:
                peer_server.close()
        if ARGS.report:
            report = json.loads(ARGS.report.read_text()) if ARGS.report.exists() else {}
            names = [str(f.relative_to(f.parents[1])) for f in files]
            report["messages"] = {
                name: {"total_ms": statistics.median(r[i]["ms"] for r in ours),
                       "render_ms": statistics.median(r[i]["renderMs"] for r in ours),
                       "bytes": f.stat().st_size}
                for i, (name, f) in enumerate(zip(names, files))}
            if theirs:
                report["peer"] = {
                    name: {"ms": statistics.median(r[i]["ms"] for r in theirs),
                           "error": theirs[0][i]["error"]}
                    for i, name in enumerate(names)}
            report["rounds"] = TIMED_ROUNDS
            ARGS.report.write_text(json.dumps(report, indent=1) + "\n")

    def test_bad_files_between_good_ones(self):
        note = ARGS.source_dir / "examples" / "note.msg"
        files = [self.bad[0], note, *self.bad[1:], note]
        # A plain server, without the isolation headers.
        page = self.open_page(self.plain_server.url)
        self.assertIs(page.evaluate("crossOriginIsolated"), False)
        sections = self.feed(page, files)
        self.assertEqual([s["state"] for s in sections],
                         ["error", "done", "error", "error", "error", "done"])
        self.assert_like_msgview(files, sections)
        for section in sections:
            if section["error"] is not None:
                self.assertEqual(section["error"].count("\n"), 0)
                self.assertTrue(section["error"].startswith(section["name"] + ": "))

    def test_the_bad_file_matrix_in_one_batch(self):
        """Every file of the bad-file matrix in one batch, each bad one
        between good messages (the matrix's own, the samples and a couple of
        corpus files): one error line per bad file, msgview's; for a file
        damaged part-way, the part msgview renders with its damage line; the
        good ones rendered as msgview renders them; and nothing fetched but
        the page's own files."""
        if ARGS.badfiles_writer is None:
            self.skipTest("needs --badfiles-writer")
        self.assertGreaterEqual(len(self.matrix_bad), 15)
        corpus = sorted(ARGS.corpus.rglob("*.msg"))[:2] if ARGS.corpus.is_dir() else []
        goods = (self.matrix_good + sorted((ARGS.source_dir / "examples").glob("*.msg"))
                 + corpus)
        files = []
        for i, bad in enumerate(self.matrix_bad):
            files += [goods[i % len(goods)], bad]
        files.append(goods[len(self.matrix_bad) % len(goods)])
        page = self.open_page(self.server.url)
        sections = self.feed(page, files)
        self.assert_like_msgview(files, sections)
        for path, section in zip(files, sections):
            with self.subTest(file=path.name):
                if path not in self.matrix_bad:
                    self.assertEqual(section["state"], "done", section["error"])
                    continue
                self.assertIn(section["state"], ("error", "damaged"))
                self.assertIsNotNone(section["error"])
                self.assertEqual(section["error"].count("\n"), 0)
        # At least one file of the matrix renders part of the message first.
        self.assertIn("damaged", [s["state"] for s in sections])
        self.assert_only_own_files(page, self.server.url.rsplit("/", 1)[0] + "/")

    def test_from_disk(self):
        url = (ARGS.page / "index.html").resolve().as_uri()
        page = self.open_page(url)
        files = [ARGS.source_dir / "examples" / "note.msg", self.bad[0]]
        sections = self.feed(page, files)
        self.assert_like_msgview(files, sections)
        self.assert_only_own_files(page, url.rsplit("/", 1)[0] + "/")

    def test_without_suspending_calls(self):
        """In a browser that cannot suspend a call into WebAssembly (no
        JSPI), the module's yield returns at once and the page renders as
        msgview does all the same."""
        page = self.open_page(self.server.url,
                              "delete WebAssembly.Suspending; delete WebAssembly.promising;")
        self.assertEqual(page.evaluate("typeof WebAssembly.Suspending"), "undefined")
        corpus = sorted(ARGS.corpus.rglob("*.msg"))[:4] if ARGS.corpus.is_dir() else []
        files = [ARGS.source_dir / "examples" / "note.msg", self.bad[0], *corpus]
        sections = self.feed(page, files)
        self.assert_like_msgview(files, sections)

    def test_screenshot_of_a_rendered_message(self):
        page = self.open_page(self.server.url)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1000, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        self.feed(page, [ARGS.source_dir / "examples" / "note.msg"])
        # The frame's box, in the page's pixels.
        box = page.evaluate("JSON.stringify(document.querySelector('iframe').getBoundingClientRect())")
        box = json.loads(box)
        shot = page.send("Page.captureScreenshot", {"format": "png", "clip": {
            "x": box["x"], "y": box["y"], "width": box["width"], "height": box["height"],
            "scale": 1}})
        width, height, rows, bpp = read_png(base64.b64decode(shot["data"]))
        self.assertEqual((width, height), (round(box["width"]), round(box["height"])))
        bands = ink_bands(rows, bpp)
        # The four header rows and the body's lines, each a band of text.
        self.assertGreaterEqual(len(bands), 6, bands)


    def test_attachment_download(self):
        """The download link of an attachment hands over the bytes that
        msgview --attachments saves of it, under the same name."""
        message = corpus_file("plain_jpeg_attached.msg")
        if message is None:
            self.skipTest("needs the corpus")
        page = self.open_page(self.server.url)
        sections = self.feed(page, [message])
        self.assertEqual(sections[0]["state"], "done", sections[0]["error"])
        entries = sections[0]["attachments"]
        self.assertEqual(len(entries), 1)
        self.assertTrue(entries[0]["download"])
        self.assertFalse(entries[0]["open"])
        folder = self.tmp / "downloads"
        folder.mkdir()
        self.browser.send("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": str(folder), "eventsEnabled": True})
        page.evaluate("document.querySelector('ul.attachments a').click()")
        target = folder / entries[0]["download"]
        deadline = time.monotonic() + 30
        while not target.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(target.exists(), sorted(p.name for p in folder.iterdir()))
        # Chromium writes the file under a temporary name and renames it when
        # complete.
        saved = saved_attachments(message, self.tmp / "saved")
        self.assertEqual(list(saved), [entries[0]["download"]])
        self.assertEqual(len(saved[target.name]), 7681)
        self.assertEqual(target.read_bytes(), saved[target.name])
        # The Blob URL is the page's own, made at the click.
        self.assertTrue(page.evaluate("document.querySelector('ul.attachments a').href")
                        .startswith("blob:"))

    def test_embedded_message_opens_as_a_message(self):
        message = corpus_file("nested simple mail.msg")
        if message is None:
            self.skipTest("needs the corpus")
        page = self.open_page(self.server.url)
        sections = self.feed(page, [message])
        self.assertEqual(sections[0]["state"], "done", sections[0]["error"])
        self.assertEqual([a["open"] for a in sections[0]["attachments"]], [True])
        page.evaluate("document.querySelector('ul.attachments button').click()")
        page.wait_until(SETTLED % 2, timeout=60)
        sections = json.loads(page.evaluate(SECTIONS))
        self.assertEqual(sections[1]["state"], "done", sections[1]["error"])
        self.assertEqual(sections[1]["name"], f"{message.name} \u203a {sections[0]['attachments'][0]['text']}")
        self.assertEqual(sections[1]["sandbox"], FRAME_SANDBOX)
        # What the frame shows is the embedded message as msgview's json
        # renders it within the outer one.
        inner = native_json(message)["attachments"][0]["message"]
        shown = json.loads(page.evaluate(FRAME_TEXT % 1))
        self.assertEqual(shown["rows"],
                         [[f["label"], people_time(f["value"])] for f in inner["fields"]])
        if shown["formatted"]:
            # The formatted body: its text as the frame lays it out, word for
            # word the plain body's.
            self.assertEqual(shown["shown"].split(), inner["body"].split())
        else:
            self.assertEqual(shown["body"], inner["body"])
        self.assertIn(f"<title>{html.escape(inner['subject'], quote=False)}</title>",
                      sections[1]["html"])

    def test_files_dropped_on_the_page(self):
        """Files dropped on the page (Input.dispatchDragEvent carrying files)
        render as picked ones do."""
        files = [ARGS.source_dir / "examples" / "note.msg", self.bad[0]]
        page = self.open_page(self.server.url)
        box = json.loads(page.evaluate(
            "JSON.stringify(document.getElementById('drop').getBoundingClientRect())"))
        x, y = box["x"] + box["width"] / 2, box["y"] + box["height"] / 2
        data = {"items": [], "files": [str(f.resolve()) for f in files], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver"):
            page.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})
        self.assertTrue(page.evaluate("document.getElementById('drop').classList.contains('over')"))
        page.send("Input.dispatchDragEvent", {"type": "drop", "x": x, "y": y, "data": data})
        page.wait_until(SETTLED % len(files), timeout=60)
        sections = json.loads(page.evaluate(SECTIONS))
        self.assert_like_msgview(files, sections)
        self.assertFalse(page.evaluate("document.getElementById('drop').classList.contains('over')"))

    def test_pictures_by_content_id_and_location(self):
        """A body's pictures named by cid: and by a content location show as
        real pictures in the frame, from data: URLs, as msgview -f html
        writes them; nothing is asked of the network."""
        if ARGS.msgfixture is None:
            self.skipTest("needs --msgfixture")
        picture = "".join("\\x%02x" % b for b in png_bytes(8, 6, (200, 30, 30)))
        description = self.tmp / "pictures.txt"
        description.write_text(
            "class IPM.Note\nstring 0037001E Pictures\nstring 1000001E Two pictures\n"
            'binary 10130102 <p>Two<img src="cid:one@example"><img src="images/two.png">'
            '<img src="http://example.com/a/three.png"><img src="http://tracker.example/t.png">'
            "</p>\n"
            + "".join(f"attachment\nint 37050003 1\nstring 3707001E {name}\n"
                      f"string 370E001E image/png\nstring {tag} {ref}\n"
                      f"binary 37010102 {picture}\nend\n"
                      for name, tag, ref in (("one.png", "3712001E", "one@example"),
                                             ("two.png", "3713001E", "two.png"),
                                             ("three.png", "3713001E",
                                              "http://example.com/a/three.png"))))
        message = self.tmp / "pictures.msg"
        subprocess.run([str(ARGS.msgfixture), str(description), str(message)], check=True)
        page = self.open_page(self.server.url)
        sections = self.feed(page, [message])
        self.assert_like_msgview([message], sections)
        shown = json.loads(page.evaluate(
            "JSON.stringify(Array.from(document.querySelector('iframe').contentDocument"
            ".querySelectorAll('div.body img'), i => [i.src.slice(0, 22), i.complete, "
            "i.naturalWidth, i.naturalHeight]))"))
        self.assertEqual(shown, [["data:image/png;base64,", True, 8, 6]] * 3)
        self.assertEqual(page.evaluate(
            "document.querySelector('iframe').contentDocument"
            ".querySelectorAll('span.msgview-remote-image').length"), 1)
        self.assert_only_own_files(page, self.server.url.rsplit("/", 1)[0] + "/")

    def test_a_20_mb_message_keeps_the_page_responsive(self):
        if ARGS.msgfixture is None:
            self.skipTest("needs --msgfixture")
        lines, size, i = [], 0, 0
        while size < LARGE_SIZE:
            line = " ".join(WORDS[(i * 7 + k) % len(WORDS)] for k in range(12)) + f" {i}"
            lines.append(line)
            size += len(line) + 2
            i += 1
        description = self.tmp / "large.txt"
        description.write_text("class IPM.Note\nstring 0037001E A message of 20 MB\n"
                               "string 1000001E <<END\n" + "\n".join(lines) + "\nEND\n")
        message = self.tmp / "large.msg"
        subprocess.run([str(ARGS.msgfixture), str(description), str(message)], check=True)
        page = self.open_page(self.server.url)
        page.evaluate("window.__gap = 0")
        sections = self.feed(page, [message])
        gap = page.evaluate("window.__gap")
        # The frame holds the host's page with the body emptied, and the body
        # text in parts of its own.
        status, out, _ = native(message)
        self.assertEqual(status, 0)
        out = out.decode("utf-8")
        start = out.index('<div class="body">') + len('<div class="body">')
        end = out.rindex("</div>\n</body>")
        self.assertEqual(sections[0]["state"], "done")
        self.assertEqual(sections[0]["html"], out[:start] + out[end:])
        shown = page.evaluate("JSON.stringify(Array.from(document.querySelector('iframe')"
                              ".contentDocument.querySelectorAll('div.body > div'), d => d.textContent))")
        parts = json.loads(shown)
        self.assertGreater(len(parts), 1)
        self.assertEqual("".join(parts), html.unescape(out[start:end]))
        if ARGS.report:
            report = json.loads(ARGS.report.read_text()) if ARGS.report.exists() else {}
            report["large"] = {"bytes": message.stat().st_size, "total_ms": sections[0]["ms"],
                               "render_ms": sections[0]["renderMs"], "longest_stall_ms": gap}
            ARGS.report.write_text(json.dumps(report, indent=1) + "\n")
        self.assertLess(gap, 1000, "the page stalled for longer than a second")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--msgview", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--corpus", required=True, type=Path)
    parser.add_argument("--msgfixture", type=Path, help="to write the 20 MB message")
    parser.add_argument("--peer", action="store_true", default=None,
                        help="also time @kenjiuno/msgreader (npm ci in tests/web/peer first)")
    parser.add_argument("--report", type=Path)
    parser.add_argument("--badfiles-writer", type=Path,
                        help="badfiles_write, to feed the whole bad-file matrix")
    ARGS, rest = parser.parse_known_args()
    ARGS.msgview = ARGS.msgview.resolve()
    if shutil.which("chromium") is None:
        print("chromium is not installed", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
