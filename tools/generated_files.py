"""What the table generators (codepages/gen_codepages.py,
unicode/gen_upper.py) share: their command line, and writing the files they
generate or checking that the checked-in ones are what they give."""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def arguments(doc):
    """--out-dir DIR (default: the repository root) and --check."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--out-dir", default=ROOT)
    parser.add_argument("--check", action="store_true")
    return parser.parse_args()


def write_or_check(tool, files, out_dir, check):
    """Writes each of `files` (a path below `out_dir` to its text), or with
    `check` compares it with the file there; returns 1 when one differs."""
    status = 0
    for relative, text in files.items():
        path = os.path.join(out_dir, relative)
        if check:
            with open(path, encoding="utf-8") as existing:
                if existing.read() != text:
                    print("%s: %s differs from what the generator gives" % (tool, relative),
                          file=sys.stderr)
                    status = 1
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as output:
                output.write(text)
    return status
