"""Shared pieces of the integration tests.

Each test script drives a real program (Recoll, omindex, Chromium, GNU
parallel) against the msgview of a build tree. The scripts take the paths of
that build on their command line (CMake passes them, see CMakeLists.txt):

  python3 recoll_test.py --msgview BUILD/cli/msgview \
      --msgfixture BUILD/tools/msgfixture/msgfixture \
      --source-dir REPO --corpus REPO/../shared/corpus

A script whose program is not installed exits with 77, which ctest reports as
skipped, unless MSGFILTER_INTEGRATIONS_REQUIRED=1 is set (the CI step sets it):
then a missing program is a failure.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass, field
from pathlib import Path

SKIP_STATUS = 77
REQUIRED_VARIABLE = "MSGFILTER_INTEGRATIONS_REQUIRED"


@dataclass
class Setup:
    msgview: Path
    msgfixture: Path
    source_dir: Path
    corpus: Path
    build_dir: Path | None


SETUP: Setup | None = None


def setup() -> Setup:
    assert SETUP is not None, "main() parses the command line first"
    return SETUP


def main(tools: list[str], packages: str = "integrations") -> None:
    """Parses the build paths, checks that the tools exist, runs the tests."""
    global SETUP
    parser = argparse.ArgumentParser()
    parser.add_argument("--msgview", required=True, type=Path)
    parser.add_argument("--msgfixture", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--corpus", required=True, type=Path)
    parser.add_argument("--build-dir", type=Path, help="to install from, for the recipes")
    args, rest = parser.parse_known_args()
    SETUP = Setup(args.msgview.resolve(), args.msgfixture.resolve(),
                  args.source_dir.resolve(), args.corpus,
                  args.build_dir.resolve() if args.build_dir else None)
    for built in (SETUP.msgview, SETUP.msgfixture):
        if not os.access(built, os.X_OK):
            print(f"FAIL: {built} is not built", file=sys.stderr)
            sys.exit(1)
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        message = (f"{', '.join(missing)} not installed "
                   f"(scripts/install-deps {packages})")
        if os.environ.get(REQUIRED_VARIABLE) == "1":
            print(f"FAIL: {message}; {REQUIRED_VARIABLE}=1 makes this a failure",
                  file=sys.stderr)
            sys.exit(1)
        print(f"SKIP: {message}", file=sys.stderr)
        sys.exit(SKIP_STATUS)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


def tool_environment(home: Path, bin_dir: Path | None = None) -> dict[str, str]:
    """The environment for the programs under test: msgview's folder (the
    build tree's unless given) first on PATH, a throwaway HOME, no desktop
    bus, no Recoll configuration of the user's."""
    env = dict(os.environ)
    bin_dir = bin_dir or setup().msgview.parent
    env["PATH"] = f"{bin_dir}{os.pathsep}{env.get('PATH', '')}"
    env.pop("RECOLL_CONFDIR", None)
    env["HOME"] = str(home)
    env["LC_ALL"] = "C.UTF-8"
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def run(args, check=True, timeout=240, **kwargs) -> subprocess.CompletedProcess:
    result = subprocess.run(args, capture_output=True, text=True, errors="replace",
                            timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited with {result.returncode}\n"
                             f"stdout: {result.stdout[-3000:]}\nstderr: {result.stderr[-3000:]}")
    return result


class TempDirTest(unittest.TestCase):
    """A test case with its own temporary folder, removed afterwards."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="msgview-integration-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def run_documented_recipe(self, marker: str, examples: list[str]):
        """Runs the docs/integrations.md block marked for `marker` as a person
        would: msgview installed in ~/.local (the temporary folder is the home),
        and in ~/mail the named example messages and a broken one. Returns the
        recipe's run and the mail folder."""
        build = setup().build_dir
        if build is None:
            self.skipTest("no --build-dir to install msgview from")
        source = setup().source_dir
        local = self.tmp / ".local"
        run(["cmake", "--install", str(build), "--prefix", str(local)])
        mail = self.tmp / "mail"
        mail.mkdir()
        for name in examples:
            shutil.copyfile(source / "examples" / name, mail / name)
        (mail / "broken.msg").write_bytes(b"not a message\n")
        recipe = documented_block(source / "docs" / "integrations.md", marker)
        env = tool_environment(self.tmp, local / "bin")
        return run(["bash", "-euo", "pipefail", "-c", recipe], env=env, cwd=source), mail


