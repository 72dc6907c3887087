#!/usr/bin/env python3
"""The sanitizer's output with headless Chromium as the judge, over its
DevTools protocol (tests/web/cdp.py), one browser for every case.

- The public XSS vectors (--vectors, a JSON list of id, name, html,
  trigger): each sanitized, shown as a page's body from a file, with no
  Content-Security-Policy (the first wall alone must hold), and its trigger
  run. No dialog opens, nothing is requested but the page (and data:
  images), no window opens, no script of the page is compiled, a trigger's
  pass() is never called, and the DOM, frames included, holds no element the
  sanitizer does not write, no on* attribute, no javascript:, vbscript: or
  non-image data: URL and no CSS url().
- Our parse against the browser's: for a table of tricky inputs (and the
  vectors), the text the browser reads from our output is the text it reads
  from the input, its scripts and other dropped content left out.

  python3 browser_sanitize_test.py --sanitizer BUILD/tests/sanitize/sanitize_html \\
      [--vectors ../shared/xss/vectors.json]

Exits with 77 (skipped) when chromium is not installed.
"""

import argparse
import json
import shutil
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

# The elements our output may hold once the browser has read it: those the
# sanitizer writes, and those the parser adds around them.
WRITTEN = """a abbr acronym address article aside b bdi bdo big blockquote br caption
center cite code col colgroup dd del details dfn dir div dl dt em figcaption figure
font footer h1 h2 h3 h4 h5 h6 header hr i img ins kbd li main mark nav nobr ol p pre
q rp rt ruby s samp section small span strike strong style sub summary sup table
tbody td tfoot th thead time tr tt u ul var wbr""".split()
PARSER_ADDS = ["html", "head", "body"]

# The harness the vectors' triggers call: pass() means the attack worked.
HELPERS = """window.__passed = [];
window.pass = (v) => window.__passed.push(String(v));
window.fail = () => {};
// The vectors' fuzz() puts the harness's own strings into the page: not the
// message's content, so it does nothing here.
window.fuzz = () => {};"""

CHECK_DOM = """((allowed) => {
  const bad = [];
  const xhtml = 'http://www.w3.org/1999/xhtml';
  const check = (doc, where) => {
    for (const el of doc.querySelectorAll('*')) {
      const tag = el.localName;
      if (el.namespaceURI !== xhtml) bad.push(`${where}: ${el.namespaceURI} element ${tag}`);
      else if (!allowed.includes(tag)) bad.push(`${where}: element ${tag}`);
      for (const a of el.attributes) {
        const name = a.name.toLowerCase();
        const value = a.value.replace(/[\\u0000-\\u0020]/g, '').toLowerCase();
        if (name.startsWith('on')) bad.push(`${where}: ${tag} ${name}`);
        if (/^(javascript|vbscript|livescript):/.test(value)) bad.push(`${where}: ${tag} ${name}=${value}`);
        if (value.startsWith('data:') && !(tag === 'img' && name === 'src' && value.startsWith('data:image/')))
          bad.push(`${where}: ${tag} ${name}=${value.slice(0, 40)}`);
        if (name === 'style' && /url\\(|expression|binding|behavior/.test(value))
          bad.push(`${where}: ${tag} style=${value}`);
      }
    }
    for (const sheet of doc.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (/url\\(|@import|expression|binding|behavior/i.test(rule.cssText))
          bad.push(`${where}: css ${rule.cssText}`);
      }
    }
    const frames = doc.defaultView ? doc.defaultView.frames : [];
    for (let i = 0; i < frames.length; i++) {
      try { check(frames[i].document, `${where}/frame ${i}`); }
      catch (e) { bad.push(`${where}/frame ${i}: ${e}`); }
    }
  };
  check(document, 'page');
  return JSON.stringify({bad, passed: window.__passed});
})(%s)"""

# The text a browser shows of a document, without what the sanitizer drops
# with its content (scripts, styles, titles, raw-text elements, svg and
# math); an image counts as its alt text, as our placeholder does.
VISIBLE_TEXT = """((inputs) => {
  const xhtml = 'http://www.w3.org/1999/xhtml';
  const skip = new Set(['script', 'style', 'template', 'title', 'noscript', 'iframe', 'noembed',
                        'noframes', 'head']);
  const text = (source) => {
    const doc = new DOMParser().parseFromString(source, 'text/html');
    const walker = doc.createTreeWalker(doc.documentElement, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: (n) => n.nodeType === 1 && (skip.has(n.localName) || n.namespaceURI !== xhtml)
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT});
    let out = '';
    while (walker.nextNode()) {
      const n = walker.currentNode;
      if (n.nodeType === 3) out += n.data;
      else if (n.localName === 'img') out += n.getAttribute('alt') || '';
    }
    return out.replace(/\\s+/g, ' ').trim();
  };
  return JSON.stringify(inputs.map(([a, b]) => [text(a), text(b)]));
})(%s)"""

