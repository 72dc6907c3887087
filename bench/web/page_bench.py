#!/usr/bin/env python3
"""The page's module timed phase by phase in headless Chromium, beside
@kenjiuno/msgreader on the same bytes (a diagnostic, not a test).

  python3 page_bench.py --page WASM_BUILD/web [--peer] [--warm-up N] [--rounds N]
      [--no-turns] [--direct] [--profile OUT.json] [--flag CHROMIUM-FLAG] FILE...

Each file is rendered once in the order given (round 0, as the page renders
a batch of files; --rounds goes over them again), then `--warm` times in a
row (the warm column: the median of those). Between two files the browser
gets a turn unless --no-turns. --direct calls render_step without JSPI's
wrapper; --profile writes a CPU profile of the run (build the module with
--profiling-funcs to see the module's function names). The bench page is
served cross-origin isolated (COOP/COEP), so that performance.now() is
fine-grained. Prints a line per file and the medians."""

import argparse
import functools
import http.server
import json
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "web"))
sys.path.insert(0, str(HERE.parent.parent / "tests" / "integrations"))
import cdp  # noqa: E402
from chromium_test import chromium_command  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--peer", action="store_true")
    parser.add_argument("--warm-up", type=int, default=100)
    parser.add_argument("--warm", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--no-turns", action="store_true")
    parser.add_argument("--profile", type=Path, help="write a CPU profile of the rounds here")
    parser.add_argument("--peer-warm-up", type=int, default=0,
                        help="parse the warm-up messages this many times before the peer's round")
    parser.add_argument("--direct", action="store_true", help="render_step called directly")
    parser.add_argument("--flag", action="append", default=[], help="a Chromium flag (diagnosis)")
    parser.add_argument("files", nargs="+", type=Path)
    args = parser.parse_args()
    tmp = Path(tempfile.mkdtemp(prefix="msgview-bench-"))
    try:
        for name in ("msgview-wasm.js", "msgview-module.js"):
            shutil.copy(args.page / name, tmp / name)
        for name in ("bench.html", "bench.js"):
            shutil.copy(HERE / name, tmp / name)
        peer = tmp / "msgreader-peer.js"
        if args.peer:
            subprocess.run(["node", str(HERE.parent.parent / "tests/web/peer/bundle.js"),
                            str(peer)], check=True)
        else:
            peer.write_text("")
        (tmp / "files").mkdir()
        for i, f in enumerate(args.files):
            shutil.copy(f, tmp / "files" / str(i))

        class Handler(http.server.SimpleHTTPRequestHandler):
            def end_headers(self):
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                super().end_headers()

            def log_message(self, *a):
                pass

        httpd = socketserver.TCPServer(("127.0.0.1", 0), functools.partial(Handler, directory=str(tmp)))
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        browser = cdp.Browser(chromium_command(tmp, *args.flag))
        try:
            page = cdp.Page(browser)
            page.send("Page.enable")
            page.send("Page.navigate", {"url": f"http://127.0.0.1:{httpd.server_address[1]}/bench.html"})
            page.wait_for_event("Page.loadEventFired")
            assert page.evaluate("crossOriginIsolated") is True
            config = {"count": len(args.files), "warmUp": args.warm_up, "warm": args.warm,
                      "peer": args.peer,
                      "rounds": args.rounds, "noTurns": args.no_turns,
                      "peerWarmUp": args.peer_warm_up}
            if args.profile:
                page.send("Profiler.enable")
                page.send("Profiler.setSamplingInterval", {"interval": 20})
                page.send("Profiler.start")
            if args.direct:
                page.evaluate("window.direct = true")
            page.evaluate(f"run({json.dumps(config)})")
            result = json.loads(page.wait_until("JSON.stringify(window.benchResult)", timeout=600))
            if args.profile:
                args.profile.write_text(json.dumps(page.send("Profiler.stop", timeout=120)["profile"]))
        finally:
            browser.close()
            httpd.shutdown()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    keys = ["copy", "begin", "read", "output", "end", "free", "total"]
    print(f"load {result['load']:.1f} ms, warm-up {result['warmUpMs']:.1f} ms")
    print("%-40s" % "file" + "".join("%9s" % k for k in keys) + "%9s%9s" % ("warm", "peer"))
    for i, f in enumerate(args.files):
        once = result["once"][i]
        row = "".join("%9.3f" % once.get(k, 0) for k in keys)
        peer = result["peer"][i] if result["peer"] else 0
        print("%-40s" % f.name[:40] + row + "%9.3f%9.3f" % (result["warm"][i], peer))
    med = lambda xs: statistics.median(xs)
    row = "".join("%9.3f" % med([o.get(k, 0) for o in result["once"]]) for k in keys)
    peer = med(result["peer"]) if result["peer"] else 0
    print("%-40s" % "median" + row + "%9.3f%9.3f" % (med(result["warm"]), peer))
    sums = "".join("%9.2f" % sum(o.get(k, 0) for o in result["once"]) for k in keys)
    print("%-40s" % "sum" + sums + "%9.2f%9.2f" % (sum(result["warm"]), sum(result["peer"])))
    for i, totals in enumerate(result["rounds"]):
        print(f"round {i}: median {med(totals):.3f} ms, sum {sum(totals):.2f} ms")
    if result["peer"]:
        ratios = [p / o["total"] for p, o in zip(result["peer"], result["once"])]
        print(f"peer/once: ratio of medians {peer / med([o['total'] for o in result['once']]):.2f}, "
              f"median of ratios {med(ratios):.2f}, ratio of sums "
              f"{sum(result['peer']) / sum(o['total'] for o in result['once']):.2f}")


if __name__ == "__main__":
    main()
