"""One headless Chromium for the public XSS vectors: the page's events
drained as they come (a dialog recorded and dismissed), a page visited with
a vector's trigger run in it, and what the browser's own reading of the raw
vector passes, with scripts off. The sanitizer's test and the test of the
pages msgview writes share it."""

import json
import tempfile
import time
import unittest
from pathlib import Path

import cdp
from chromium_test import chromium_command


class VectorBrowserTest(unittest.TestCase):
    # The script a test puts beside each trigger (window.pass and friends).
    HELPERS = ""

    @classmethod
    def setUpClass(cls):
        cls.tmpdir = tempfile.TemporaryDirectory()
        cls.tmp = Path(cls.tmpdir.name)
        cls.browser = cdp.Browser(chromium_command(cls.tmp))
        cls.browser.send("Target.setDiscoverTargets", {"discover": True})
        cls.others: list[dict] = []

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.tmpdir.cleanup()

    def drain(self, page: cdp.Page):
        """Every event so far: the page's to page.seen, the browser's to
        self.others; a dialog is recorded and dismissed."""
        while True:
            try:
                event = self.browser.events.get_nowait()
            except Exception:
                return
            if event.get("sessionId") == page.session:
                page.seen.append(event)
                if event["method"] == "Page.javascriptDialogOpening":
                    page.send("Page.handleJavaScriptDialog", {"accept": False})
            else:
                self.others.append(event)

    def settle(self, page: cdp.Page, until: str | None, seconds: float):
        deadline = time.monotonic() + seconds
        start = len(page.seen)
        while time.monotonic() < deadline:
            self.drain(page)
            if until and any(e["method"] == until for e in page.seen[start:]):
                return
            time.sleep(0.01)
        if until:
            raise TimeoutError(until)

    def baseline(self, vector: dict) -> list[str]:
        """What the vector's trigger passes on the input itself, as the
        browser reads it with the page's scripts off."""
        page = cdp.Page(self.browser)
        page.send("Page.enable")
        page.send("Emulation.setScriptExecutionDisabled", {"value": True})
        path = self.tmp / f"input-{vector['id']}.html"
        path.write_bytes(b"\xef\xbb\xbf<!DOCTYPE html><html><head></head><body>" +
                         vector["html"].encode("utf-8") + b"</body></html>")
        page.send("Page.navigate", {"url": path.as_uri()})
        self.settle(page, "Page.loadEventFired", 30)
        passed = page.evaluate("(() => { %s; try { %s } catch (e) {} return window.__passed; })()"
                               % (self.HELPERS, vector["trigger"]), timeout=10)
        page.close()
        return passed

    def visit_inert(self, page: cdp.Page, url: str, vector: dict, check_dom: str,
                    shown: str) -> dict:
        """Loads `url`, runs the vector's trigger, and asserts that no dialog
        opened, nothing but the page and data: images was requested, no
        script was compiled, no window opened, no element is left that the
        DOM check calls bad, and pass() was called only where the browser's
        own reading of the vector calls it. Gives the DOM check's result."""
        self.drain(page)
        page.seen.clear()
        self.others.clear()
        page.send("Page.navigate", {"url": url})
        self.settle(page, "Page.loadEventFired", 30)
        if vector["trigger"]:
            page.send("Runtime.evaluate", {"expression": "setTimeout(() => { try { %s } "
                                           "catch (e) {} }, 0)" % vector["trigger"]})
        self.settle(page, None, 0.1)
        found = json.loads(page.evaluate(check_dom))
        self.drain(page)
        dialogs = [e["params"]["message"] for e in page.seen
                   if e["method"] == "Page.javascriptDialogOpening"]
        requests = [e["params"]["request"]["url"] for e in page.seen
                    if e["method"] == "Network.requestWillBeSent"]
        scripts = [e["params"]["url"] for e in page.seen
                   if e["method"] == "Debugger.scriptParsed" and e["params"]["url"]]
        windows = [e["params"]["targetInfo"]["url"] for e in self.others
                   if e["method"] == "Target.targetCreated"]
        self.assertEqual(dialogs, [], shown)
        self.assertEqual([u for u in requests
                          if u != url and not u.startswith("data:image/")], [], shown)
        self.assertEqual(scripts, [], shown)
        self.assertEqual(windows, [], shown)
        # pass() in a trigger checks a style the vector smuggles in: the page
        # may have it only where the browser's own reading of the input has
        # it too.
        if found["passed"]:
            self.assertEqual(found["passed"], self.baseline(vector), shown)
        self.assertEqual(found["bad"], [], shown)
        return found