# ---------------------------------------------------------------------------
# Messages

def write_message(path: Path, description: str) -> Path:
    """Writes a .msg file from a msgfixture description."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as text:
        text.write(description)
    try:
        run([str(setup().msgfixture), text.name, str(path)])
    finally:
        os.unlink(text.name)
    return path


@dataclass
class Fixture:
    """A fixture message and the words that only it holds, with where."""
    relative: str
    description: str
    words: dict[str, str] = field(default_factory=dict)  # word -> "subject" | "body"


# Every word listed here occurs in that message only, and in no file name.
# The names exercise what indexers do with paths: spaces, quotes, shell
# syntax, an upper-case suffix, nested folders.
INDEX_FIXTURES = [
    Fixture("minutes.msg", """class IPM.Note
string 0E04001E Ann Smith
string 0037001E Zanzibar budget minutes
string 1000001E <<END
Please review the quokka forecast.
Thanks
END
""", {"Zanzibar": "subject", "quokka": "body"}),
    Fixture("meetings/planning session.msg", """class IPM.Appointment
string 0037001E Offsite near Kilimanjaro
string 1000001E Bring the marmalade and the slides.
""", {"Kilimanjaro": "subject", "marmalade": "body"}),
    Fixture("people/O'Brien & Sons.msg", """class IPM.Contact
string 0037001E Fergus Hollyhock
string 3A16001E Example Works
string 1000001E Met at the xylophone workshop.
""", {"Hollyhock": "subject", "xylophone": "body"}),
    Fixture("deep/a/b/STATUS REPORT.MSG", """class IPM.Note
string 0037001E Periwinkle status
string 1000001E <<END
Line one.
Nothing to add about the gazebo.
END
""", {"Periwinkle": "subject", "gazebo": "body"}),
    Fixture("shell $(touch pwned) `touch pwned2`; x.msg", """class IPM.Note
string 0037001E Quixotic plans
string 1000001E Tangerine crates arrive on Monday.
""", {"Quixotic": "subject", "Tangerine": "body"}),
]

# Files msgview cannot read: indexers must report them and go on.
BAD_FIXTURES = {
    "broken.msg": b"This is a text file, not a compound file.\n",
    "trash/noprops.msg": None,  # a compound file without a property stream
}


def write_index_folder(root: Path) -> tuple[list[Path], list[Path]]:
    """Writes the fixture messages and the unreadable files under root."""
    good = [write_message(root / f.relative, f.description) for f in INDEX_FIXTURES]
    bad = []
    for relative, content in BAD_FIXTURES.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if content is None:
            write_message(path, "class IPM.Note\nproperties none\nstring 0037001E Orphaned\n")
        else:
            path.write_bytes(content)
        bad.append(path)
    return good, bad


# ---------------------------------------------------------------------------
# The 8-bit corpus messages

def corpus_ansi_messages() -> list[Path]:
    corpus = setup().corpus
    listing = corpus / "ansi.txt"
    if not listing.is_file():
        return []
    names = [line.strip() for line in listing.read_text().splitlines() if line.strip()]
    return [corpus / name for name in names]


def read_stream(message: Path, name: str) -> bytes:
    """The bytes of a top-level stream of a compound file, read with libgsf's
    gsf tool: the words to look for come from the message itself, not from
    msgview."""
    result = subprocess.run(["gsf", "cat", str(message), name], capture_output=True,
                            timeout=60)
    if result.returncode != 0:
        return b""
    return result.stdout


SEPARATORS = set(b" \t\r\n,;!?()[]\"")


def plain_words(data: bytes) -> list[str]:
    """Words of letters only, with a separator (or the end) on both sides, so
    that no indexer can see them as part of a longer term (an address, a
    hyphenated word, a word joined to a byte outside ASCII). A full stop
    after the word counts as a separator when a separator or the end follows."""
    data = data.rstrip(b"\x00")

    def separated(at: int) -> bool:
        return at < 0 or at >= len(data) or data[at] in SEPARATORS

    words = []
    for match in re.finditer(rb"[A-Za-z]{4,}", data):
        start, end = match.start(), match.end()
        if end < len(data) and data[end] == ord("."):
            end += 1
        if separated(start - 1) and separated(end):
            words.append(match.group().decode("ascii"))
    return words


def tokens(text: str) -> set[str]:
    return {t.lower() for t in re.findall(r"[A-Za-z0-9]+", text)}


def text_of(message: Path) -> str:
    """msgview's text output of a message ("" when it cannot read it)."""
    result = subprocess.run([str(setup().msgview), "-q", str(message)], capture_output=True,
                            text=True, errors="replace", timeout=60)
    return result.stdout if result.returncode == 0 else ""


