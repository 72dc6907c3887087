#!/usr/bin/env python3
"""The public XSS vectors as messages, shown by `msgview -f html`, with
headless Chromium as the judge (over its DevTools protocol, tests/web/cdp.py;
one browser for every case).

Each vector (--vectors, a JSON list of id, name, html, trigger) becomes two
messages written with msgfixture: one whose HTML body stream holds it, one
whose compressed-RTF body carries it as encapsulated HTML (\\fromhtml1, the
way Outlook stores most formatted mail). Each is rendered with msgview -f
html, opened from a file with both walls in place (the sanitizer and the
page's own Content-Security-Policy), and the vector's trigger run. No dialog
opens, nothing is requested but the page (and data: images), no window
opens, no script is compiled, a trigger's pass() is called only where the
browser's own reading of the vector calls it too (a style it checks), and
the DOM, frames included, holds no on* attribute and no javascript:,
vbscript: or non-image data: URL. The header table stays as msgview draws
it, and the formatted body is the element right below it.

  python3 xss_messages_test.py --msgview BUILD/cli/msgview \\
      --msgfixture BUILD/tools/msgfixture/msgfixture --vectors ../shared/xss/vectors.json

Exits with 77 (skipped) when chromium is not installed.
"""

import argparse
import json
import shutil
import struct
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "web"))
sys.path.insert(0, str(HERE.parent / "integrations"))
import cdp  # noqa: E402
from vector_browser import VectorBrowserTest  # noqa: E402
from chromium_test import chromium_command  # noqa: E402

ARGS: argparse.Namespace | None = None

HELPERS = """window.__passed = [];
window.pass = (v) => window.__passed.push(String(v));
window.fail = () => {};
window.fuzz = () => {};"""

CHECK_DOM = """(() => {
  const bad = [];
  const check = (doc, where) => {
    for (const el of doc.querySelectorAll('*')) {
      const tag = el.localName;
      for (const a of el.attributes) {
        const name = a.name.toLowerCase();
        const value = a.value.replace(/[\\u0000-\\u0020]/g, '').toLowerCase();
        if (name.startsWith('on')) bad.push(`${where}: ${tag} ${name}`);
        if (/^(javascript|vbscript|livescript):/.test(value)) bad.push(`${where}: ${tag} ${name}=${value}`);
        if (value.startsWith('data:') && !(tag === 'img' && name === 'src' && value.startsWith('data:image/')))
          bad.push(`${where}: ${tag} ${name}=${value.slice(0, 40)}`);
      }
      if (['script', 'iframe', 'frame', 'object', 'embed', 'base', 'form'].includes(tag))
        bad.push(`${where}: element ${tag}`);
    }
    const frames = doc.defaultView ? doc.defaultView.frames : [];
    for (let i = 0; i < frames.length; i++) {
      try { check(frames[i].document, `${where}/frame ${i}`); }
      catch (e) { bad.push(`${where}/frame ${i}: ${e}`); }
    }
  };
  check(document, 'page');
  const table = document.querySelector('body > table.fields');
  const below = table ? table.nextElementSibling : null;
  return JSON.stringify({bad, passed: window.__passed,
    table: table ? Array.from(table.querySelectorAll('th'), th => th.textContent) : null,
    below: below ? below.className : null,
    policy: Array.from(document.querySelectorAll('head > meta[http-equiv]'),
                       m => m.getAttribute('content'))});
})()"""

POLICY = ("default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; "
          "form-action 'none'")


def rtf_of_html(html: str) -> bytes:
    """The HTML encapsulated in RTF as Outlook writes it: one htmltag group,
    escapes for RTF's own characters, \\uN for what is not ASCII."""
    out = []
    for ch in html:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\par\n")
        elif ch == "\t":
            out.append("\\tab ")
        elif code < 0x20 or code == 0x7F:
            out.append("\\'%02x" % code)
        elif code < 0x80:
            out.append(ch)
        else:
            for unit in struct.unpack(f"<{len(ch.encode('utf-16-le')) // 2}H",
                                      ch.encode("utf-16-le")):
                out.append("\\u%d?" % (unit if unit < 0x8000 else unit - 0x10000))
    rtf = ("{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\*\\htmltag64}{\\*\\htmltag " + "".join(out) + "}}")
    return rtf.encode("ascii")


def mela(rtf: bytes) -> bytes:
    """Stored uncompressed: the 16-byte header, then the RTF."""
    return struct.pack("<III", len(rtf) + 12, len(rtf), 0x414C454D) + b"\0\0\0\0" + rtf


def fixture_text(data: bytes) -> str:
    """Bytes as a msgfixture TEXT: printable ASCII as itself, the rest \\xHH."""
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append("\\x%02x" % byte)
    return "".join(out)


def message(vector: dict, form: str) -> str:
    description = ("class IPM.Note\nstring 0037001E Vector %d\n" % vector["id"] +
                   "string 0C1A001E Mallory\nstring 0C1F001E mallory@example.com\n")
    html = vector["html"]
    if form == "html":
        description += "int 3FDE0003 65001\nbinary 10130102 %s\n" % fixture_text(
            html.encode("utf-8"))
    else:
        description += "binary 10090102 %s\n" % fixture_text(mela(rtf_of_html(html)))
    return description


def load_vectors() -> list[dict]:
    if ARGS.vectors is None or not ARGS.vectors.is_file():
        return []
    return json.loads(ARGS.vectors.read_text(encoding="utf-8"))


class XssMessagesTest(VectorBrowserTest):
    HELPERS = HELPERS

    def render(self, vector: dict, form: str) -> Path:
        stem = self.tmp / f"{form}-{vector['id']}"
        description = stem.with_suffix(".txt")
        description.write_text(message(vector, form), encoding="utf-8")
        msg = stem.with_suffix(".msg")
        subprocess.run([str(ARGS.msgfixture), str(description), str(msg)], check=True,
                       capture_output=True, timeout=30)
        page = stem.with_suffix(".html")
        done = subprocess.run([str(ARGS.msgview), "-f", "html", str(msg)], capture_output=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        page.write_bytes(done.stdout)
        return page

    def test_vectors_as_html_and_rtf_bodies(self):
        vectors = load_vectors()
        if not vectors:
            self.skipTest("needs the XSS vectors (--vectors)")
        page = cdp.Page(self.browser)
        for domain in ("Page", "Network", "Runtime", "Debugger"):
            page.send(f"{domain}.enable")
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": HELPERS})
        for vector in vectors:
            for form in ("html", "rtf"):
                with self.subTest(id=vector["id"], form=form, name=vector["name"]):
                    path = self.render(vector, form)
                    shown = path.read_text(encoding="utf-8")
                    found = self.visit_inert(page, path.as_uri(), vector, CHECK_DOM, shown)
                    # The header table keeps its rows; the body sits below it,
                    # under the page's policy.
                    self.assertEqual(found["table"], ["From", "Subject"], shown)
                    self.assertEqual(found["below"], "body formatted msgview-message", shown)
                    self.assertEqual(found["policy"], [POLICY], shown)
        page.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--msgview", required=True, type=Path)
    parser.add_argument("--msgfixture", required=True, type=Path)
    parser.add_argument("--vectors", type=Path)
    ARGS, rest = parser.parse_known_args()
    if shutil.which("chromium") is None:
        print("chromium is not installed", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=1)


if __name__ == "__main__":
    main()
