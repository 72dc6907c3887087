"""munpack (mpack) unpacks what `msgview -f eml` wrote, and the files it gives
back are those that `msgview --attachments` saved for the same message.

For every message of the eml fixtures (tests/eml/fixtures.py), the examples
and the corpus that has attachments msgview saves:

- each data attachment msgview saved is a file munpack wrote from the eml,
  byte for byte: under the same name where munpack keeps the name, else (a
  name munpack does not decode, such as the RFC 2231 form of a non-ASCII
  name, which it calls partN, or a second file of one name, which it numbers)
  among the files it named itself, matched by their bytes;
- munpack does not write a message/rfc822 part as a file: it unpacks the
  parts inside it. So each embedded message's .eml that msgview saved is
  unpacked by munpack too, and the files it gives are among those of the
  parent's eml, compared the same way: the saved .eml holds exactly the
  parts that the parent's message/rfc822 part holds.
- nothing else: every file munpack wrote is one of these, except its own
  descriptions of a part (NAME.desc beside NAME.EXT, and tempdesc.txt), which
  hold the text before a part, not an attachment.

munpack writes a text part only when it has a file name (without -t, which
would write the bodies too). So an attachment of a text type without a file
name (e.g. a delivery report's text/rfc822-headers), which --attachments
saves under a name from its type ("rfc822-headers.txt", "attachment N.txt"),
is left out of the comparison: the attachment parts of the eml that are text
without a file name are found with Python's email module, and a saved file
of such a name with the bytes of one of them is not looked for. The bodies of a message (its text and its HTML) are files
for neither, so they are not compared either.
"""

import collections
import email
import email.policy
import re
import shutil
import subprocess
import sys
from pathlib import Path

import harness

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "eml"))
import fixtures  # noqa: E402


def unpacked(eml: Path, into: Path) -> dict[str, bytes]:
    """The files munpack writes for `eml` into the new folder `into`,
    without its descriptions of parts."""
    into.mkdir(parents=True)
    harness.run(["munpack", "-q", "-C", str(into), str(eml)], stdin=subprocess.DEVNULL)
    files = {p.name: p.read_bytes() for p in into.iterdir() if p.is_file()}
    stems = {Path(name).stem for name in files if not name.endswith(".desc")}
    return {name: data for name, data in files.items()
            if not (name.endswith(".desc") and name[:-len(".desc")] in stems)
            and name != "tempdesc.txt"}


# The names --attachments gives an attachment that has none: by its type.
NAMELESS = re.compile(r"(attachment \d+|delivery-status|disposition-notification|feedback-report"
                      r"|rfc822-headers)( \(\d+\))?(\.[a-z0-9]+)?")


def nameless_text_attachments(eml: bytes) -> list[bytes]:
    """The decoded bytes of the eml's attachment parts of a text type without a
    file name, in embedded messages too: munpack does not write them."""
    message = email.message_from_bytes(eml, policy=email.policy.compat32)
    return [part.get_payload(decode=True) for part in message.walk()
            if part.get_content_maintype() == "text" and part.get_filename() is None
            and part.get("Content-Disposition", "").startswith("attachment")]


class MunpackTest(harness.TempDirTest):
    def messages(self) -> list[Path]:
        made = fixtures.write_fixtures(harness.setup().msgfixture, self.tmp / "fixtures")
        examples = sorted((harness.setup().source_dir / "examples").glob("*.msg"))
        return made + examples + fixtures.corpus_messages(harness.setup().corpus)

    def compare(self, where: str, expected: list[tuple[str, bytes]],
                got: dict[str, bytes], counts: collections.Counter):
        """Every expected file is one of `got`, by name or else by bytes, and
        nothing else is in `got`."""
        left = dict(got)
        unnamed = []
        for name, data in expected:
            if name in left:
                self.assertEqual(left.pop(name), data, f"{where}: {name}")
                counts["by name"] += 1
            else:
                unnamed.append((name, data))
        for name, data in unnamed:
            match = next((other for other, bytes_ in left.items() if bytes_ == data), None)
            self.assertIsNotNone(match, f"{where}: {name} ({len(data)} bytes) is not among "
                                        f"munpack's files {sorted(left)}")
            del left[match]
            counts["by bytes"] += 1
        self.assertEqual(sorted(left), [], f"{where}: munpack wrote more")

    def test_munpack_gives_back_the_saved_attachments(self):
        msgview = str(harness.setup().msgview)
        counts = collections.Counter()
        for number, path in enumerate(self.messages()):
            name = str(path)
            with self.subTest(message=str(path)):
                saved = self.tmp / "saved" / path.stem
                folder = str(number)
                harness.run([msgview, "-q", "-a", str(saved.parent), str(path)])
                if not saved.is_dir():
                    continue  # no attachment to save
                counts["messages"] += 1
                eml = self.tmp / "eml" / (folder + ".eml")
                eml.parent.mkdir(parents=True, exist_ok=True)
                rendered = subprocess.run([msgview, "-f", "eml", str(path)],
                                          capture_output=True, timeout=240)
                self.assertEqual(rendered.returncode, 0, rendered.stderr)
                eml.write_bytes(rendered.stdout)
                files = sorted(p for p in saved.iterdir())
                expected = [(p.name, p.read_bytes()) for p in files if p.suffix != ".eml"]
                for data in nameless_text_attachments(rendered.stdout):
                    entry = next((e for e in expected
                                  if NAMELESS.fullmatch(e[0]) and e[1] == data), None)
                    if entry is not None:
                        expected.remove(entry)
                        counts["nameless text, not compared"] += 1
                for inner in (p for p in files if p.suffix == ".eml"):
                    counts["embedded messages"] += 1
                    got = unpacked(inner, self.tmp / "inner" / folder / inner.name)
                    expected += sorted(got.items())
                self.compare(name, expected, unpacked(eml, self.tmp / "unpacked" / folder),
                             counts)
                shutil.rmtree(self.tmp / "saved")
        print(f"munpack: {dict(counts)}", file=sys.stderr)
        # What the fixtures alone hold: data attachments, one kept by name,
        # one whose RFC 2231 name munpack calls partN, and embedded messages.
        self.assertGreaterEqual(counts["messages"], 3)
        self.assertGreater(counts["by name"], 0)
        self.assertGreater(counts["by bytes"], 0)
        self.assertGreater(counts["embedded messages"], 0)


if __name__ == "__main__":
    harness.main(["munpack"])