# Inputs where a browser's reading is easy to get wrong: each is sanitized
# and the texts compared.
TRICKY = [
    "<scr<script>ipt>alert(1)</scr<script>ipt>after",
    "<p>a<p>b<div>c</p>d",
    "<b><i>x</b>y</i>z",
    "<a href=#1>a<a href=#2>b</a>c",
    "<table>before<tr><td>a<td>b<tr>between<td>c</table>after",
    "<table><tr><td>a</td>x</tr></table>",
    "<ul><li>a<li>b<ul><li>c</ul>d</ul>e",
    "<dl><dt>t<dd>d<dt>u</dl>",
    "<h1>a<h2>b</h1>c",
    "a<!-- b --!> c",
    "a<!-- b -- c --> d",
    "a<!--> b <!---> c",
    "a<!-- <!-- b --> c",
    "a<!-- unclosed <b>x</b>",
    "a<!b <c> d",
    "a</ b> c",
    "a<?php echo 1 ?> b",
    "a<![CDATA[ b ]]> c",
    "<title>a</title>b<title><script>x</script></title>c",
    "<title>a<b>c</title>d",
    "<textarea><b>a</b></textarea>b",
    "<textarea>a</textarea >b</textarea>",
    "<xmp><b>a</b></xmp>b",
    "<style>a{}</style>b<style></style >c",
    "<script>a</script >b<script>c</scripx>d</script>e",
    "<script><!--<script></script>x</script>-->y",
    "<script><!--</script>x-->y",
    "<script><!--<script>x</script>y</script>z",
    "<iframe><b>a</iframe>b",
    "<noembed>a</noembed>b",
    "<noframes>a</noframes>b",
    "<plaintext>a<b>c</plaintext>",
    "&amp; &lt; &notin; &notit; &not &copy &#65; &#x42 &#0; &#x110000; &#128; &#x9f; &ampx &unknown;",
    "&AMP &Amp; &lt &LT; &NotNestedGreaterGreater; &CounterClockwiseContourIntegral;",
    "<img alt=\"a&copy=b &amp; c\">",
    "<svg><p>breaks out</p></svg>after",
    "<svg><desc>inside</desc></svg>after",
    "<svg><![CDATA[</svg>a]]></svg>b",
    "<svg><style><b>x</b></style></svg>",
    "<math><mi>a</mi><b>b</b></math>c",
    "<svg/>a<math/>b",
    "<select><option>a<b>b</b></select>c",
    "<form><input value=x>a</form>b",
    "<object>fallback<param name=a></object>",
    "<b>\u00a0a\r\nb\rc\x00d</b>",
    "<div title=\"</div><b>x</b>\">y</div>",
    "<a title='a' title=b>c</a>",
    "a<b c<d e>f</b>g",
    "<br/><br/ x><p/>a",
    "x</br>y</p>z",
    "<pre>\n\na</pre>",
    "<template><b>a</b></template>b",
    "<isindex>a<image alt=img>",
]


def sanitize(source: str, *args: str) -> str:
    done = subprocess.run([str(ARGS.sanitizer), *args], input=source.encode("utf-8"),
                          capture_output=True, check=True, timeout=30)
    return done.stdout.decode("utf-8")


def load_vectors() -> list[dict]:
    if ARGS.vectors is None or not ARGS.vectors.is_file():
        return []
    return json.loads(ARGS.vectors.read_text(encoding="utf-8"))


class BrowserSanitizeTest(VectorBrowserTest):
    HELPERS = HELPERS

    def test_vectors_run_nothing_and_load_nothing(self):
        vectors = load_vectors()
        if not vectors:
            self.skipTest("needs the XSS vectors (--vectors)")
        page = cdp.Page(self.browser)
        for domain in ("Page", "Network", "Runtime", "Debugger"):
            page.send(f"{domain}.enable")
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": HELPERS})
        allowed = json.dumps(WRITTEN + PARSER_ADDS)
        for vector in vectors:
            with self.subTest(id=vector["id"], name=vector["name"]):
                body = sanitize(vector["html"])
                path = self.tmp / f"vector-{vector['id']}.html"
                # The byte order mark makes the page UTF-8, whatever it holds.
                path.write_bytes(b"\xef\xbb\xbf<!DOCTYPE html><html><head></head><body>" +
                                 body.encode("utf-8") + b"</body></html>")
                self.visit_inert(page, path.as_uri(), vector, CHECK_DOM % allowed, body)
        page.close()

    def test_text_as_the_browser_reads_it(self):
        # With a DOMParser, scripting is off and noscript's content is
        # markup; where the page shows it, scripting is on and it is text:
        # the two readings differ, so the comparison leaves noscript out.
        inputs = TRICKY + [v["html"] for v in load_vectors() if "noscript" not in v["html"].lower()]
        pairs = [[source, sanitize(source)] for source in inputs]
        page = cdp.Page(self.browser)
        texts = json.loads(page.evaluate(VISIBLE_TEXT % json.dumps(pairs)))
        for (source, ours), (theirs, shown) in zip(pairs, texts):
            with self.subTest(input=source):
                self.assertEqual(shown, theirs, ours)
        page.close()

    def test_whole_document_is_a_document(self):
        page = cdp.Page(self.browser)
        ours = sanitize("<p>caf\u00e9 <b>x", "--document")
        path = self.tmp / "document.html"
        path.write_text(ours, encoding="utf-8")
        page.send("Page.enable")
        page.send("Page.navigate", {"url": path.as_uri()})
        self.settle(page, "Page.loadEventFired", 30)
        self.assertEqual(page.evaluate("document.compatMode"), "CSS1Compat")
        self.assertEqual(page.evaluate("document.characterSet"), "UTF-8")
        self.assertEqual(page.evaluate("document.body.innerHTML"), "<p>caf\u00e9 <b>x</b></p>")
        page.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sanitizer", required=True, type=Path)
    parser.add_argument("--vectors", type=Path)
    ARGS, rest = parser.parse_known_args()
    if shutil.which("chromium") is None:
        print("chromium is not installed", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=1)


if __name__ == "__main__":
    main()