@dataclass
class Lookup:
    """A word to search for and the files that must be hit: the message it
    was taken from, and any other message whose rendered text holds it too."""
    word: str
    source: Path
    where: str
    expected: set[Path]


def plan_lookups(good: list[Path], corpus: list[Path]) -> list[Lookup]:
    """One lookup for each fixture word, and one for the rarest subject or
    body word of each corpus message."""
    messages = good + corpus
    rendered = {m: tokens(text_of(m)) for m in messages}
    path_tokens = set().union(*(tokens(str(m)) for m in messages))

    def holders(word):
        return {m for m in messages if word.lower() in rendered[m]}

    lookups = []
    for fixture, path in zip(INDEX_FIXTURES, good):
        for word, where in fixture.words.items():
            lookups.append(Lookup(word, path, where, {path}))
    for message in corpus:
        candidates = []
        for where, stream in (("subject", "__substg1.0_0037001E"),
                              ("body", "__substg1.0_1000001E")):
            for word in plain_words(read_stream(message, stream)):
                if word.lower() not in path_tokens:
                    candidates.append((len(holders(word) | {message}), -len(word), word, where))
        if not candidates:
            raise AssertionError(f"{message}: no word in its subject or body to look for")
        _, _, word, where = min(candidates)
        lookups.append(Lookup(word, message, where, holders(word) | {message}))
    return lookups


class IndexLookups:
    """The searches every indexer test makes, mixed into its TestCase: each
    fixture message by the words of its subject and body, each corpus message
    by its rarest subject or body word. The test class provides `good`,
    `corpus`, `corpus_copies` and `check_lookups`."""

    def test_each_fixture_message_is_found_by_a_word_of_its_subject_or_body(self):
        lookups = plan_lookups(self.good, self.corpus_copies)
        self.check_lookups([l for l in lookups if l.source in self.good])
        self.assertEqual(len([l for l in lookups if l.source in self.good]), 2 * len(self.good))

    def test_each_corpus_message_is_found_by_a_word_of_its_subject_or_body(self):
        if not self.corpus:
            self.skipTest(f"{setup().corpus} is absent")
        lookups = plan_lookups(self.good, self.corpus_copies)
        corpus = [l for l in lookups if l.source in self.corpus_copies]
        self.assertEqual(len(corpus), len(self.corpus_copies))
        self.check_lookups(corpus)


def copy_corpus_messages(destination: Path) -> list[Path]:
    """Copies the 8-bit corpus messages into the indexed folder, keeping their
    names."""
    copies = []
    for message in corpus_ansi_messages():
        target = destination / message.parent.name / message.name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(message, target)
        copies.append(target)
    return copies


def documented_block(document: Path, marker: str) -> str:
    """The first fenced code block after the line holding marker."""
    text = document.read_text()
    at = text.index(marker)
    match = re.search(r"^```[a-z]*\n(.*?)^```", text[at:], re.MULTILINE | re.DOTALL)
    assert match, f"no code block after {marker!r} in {document}"
    return match.group(1)


def json_lines(text: str) -> list[dict]:
    return [json.loads(line) for line in text.splitlines() if line.strip()]
