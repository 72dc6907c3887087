#!/usr/bin/env python3
"""Prints the page's and the peer's times per message from the browser test's
report (--report): the medians, their ratio, the median of the per-message
ratios and the ratio of the sums, over the messages both rendered.

  python3 summarize_times.py REPORT.json"""

import json
import statistics
import sys


def main():
    report = json.load(open(sys.argv[1], encoding="utf-8"))
    page, peer = report.get("messages", {}), report.get("peer", {})
    names = [n for n in page if n in peer and not peer[n].get("error")]
    if not names:
        print("no message timed on both sides")
        return
    ours = [page[n]["render_ms"] for n in names]
    theirs = [peer[n]["ms"] for n in names]
    # A message rendered below the timer's grain counts as one grain.
    grain = 0.005
    ratios = [t / max(o, grain) for o, t in zip(ours, theirs)]
    mine, other = statistics.median(ours), statistics.median(theirs)
    print(f"{len(names)} messages: page median {mine:.3f} ms, msgreader median {other:.3f} ms, "
          f"ratio of medians {other / max(mine, grain):.1f}, "
          f"median per-message ratio {statistics.median(ratios):.1f}, "
          f"ratio of sums {sum(theirs) / max(sum(ours), grain):.1f}")


if __name__ == "__main__":
    main()
